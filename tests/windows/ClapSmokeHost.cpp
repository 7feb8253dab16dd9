// A CLAP host for the Windows module, run under Wine: loads the .clap as a
// DAW would and checks the descriptor, the parameters, the sound, the state
// and the editor in a Win32 window.
//   velmor_win_clap <module.clap> plugin|editor
#include "../host/clap/ClapHost.h"
#include "SmokeChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Rate and block length passed to activate; run slices its input into blocks of blockSize, so one
// second at 48000 Hz is 93 full blocks and a last one of 384 samples.
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;

// What a host's message loop does between its calls into the plug-in.
void pumpMessages (ClapInstance& instance, int rounds = 20)
{
    // Each round empties the thread's message queue, then gives the plug-in its idle call and
    // sleeps 5 ms, so the default 20 rounds give the editor at least about 100 ms of main-thread
    // time.
    for (int i = 0; i < rounds; ++i)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        instance.idle();
        Sleep (5);
    }
}

// The test signal has length samples: a 220 Hz sine on the left and a 330 Hz sine on the right,
// both at amplitude 0.5, so the channels differ and stay well below full scale.
Stereo sine (size_t length)
{
    Stereo s (length);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        s.left[i] = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 220.0 * t));
        s.right[i] = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 330.0 * t));
    }
    return s;
}

// Feeds input through the instance in blocks of at most blockSize samples, passing start as the
// offset into both buffers; firstEvents go only with the block at offset 0, and every later block
// gets an empty list.
Stereo run (ClapInstance& instance, const Stereo& input, const std::vector<ParamEvent>& firstEvents = {})
{
    Stereo output (input.size());
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const auto n = static_cast<uint32_t> (std::min<size_t> (blockSize, input.size() - start));
        // Every block must report CLAP_PROCESS_CONTINUE; a failing block is counted but the run
        // goes on to the next one.
        CHECK_EQ (instance.process (input, output, start, n, start == 0 ? firstEvents : std::vector<ParamEvent> {}),
                  CLAP_PROCESS_CONTINUE);
        // Idle runs after each block, between audio calls, as a host's main thread would.
        instance.idle();
    }
    return output;
}

// Largest absolute sample difference over both channels; b is read at every index of a, so b must
// be at least as long as a, and 0 means identical output.
float largestDifference (const Stereo& a, const Stereo& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max ({ worst, std::fabs (a.left[i] - b.left[i]), std::fabs (a.right[i] - b.right[i]) });
    return worst;
}

void checkPlugin (const ClapModule& module)
{
    REQUIRE (module.factory != nullptr);
    CHECK_EQ (module.factory->get_plugin_count (module.factory), 1u);
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    REQUIRE (descriptor != nullptr);
    CHECK_EQ (std::string (descriptor->id), std::string (VELMOR_CLAP_ID));
    CHECK_EQ (std::string (descriptor->name), std::string ("VELMOR Chorus"));
    bool chorus = false;
    // features is a null-terminated array of strings: the loop stops at the first null entry and
    // is skipped entirely when the array itself is null.
    for (auto* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        chorus = chorus || std::string (*f) == CLAP_PLUGIN_FEATURE_CHORUS;
    CHECK (chorus);

    ClapInstance instance (module, VELMOR_CLAP_ID);
    // REQUIRE returns from checkPlugin on failure, since every later step calls through these
    // extensions.
    REQUIRE (instance.params != nullptr && instance.state != nullptr && instance.gui != nullptr);
    const auto infos = instance.parameterInfos();
    CHECK (infos.size() >= 14);
    // Every parameter's own text of its default reads back as that value.
    for (const auto& info : infos)
    {
        // Default value to text, text back to a value, and that value to text again must give the
        // same text; comparing text allows values that only round to the same display.
        const auto text = instance.text (info.id, info.default_value);
        const auto back = instance.valueOf (info.id, text.c_str());
        CHECK (back.has_value() && instance.text (info.id, *back) == text);
    }
    const auto dryWet = instance.id ("DryWet");
    CHECK_EQ (instance.text (dryWet, 0.0), std::string ("0%"));

    // The default sound is a chorus; the mix at dry only passes the input.
    REQUIRE (instance.activate (sampleRate, blockSize));
    // One second of input, 48000 samples per channel.
    const auto input = sine (static_cast<size_t> (sampleRate));
    const auto chorused = run (instance, input);
    // The default settings must change the signal by more than 0.05 at some sample.
    CHECK (largestDifference (chorused, input) > 0.05f);
    CHECK (std::all_of (chorused.left.begin(), chorused.left.end(), [] (float x) { return std::isfinite (x); })
           && std::all_of (chorused.right.begin(), chorused.right.end(), [] (float x) { return std::isfinite (x); }));
    // This pass only carries the DryWet change to 0 and lets the mix settle; its output is
    // discarded, and the next pass must then equal the input exactly.
    run (instance, input, { { CLAP_EVENT_PARAM_VALUE, 0, dryWet, 0.0 } }); // the mix glides to dry only
    CHECK_EQ (largestDifference (run (instance, input), input), 0.0f);
    // Lets queued main-thread work and idle calls run before the state is taken.
    pumpMessages (instance);

    // The state carries the value into a new instance.
    const auto saved = instance.save();
    // A fresh instance that was never activated loads the saved state; DryWet must then read
    // exactly 0.0.
    ClapInstance restored (module, VELMOR_CLAP_ID);
    CHECK (restored.load (saved));
    CHECK_EQ (restored.value (dryWet), 0.0);
}

void checkEditor (const ClapModule& module)
{
    ClapInstance instance (module, VELMOR_CLAP_ID);
    REQUIRE (instance.gui != nullptr);
    // Win32 must be offered and X11 refused; the false argument asks about embedded windows, not
    // floating ones.
    CHECK (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
    CHECK (! instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));

    // A visible 900 by 700 STATIC window stands in for the host's window; the editor must become
    // its child.
    const HWND parent = CreateWindowExW (0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                                         nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    REQUIRE (parent != nullptr);
    // Twice, as hosts close and reopen editors.
    for (int round = 0; round < 2; ++round)
    {
        REQUIRE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false));
        // The window struct carries the API name and, in its win32 member, the parent HWND.
        clap_window_t window { CLAP_WINDOW_API_WIN32, {} };
        window.win32 = parent;
        CHECK (instance.gui->set_parent (instance.plugin, &window));
        CHECK (instance.gui->show (instance.plugin));
        // Messages are pumped so the editor window is created and laid out before its size is
        // read.
        pumpMessages (instance);
        uint32_t width = 0, height = 0;
        CHECK (instance.gui->get_size (instance.plugin, &width, &height));
        CHECK (width > 100 && height > 100);

        // The editor is a child window of the host's.
        const HWND child = GetWindow (parent, GW_CHILD);
        CHECK (child != nullptr);
        RECT area {};
        // Only the width is compared with get_size; the comparison is skipped when no child was
        // found, that failure being already counted above.
        if (child != nullptr && GetClientRect (child, &area))
            CHECK_EQ (static_cast<uint32_t> (area.right - area.left), width);

        CHECK (instance.gui->hide (instance.plugin));
        instance.gui->destroy (instance.plugin);
        pumpMessages (instance);
        // After destroy and a pump no child may remain, or the second round would find the old
        // window instead of the new one.
        CHECK (GetWindow (parent, GW_CHILD) == nullptr);
    }
    DestroyWindow (parent);
}
} // namespace

int main (int argc, char** argv)
{
    // Anything but exactly two arguments leaves part empty, which prints the usage and exits with
    // 2.
    const std::string part = argc == 3 ? argv[2] : "";
    if (part != "plugin" && part != "editor")
    {
        std::fprintf (stderr, "usage: velmor_win_clap <module.clap> plugin|editor\n");
        return 2;
    }
    try
    {
        // Unix paths get Wine's Z: drive before loading; an exception from loading or from the
        // checks is printed and gives exit 1.
        const ClapModule module (smoke::windowsPath (argv[1]));
        if (part == "plugin")
            checkPlugin (module);
        else
            checkEditor (module);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        return 1;
    }
    std::printf ("%s: %d checks, %d failed\n", part.c_str(), smoke::checks, smoke::failures);
    // Exit 0 needs at least one check run and no failures.
    return smoke::failures == 0 && smoke::checks > 0 ? 0 : 1;
}
