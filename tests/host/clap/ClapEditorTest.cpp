// The CLAP module's editor in an X11 window of the host's (the tests' X
// display): embedded, shown and hidden, resized by the host and by its own
// corner, destroyed and created again.
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
ClapModule& editorModule()
{
    static ClapModule loaded (std::getenv ("VELMOR_CLAP_MODULE") != nullptr ? std::getenv ("VELMOR_CLAP_MODULE")
                                                                           : VELMOR_CLAP_MODULE);
    return loaded;
}

// As DAWs do: an X error is reported, not fatal. (JUCE's embedded window asks
// for a property whose atom only exists under a window manager; the tests'
// display runs none.)
int reportXError (Display*, XErrorEvent* error)
{
    static int reported = 0;
    if (reported++ == 0)
        std::fprintf (stderr, "X error %d (request %d); further X errors are not shown\n", error->error_code,
                      error->request_code);
    return 0;
}

struct DisplayCloser
{
    void operator() (Display* d) const { XCloseDisplay (d); }
};

// The host's side: its window and main loop.
struct HostWindow
{
    HostWindow()
    {
        XSetErrorHandler (reportXError);
        display.reset (XOpenDisplay (nullptr));
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1600, 1200, 0, 0, 0);
        XMapWindow (display.get(), window);
        XSync (display.get(), False);
    }

    ~HostWindow()
    {
        if (display != nullptr)
            XDestroyWindow (display.get(), window);
    }

    // The host's main loop for a while: timers, callbacks, the X server.
    // The created editor, put into this window and shown, as a host does.
    bool embed (ClapInstance& p)
    {
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;
        if (! p.gui->set_parent (p.plugin, &parent) || ! p.gui->show (p.plugin))
            return false;
        pump (p);
        return true;
    }

    void pump (ClapInstance& p, int milliseconds = 300)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            p.idle();
            XSync (display.get(), False);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    std::vector<Window> children() const
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned count = 0;
        std::vector<Window> result;
        if (XQueryTree (display.get(), window, &root, &parent, &list, &count) != 0 && list != nullptr)
        {
            result.assign (list, list + count);
            XFree (list);
        }
        return result;
    }

    XWindowAttributes attributes (Window w) const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display.get(), w, &a);
        return a;
    }

    std::unique_ptr<Display, DisplayCloser> display;
    Window window = 0;
};

std::pair<uint32_t, uint32_t> sizeOf (ClapInstance& p)
{
    uint32_t w = 0, h = 0;
    EXPECT_TRUE (p.gui->get_size (p.plugin, &w, &h));
    return { w, h };
}
} // namespace

TEST (ClapEditor, EmbedsShowsHidesResizesAndComesBack)
{
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "needs an X display (run under xvfb-run)";
    ClapInstance p (editorModule(), VELMOR_CLAP_ID);
    ASSERT_NE (p.gui, nullptr);
    EXPECT_TRUE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (p.gui->is_api_supported (p.plugin, CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE (p.host.timers.empty()) << "JUCE's messages run from the host's timer";

    // Created and destroyed without ever being embedded.
    ASSERT_TRUE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
    p.gui->destroy (p.plugin);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";
        EXPECT_TRUE (p.gui->can_resize (p.plugin));
        const auto [width, height] = sizeOf (p);
        EXPECT_GT (width, 100u);
        EXPECT_GT (height, 100u);

        ASSERT_TRUE (host.embed (p));
        auto children = host.children();
        ASSERT_EQ (children.size(), 1u);
        auto a = host.attributes (children[0]);
        EXPECT_EQ (a.map_state, IsViewable);
        EXPECT_EQ (static_cast<uint32_t> (a.width), width);
        EXPECT_EQ (static_cast<uint32_t> (a.height), height);

        // The host drags its window's edge: the editor keeps its proportions.
        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (p.gui->get_resize_hints (p.plugin, &hints));
        EXPECT_TRUE (hints.preserve_aspect_ratio);
        uint32_t w = width + 150, h = height + 400;
        ASSERT_TRUE (p.gui->adjust_size (p.plugin, &w, &h));
        EXPECT_NEAR (static_cast<double> (w) / h, static_cast<double> (width) / height, 0.02);
        ASSERT_TRUE (p.gui->set_size (p.plugin, w, h));
        host.pump (p);
        EXPECT_EQ (sizeOf (p), std::make_pair (w, h));
        a = host.attributes (children[0]);
        EXPECT_EQ (static_cast<uint32_t> (a.width), w);
        EXPECT_EQ (static_cast<uint32_t> (a.height), h);

        EXPECT_TRUE (p.gui->hide (p.plugin));
        host.pump (p, 100);
        EXPECT_NE (host.attributes (children[0]).map_state, IsViewable);
        EXPECT_TRUE (p.gui->show (p.plugin));
        host.pump (p, 100);
        EXPECT_EQ (host.attributes (children[0]).map_state, IsViewable);

        p.gui->destroy (p.plugin);
        host.pump (p, 100);
        EXPECT_TRUE (host.children().empty());
    }
}

// The user drags the editor's corner: the host is asked for the new size.
TEST (ClapEditor, CornerDragTellsTheHost)
{
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "needs an X display (run under xvfb-run)";
    ClapInstance p (editorModule(), VELMOR_CLAP_ID);
    ASSERT_TRUE (p.gui->create (p.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (host.embed (p));
    const auto [width, height] = sizeOf (p);

    auto* d = host.display.get();
    auto move = [&] (int x, int y)
    {
        XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
        XSync (d, False);
        host.pump (p, 30);
    };
    move (static_cast<int> (width) - 4, static_cast<int> (height) - 4);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    for (int step = 1; step <= 10; ++step)
        move (static_cast<int> (width) - 4 + step * 12, static_cast<int> (height) - 4 + step * 9);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    host.pump (p);

    ASSERT_FALSE (p.host.resizeRequests.empty());
    const auto [w, h] = p.host.resizeRequests.back();
    EXPECT_GT (w, width);
    EXPECT_EQ (sizeOf (p), std::make_pair (w, h));
    p.gui->destroy (p.plugin);
}
