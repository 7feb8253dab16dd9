// The LV2 entry called as an LV2 host calls it, through its descriptors: the
// block lengths a host announces, real-time safety of run, the state a host
// saves and restores with the preset's name and marks, and the editor as LV2
// UI in a window of the host's (Xvfb), with port events in and port writes out.
#include "Lv2Parameters.h"
#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ports.h"
#include "formats/lv2/Lv2Ui.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if VELMOR_COUNT_ALLOCATIONS
#include "support/AllocationCounter.h"
#endif

// Last: Xlib's macros would rename names in the headers above.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace
{
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID map (const char* uri) { return ids.emplace (uri, LV2_URID (ids.size() + 1)).first->second; }
    static LV2_URID callback (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); }
    LV2_URID_Map feature { this, callback };
};

// A host's side of one instance: its ports, its features, its state store.
struct Host
{
    // How the host announces the longest block: a 4-byte or an 8-byte
    // atom:Int, or not at all.
    enum class Announce
    {
        int32,
        int64,
        none
    };

    explicit Host (Announce announce = Announce::int32, int64_t maxBlock = 4096)
    {
        block32 = int32_t (maxBlock);
        block64 = maxBlock;
        const LV2_URID intType = urids.map (LV2_ATOM__Int), key = urids.map (LV2_BUF_SIZE__maxBlockLength);
        if (announce == Announce::int32)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int32_t), intType, &block32 });
        else if (announce == Announce::int64)
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), intType, &block64 });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, nullptr };

        descriptor = Lv2ChorusInstance::descriptor();
        handle = descriptor->instantiate (descriptor, 48000.0, "", features);
        if (handle == nullptr)
            return;
        const auto length = size_t (std::max<int64_t> (maxBlock, 1));
        for (auto& channel : in)
            channel.assign (length, 0.0f);
        for (auto& channel : out)
            channel.assign (length, 0.0f);
        for (uint32_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (handle, Lv2Ports::audioInLeft + c, in[c].data());
            descriptor->connect_port (handle, Lv2Ports::audioOutLeft + c, out[c].data());
        }
        for (size_t i = 0; i < lv2Parameters.size(); ++i)
        {
            // A new instance's own values: the ports' defaults.
            controls[i] = parameter (lv2Parameters[i].id);
            descriptor->connect_port (handle, uint32_t (firstControlPort + i), &controls[i]);
        }
    }

    ~Host()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }

    Lv2ChorusInstance& instance() { return *static_cast<Lv2ChorusInstance*> (handle); }
    PresetManager& presets() { return instance().getProcessor().getPresetManager(); }

    void set (const std::string& symbol, float value)
    {
        for (size_t i = 0; i < lv2Parameters.size(); ++i)
            if (symbol == lv2Parameters[i].id)
                controls[i] = value;
    }

    // A block of a sine on both inputs.
    void run (uint32_t length)
    {
        for (uint32_t i = 0; i < length; ++i)
            in[0][i] = in[1][i] = float (0.5 * std::sin (phase++ * 0.05));
        descriptor->run (handle, length);
    }

    // The state interface as hosts call it.
    std::map<uint32_t, std::pair<std::string, uint32_t>> save()
    {
        std::map<uint32_t, std::pair<std::string, uint32_t>> store;
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        EXPECT_EQ (state->save (handle, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
                                { (*static_cast<decltype (store)*> (h))[key] = { std::string (static_cast<const char*> (value), size), type };
                                  return LV2_State_Status (LV2_STATE_SUCCESS); },
                                &store, 0, nullptr),
                   LV2_STATE_SUCCESS);
        return store;
    }

    LV2_State_Status restore (std::map<uint32_t, std::pair<std::string, uint32_t>>& store)
    {
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        return state->restore (handle, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                               {
                                   auto& s = *static_cast<std::map<uint32_t, std::pair<std::string, uint32_t>>*> (h);
                                   const auto it = s.find (key);
                                   if (it == s.end())
                                       return nullptr;
                                   *size = it->second.first.size();
                                   *type = it->second.second;
                                   *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                   return it->second.first.data();
                               },
                               &store, 0, nullptr);
    }

    float parameter (const std::string& id)
    {
        auto* p = instance().getProcessor().getParameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    UridMap urids;
    int32_t block32 = 0;
    int64_t block64 = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<float> in[2], out[2];
    std::vector<float> controls = std::vector<float> (lv2Parameters.size());
    double phase = 0.0;
};

// While a test changes presets as the editor does, its thread is the message
// thread, as the host's UI thread is while an editor is open.
struct MessageThreadHere
{
    explicit MessageThreadHere (Lv2ChorusInstance& i) : instance (i) { instance.getMessageLoop().hostTakesOver(); }
    ~MessageThreadHere() { instance.getMessageLoop().hostHandsBack(); }
    Lv2ChorusInstance& instance;
};

bool finiteAndSounding (const std::vector<float>& samples, uint32_t length)
{
    float peak = 0.0f;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (! std::isfinite (samples[i]))
            return false;
        peak = std::max (peak, std::abs (samples[i]));
    }
    return peak > 0.01f;
}
} // namespace

// Audacity passes the longest block as an 8-byte integer, most hosts as a
// 4-byte one, lv2apply and lv2bench not at all: each instance then runs
// blocks up to that length (or of any length), every one sounding.
TEST (Lv2Entry, InstantiatesWithTheBlockLengthInAnyWidthOrWithout)
{
    const struct
    {
        Host::Announce announce;
        int64_t maxBlock;
        uint32_t longestRun;
    } cases[] = {
        { Host::Announce::int32, 4096, 4096 },
        { Host::Announce::int64, 8192, 8192 },
        { Host::Announce::int64, 32, 32 },
        { Host::Announce::none, 10000, 10000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "announced " << int (c.announce) << ", " << c.maxBlock);
        Host host (c.announce, c.maxBlock);
        ASSERT_NE (host.handle, nullptr);
        if (c.announce != Host::Announce::none)
        {
            EXPECT_EQ (host.instance().getBlockCapacity(), uint32_t (c.maxBlock));
        }
        host.descriptor->activate (host.handle);
        for (uint32_t length : { 1u, c.longestRun / 2, c.longestRun })
        {
            host.run (length);
        {
            EXPECT_TRUE (finiteAndSounding (host.out[0], length) || length < 16) << length;
        }
        }
        host.descriptor->deactivate (host.handle);
    }
}

// A port that moves while the plug-in runs glides as a VST3 host's
// automation of the same parameter does: sample for sample the sound of the
// processor whose parameter the host set at the same block.
TEST (Lv2Entry, PortChangesGlideAsHostAutomationDoes)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);
    ChorusProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    host.descriptor->activate (host.handle);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float largest = 0.0f, moved = 0.0f;
    double phase = 0.0;
    for (int block = 0; block < 60; ++block)
    {
        if (block == 10 || block == 31)
        {
            const float delay = block == 10 ? 24.0f : 6.0f, rate = block == 10 ? 4.5f : 0.3f;
            host.set ("DelayTime", delay);
            host.set ("ModulationRate", rate);
            for (const auto& [id, value] : { std::pair { "DelayTime", delay }, std::pair { "ModulationRate", rate } })
            {
                auto* parameter = processor.getParameters().getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }
        }
        for (int i = 0; i < 512; ++i, phase += 0.05)
            host.in[0][size_t (i)] = host.in[1][size_t (i)] = float (0.5 * std::sin (phase)),
            buffer.setSample (0, i, host.in[0][size_t (i)]), buffer.setSample (1, i, host.in[0][size_t (i)]);
        host.descriptor->run (host.handle, 512);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                largest = std::max (largest, std::abs (host.out[size_t (ch)][size_t (i)] - buffer.getSample (ch, i)));
                moved = std::max (moved, std::abs (buffer.getSample (ch, i) - host.in[size_t (ch)][size_t (i)]));
            }
        // The message thread tells the listeners meanwhile, as it may at any time.
        host.instance().reportHostValues();
    }
    EXPECT_EQ (largest, 0.0f);
    EXPECT_GT (moved, 0.1f) << "the chorus changed the signal";
}

#if VELMOR_COUNT_ALLOCATIONS
// run neither allocates nor frees, whatever the block length and however the
// ports move between blocks.
TEST (Lv2Entry, RunNeitherAllocatesNorFrees)
{
    Host host (Host::Announce::int64, 8192);
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    host.run (512);
    const AllocationCounter counter;
    int block = 0;
    for (uint32_t size : { 1u, 17u, 64u, 4096u, 8192u, 3u })
    {
        host.set ("DelayTime", float (5 + block % 20));
        host.set ("InputFilterType", float (block % 2));
        host.set ("ModulationRate", 0.5f + float (block));
        host.set ("DelayLineCount", float (1 + block % 4));
        ++block;
        host.run (size);
    }
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}
#endif

// What the VST3 state holds beyond the values travels through the host's
// state: the preset's name, its modified mark, whether it is the user's;
// the values the host's ports bring back do not count as a change.
TEST (Lv2Entry, StateKeepsThePresetNameAndMarksWithTheVst3Rules)
{
    for (const bool changeAfterLoading : { false, true })
    {
        SCOPED_TRACE (changeAfterLoading ? "changed after loading" : "as loaded");
        std::map<uint32_t, std::pair<std::string, uint32_t>> saved;
        std::vector<float> savedPorts;
        {
            Host first;
            ASSERT_NE (first.handle, nullptr);
            first.descriptor->activate (first.handle);
            {
                const MessageThreadHere here (first.instance());
                ASSERT_EQ (first.presets().load (first.presets().findPresetByName ("SLOW PANNER")), PresetManager::LoadResult::loaded);
            }
            // The host's ports follow the editor (the UI writes them).
            for (size_t i = 0; i < lv2Parameters.size(); ++i)
                first.controls[i] = first.parameter (lv2Parameters[i].id);
            if (changeAfterLoading)
                first.set ("DelayTime", 27.0f);
            first.run (256);
            EXPECT_EQ (first.presets().modified.load(), changeAfterLoading);
            saved = first.save();
            savedPorts = first.controls;
        }

        Host second;
        ASSERT_NE (second.handle, nullptr);
        ASSERT_EQ (second.restore (saved), LV2_STATE_SUCCESS);
        // The host brings the ports back, then runs.
        std::copy (savedPorts.begin(), savedPorts.end(), second.controls.begin()); // the connected ports
        second.descriptor->activate (second.handle);
        second.run (256);
        EXPECT_EQ (second.presets().displayedPresetName(), "SLOW PANNER");
        EXPECT_EQ (second.presets().modified.load(), changeAfterLoading);
        EXPECT_FALSE (second.presets().lastLoadedIsUserPreset());
        EXPECT_FLOAT_EQ (second.parameter ("DelayTime"), changeAfterLoading ? 27.0f : savedPorts[4]);
    }
}

// A session saved with the bundle JUCE's client built kept the same state
// under its own key, base64-encoded, and no port values: it comes back, and
// the host's untouched ports do not overwrite it.
TEST (Lv2Entry, SessionsOfThePreviousBundleRestore)
{
    Host first;
    ASSERT_NE (first.handle, nullptr);
    {
        const MessageThreadHere here (first.instance());
        first.presets().load (first.presets().findPresetByName ("DEEP CHORUS"));
    }
    juce::MemoryBlock blob;
    first.instance().getProcessor().getStateInformation (blob);
    const auto text = blob.toBase64Encoding();

    Host second;
    ASSERT_NE (second.handle, nullptr);
    std::map<uint32_t, std::pair<std::string, uint32_t>> store;
    store[second.urids.map (Lv2Ports::previousStateKey)] = { std::string (text.toRawUTF8()) + '\0', second.urids.map (LV2_ATOM__String) };
    ASSERT_EQ (second.restore (store), LV2_STATE_SUCCESS);
    second.descriptor->activate (second.handle);
    second.run (128);
    EXPECT_EQ (second.presets().displayedPresetName(), "DEEP CHORUS");
    for (const auto& e : lv2Parameters)
        EXPECT_EQ (second.parameter (e.id), first.parameter (e.id)) << e.id;
}

namespace
{
// The host's side of an open UI: a parent window, the features, and what the
// UI writes and asks for.
struct UiHost
{
    explicit UiHost (Host& pluginHost, bool embedded = true) : host (pluginHost)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        instanceFeature = { LV2_INSTANCE_ACCESS_URI, host.handle };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        resize = { this, [] (LV2UI_Feature_Handle h, int w, int hgt)
                   {
                       static_cast<UiHost*> (h)->size = { w, hgt };
                       return 0;
                   } };
        resizeFeature = { LV2_UI__resize, &resize };
        touch = { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
                  { static_cast<UiHost*> (h)->touches.push_back ({ port, grabbed }); } };
        touchFeature = { LV2_UI__touch, &touch };
        mapFeature = { LV2_URID__map, &host.urids.feature };
        const LV2_Feature* embedding[] = { &instanceFeature, &parentFeature, &resizeFeature, &touchFeature, &mapFeature, nullptr };
        const LV2_Feature* ownWindow[] = { &instanceFeature, &touchFeature, &mapFeature, nullptr };
        const LV2_Feature* const* features = embedded ? embedding : ownWindow;
        descriptor = Lv2Ui::descriptor();
        ui = descriptor->instantiate (descriptor, VELMOR_LV2_URI, "", write, this, &widget, features);
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
    }

    ~UiHost()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* data)
    {
        auto& self = *static_cast<UiHost*> (controller);
        ASSERT_EQ (format, 0u);
        ASSERT_EQ (size, sizeof (float));
        float value;
        std::memcpy (&value, data, sizeof value);
        self.writes.push_back ({ port, value });
    }

    // The host's UI loop for a while.
    void pump (int milliseconds = 300)
    {
        const auto end = juce::Time::getMillisecondCounter() + uint32_t (milliseconds);
        while (juce::Time::getMillisecondCounter() < end)
        {
            idle->idle (ui);
            juce::Thread::sleep (5);
        }
    }

    void portEvent (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

    Host& host;
    Display* display = nullptr;
    Window parent = 0;
    LV2_Feature instanceFeature {}, parentFeature {}, resizeFeature {}, touchFeature {}, mapFeature {};
    LV2UI_Resize resize {};
    LV2UI_Touch touch {};
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    std::vector<std::pair<uint32_t, float>> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::pair<int, int> size { 0, 0 };
};

uint32_t portOf (const std::string& id)
{
    for (size_t i = 0; i < lv2Parameters.size(); ++i)
        if (id == lv2Parameters[i].id)
            return uint32_t (firstControlPort + i);
    return 0;
}
} // namespace

TEST (Lv2Ui, EditorFollowsPortEventsAndWritesItsChangesToPorts)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);
    UiHost ui (host);
    ASSERT_NE (ui.display, nullptr) << "needs an X display (Xvfb)";
    ASSERT_NE (ui.ui, nullptr);
    ASSERT_NE (ui.widget, nullptr);
    ASSERT_NE (ui.idle, nullptr);
    ui.pump();
    // The window is the editor's size, and the host was told.
    EXPECT_GT (ui.size.first, 300);
    EXPECT_GT (ui.size.second, 200);
    EXPECT_TRUE (ui.writes.empty()) << "ports and parameters agree at first";

    // Port events (the plug-in not running: nothing else applies them).
    ui.portEvent (portOf ("DelayTime"), 25.0f);
    ui.portEvent (portOf ("InputFilterType"), 1.0f);
    ui.pump();
    EXPECT_FLOAT_EQ (host.parameter ("DelayTime"), 25.0f);
    EXPECT_EQ (host.parameter ("InputFilterType"), 1.0f);
    EXPECT_TRUE (ui.writes.empty()) << "the host's own values are not written back";

    // A preset loaded in the editor's browser: every changed value is
    // written to its port, so that the host's controls show them.
    auto& presets = host.presets();
    ASSERT_EQ (presets.load (presets.findPresetByName ("LOFI - XQV")), PresetManager::LoadResult::loaded);
    ui.pump();
    std::map<uint32_t, float> written;
    for (const auto& [port, value] : ui.writes)
        written[port] = value;
    EXPECT_GE (written.size(), 10u);
    for (const auto& e : lv2Parameters)
    {
        if (written.count (portOf (e.id)))
        {
            EXPECT_EQ (written[portOf (e.id)], host.parameter (e.id)) << e.id;
        }
    }
    EXPECT_EQ (written[portOf ("DelayTime")], 9.0f);
    EXPECT_FALSE (ui.touches.empty()) << "each change as a touch of the control";

    // A control dragged in the editor: touch, value, release.
    ui.writes.clear();
    ui.touches.clear();
    auto* gain = host.instance().getProcessor().getParameters().getParameter ("InputGain");
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
    gain->endChangeGesture();
    ui.pump (100);
    ASSERT_EQ (ui.writes.size(), 1u);
    EXPECT_EQ (ui.writes[0].first, portOf ("InputGain"));
    EXPECT_FLOAT_EQ (ui.writes[0].second, -12.0f);
    EXPECT_EQ (ui.touches, (std::vector<std::pair<uint32_t, bool>> { { portOf ("InputGain"), true }, { portOf ("InputGain"), false } }));

    // Running: the host's port values reach the editor through run, and
    // nothing is written back.
    ui.writes.clear();
    for (size_t i = 0; i < lv2Parameters.size(); ++i)
        host.controls[i] = host.parameter (lv2Parameters[i].id);
    host.descriptor->activate (host.handle);
    host.set ("DryWet", 80.0f);
    host.run (256);
    ui.pump();
    EXPECT_FLOAT_EQ (host.parameter ("DryWet"), 80.0f);
    EXPECT_TRUE (ui.writes.empty());
    host.descriptor->deactivate (host.handle);
}

TEST (Lv2Ui, HostAndCornerResizeTheEditor)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);
    UiHost ui (host);
    ASSERT_NE (ui.display, nullptr) << "needs an X display (Xvfb)";
    ASSERT_NE (ui.ui, nullptr);
    ASSERT_NE (ui.uiResize, nullptr);
    ui.pump();
    const auto initial = ui.size;

    // The host makes its window larger: the editor fills it (or keeps to its
    // limits, and the host is told the size it took).
    ui.size = { 0, 0 };
    EXPECT_EQ (ui.uiResize->ui_resize (ui.ui, initial.first * 5 / 4, initial.second * 5 / 4), 0);
    ui.pump();
    auto* editor = host.instance().getProcessor().getActiveEditor();
    ASSERT_NE (editor, nullptr);
    const std::pair<int, int> editorSize { editor->getWidth(), editor->getHeight() };
    EXPECT_GT (editorSize.first, initial.first);
    if (editorSize != std::pair<int, int> { initial.first * 5 / 4, initial.second * 5 / 4 })
    {
        EXPECT_EQ (ui.size, editorSize);
    }

    // The editor's corner makes it smaller again: the host is asked to follow.
    editor->setSize (initial.first, initial.second);
    ui.pump();
    EXPECT_EQ (ui.size, initial);
}

// A host that does not embed UIs shows and hides the editor in a window of
// its own, and learns from idle when the user closed it.
TEST (Lv2Ui, ShownInItsOwnWindowWhenTheHostEmbedsNothing)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);
    UiHost ui (host, false);
    ASSERT_NE (ui.display, nullptr) << "needs an X display (Xvfb)";
    ASSERT_NE (ui.ui, nullptr);
    const auto* show = static_cast<const LV2UI_Show_Interface*> (ui.descriptor->extension_data (LV2_UI__showInterface));
    ASSERT_NE (show, nullptr);
    auto* editor = host.instance().getProcessor().getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (editor->isShowing());

    EXPECT_EQ (show->show (ui.ui), 0);
    ui.pump (200);
    EXPECT_TRUE (editor->isShowing());
    auto* window = editor->getTopLevelComponent();
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_TRUE (window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (ui.idle->idle (ui.ui), 0);

    EXPECT_EQ (show->hide (ui.ui), 0);
    ui.pump (100);
    EXPECT_FALSE (editor->isShowing());

    // The user closes the shown window: idle tells the host.
    show->show (ui.ui);
    ui.pump (100);
    window->userTriedToCloseWindow();
    EXPECT_EQ (ui.idle->idle (ui.ui), 1);
    EXPECT_FALSE (editor->isShowing());
}
