// A host process that shows the bundle's editor the way LV2 hosts do, with
// nothing of JUCE in it: lilv instantiates the plug-in from the bundle, the
// UI binary the Turtle names is loaded and its descriptor embeds the editor
// in an X11 window of ours (Xvfb), idled from our UI loop. It then sends a
// port event, reads the state the plug-in saves through lilv and checks that
// the editor applied it, resizes the window through the UI's resize
// interface, closes everything and exits 0 when all went as hosts expect.
//   velmor-lv2-ui-host BUNDLE.lv2 PLUGIN-URI [SCREENSHOT-DELAY-MS]
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "velmor-lv2-ui-host: %s\n", message.c_str());
    std::exit (1);
}

std::map<std::string, LV2_URID> ids;
std::vector<std::string> names;
LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    const auto [it, added] = ids.emplace (uri, LV2_URID (names.size() + 1));
    if (added)
        names.emplace_back (uri);
    return it->second;
}
const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid) { return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr; }

std::vector<std::pair<uint32_t, float>> writes;

// As the toolkits hosts build on do (GTK, Qt), X errors are reported and
// the host goes on: on a bare X server without a window manager (Xvfb) some
// of the window manager's atoms a window asks for do not exist.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d.%d) ignored\n", int (event->error_code), int (event->request_code),
                  int (event->minor_code));
    return 0;
}
std::pair<int, int> askedSize { 0, 0 };
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: velmor-lv2-ui-host BUNDLE.lv2 PLUGIN-URI\n");
        return 2;
    }
    const std::string bundle = argv[1], uri = argv[2];

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        fail ("no X display");
    XSetErrorHandler (reportXError);

    LilvWorld* world = lilv_world_new();
    LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle (world, bundleUri);
    LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    if (plugin == nullptr)
        fail ("no plug-in " + uri);

    LV2_URID_Map map { nullptr, mapUri };
    LV2_URID_Unmap unmap { nullptr, unmapUri };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap };
    const LV2_Feature* pluginFeatures[] = { &mapFeature, &unmapFeature, nullptr };
    LilvInstance* instance = lilv_plugin_instantiate (plugin, 48000.0, pluginFeatures);
    if (instance == nullptr)
        fail ("cannot instantiate the plug-in");
    const uint32_t portCount = lilv_plugin_get_num_ports (plugin);
    std::vector<float> ports (portCount, 0.0f);
    std::vector<float> silence (512, 0.0f);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    for (uint32_t i = 0; i < portCount; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            ports[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            lilv_instance_connect_port (instance, i, &ports[i]);
        }
        else
            lilv_instance_connect_port (instance, i, silence.data());
    }

    // The UI the Turtle names, from the binary it names.
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    if (lilv_uis_size (uis) != 1)
        fail ("expected one UI");
    const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    char* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    void* library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        fail (std::string ("cannot load the UI binary: ") + dlerror());
    using UiDescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    auto uiDescriptorAt = reinterpret_cast<UiDescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    if (uiDescriptorAt == nullptr)
        fail ("the UI binary exports no lv2ui_descriptor");
    const LV2UI_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; (descriptor = uiDescriptorAt (i)) != nullptr; ++i)
        if (std::strcmp (descriptor->URI, lilv_node_as_uri (lilv_ui_get_uri (ui))) == 0)
            break;
    if (descriptor == nullptr)
        fail ("the UI binary has no descriptor for the UI's URI");

    const Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 700, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    LV2UI_Resize hostResize { nullptr, [] (LV2UI_Feature_Handle, int w, int h) { askedSize = { w, h }; return 0; } };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) },
        parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) }, resizeFeature { LV2_UI__resize, &hostResize };
    const LV2_Feature* uiFeatures[] = { &mapFeature, &unmapFeature, &instanceFeature, &parentFeature, &resizeFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    LV2UI_Handle handle = descriptor->instantiate (
        descriptor, uri.c_str(), bundlePath,
        [] (LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format, const void* data)
        {
            if (format == 0 && size == sizeof (float))
                writes.push_back ({ port, *static_cast<const float*> (data) });
        },
        nullptr, &widget, uiFeatures);
    if (handle == nullptr || widget == nullptr)
        fail ("the UI did not open");
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    const auto* resize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
    if (idle == nullptr || resize == nullptr)
        fail ("no idle or resize interface");
    const auto pump = [&] (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (idle->idle (handle) != 0)
                fail ("the UI closed itself");
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };
    pump (500);

    // The editor's window is a child of ours, of the size the UI asked for.
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, Window (reinterpret_cast<uintptr_t> (widget)), &attributes) == 0)
        fail ("the widget is no X window");
    std::printf ("editor window %dx%d, asked the host for %dx%d\n", attributes.width, attributes.height, askedSize.first,
                 askedSize.second);
    if (askedSize.first < 300 || attributes.width != askedSize.first || attributes.height != askedSize.second)
        fail ("the editor's window and the size it asked for differ");
    if (attributes.map_state != IsViewable)
        fail ("the editor's window is not shown");

    // A port event the editor applies (the plug-in is not running).
    const float delay = 25.0f;
    uint32_t delayPort = 0;
    for (uint32_t i = 0; i < portCount; ++i)
        if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i))), "DelayTime") == 0)
            delayPort = i;
    descriptor->port_event (handle, delayPort, sizeof (float), 0, &delay);
    pump (200);
    LilvState* state = lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, nullptr,
                                                     [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; },
                                                     nullptr, 0, nullptr);
    char* text = lilv_state_to_string (world, &map, &unmap, state, "urn:velmor:check", nullptr);
    const bool applied = std::strstr (text, "id=\"DelayTime\" value=\"25.0\"") != nullptr;
    if (! applied)
        fail (std::string ("the port event did not reach the parameter; state:\n") + text);
    if (! writes.empty())
        fail ("the editor wrote the host's own value back");

    // The host makes the window larger.
    askedSize = { 0, 0 };
    resize->ui_resize (handle, attributes.width + 100, attributes.height + 80);
    pump (300);
    XGetWindowAttributes (display, Window (reinterpret_cast<uintptr_t> (widget)), &attributes);
    std::printf ("after the host's resize: %dx%d\n", attributes.width, attributes.height);
    if (askedSize.first != 0 && (attributes.width != askedSize.first || attributes.height != askedSize.second))
        fail ("after a resize the window and the editor's size differ");
    if (argc > 3)
        pump (std::atoi (argv[3]));

    descriptor->cleanup (handle);
    lilv_free (text);
    lilv_state_free (state);
    lilv_instance_free (instance);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    lilv_free (bundlePath);
    lilv_free (binaryPath);
    lilv_uis_free (uis);
    lilv_node_free (controlClass);
    lilv_node_free (uriNode);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
    std::printf ("the editor opened, followed a port event, resized and closed\n");
    return 0;
}
