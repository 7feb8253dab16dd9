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
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <functional>
#include <optional>
#include <random>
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

    // Without `offerMap` the host gives no URID map (the plug-in then reads
    // neither options nor transport).
    explicit Host (Announce announce = Announce::int32, int64_t maxBlock = 4096, bool offerMap = true)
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
        const LV2_Feature* withMap[] = { &mapFeature, &optionsFeature, nullptr };
        const LV2_Feature* withoutMap[] = { &optionsFeature, nullptr };
        const LV2_Feature* const* features = offerMap ? withMap : withoutMap;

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
    DSPKernel& kernel() { return instance().getProcessor().getKernel(); }
    // The transport's atom input: after the control ports, however many the
    // parameter table makes.
    void connectTransport (const std::vector<uint8_t>* sequence)
    {
        descriptor->connect_port (handle, Lv2Ports::transport (instance().getPortParameters().size()),
                                  sequence != nullptr ? const_cast<uint8_t*> (sequence->data()) : nullptr);
    }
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

// A property of a time:Position as a host writes it, in any of the four
// number atoms (the vocabulary leaves hosts that freedom, and they use it).
enum class Number
{
    float32,
    float64,
    int32,
    int64
};

struct Property
{
    const char* key; // a time: URI
    Number type;
    double value;
};

struct Position
{
    int64_t frame; // the event's frame in the block
    std::vector<Property> properties;
};

// The sequence a host writes into the transport's atom input, laid out by
// hand as an atom forge lays it out: the sequence's header, then per event
// its frame, the object's header and its properties, each padded to 8 bytes.
// Exactly as long as it says it is, so that a read past its end is a read
// past the buffer.
std::vector<uint8_t> sequence (UridMap& urids, const std::vector<Position>& positions)
{
    std::vector<uint8_t> out;
    const auto put = [&out] (const auto& value)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (&value);
        out.insert (out.end(), bytes, bytes + sizeof value);
    };
    const auto closeAtom = [&out] (size_t at)
    {
        const auto size = uint32_t (out.size() - at - sizeof (LV2_Atom));
        std::memcpy (out.data() + at, &size, sizeof size);
    };
    put (LV2_Atom { 0, urids.map (LV2_ATOM__Sequence) });
    put (LV2_Atom_Sequence_Body { 0, 0 });
    for (const auto& position : positions)
    {
        put (position.frame);
        const size_t object = out.size();
        put (LV2_Atom { 0, urids.map (LV2_ATOM__Object) });
        put (LV2_Atom_Object_Body { 0, urids.map (LV2_TIME__Position) });
        for (const auto& p : position.properties)
        {
            put (LV2_Atom_Property_Body { urids.map (p.key), 0, {} });
            const size_t value = out.size() - sizeof (LV2_Atom);
            switch (p.type)
            {
                case Number::float32: put (float (p.value)); break;
                case Number::float64: put (p.value); break;
                case Number::int32: put (int32_t (p.value)); break;
                case Number::int64: put (int64_t (p.value)); break;
            }
            const char* const types[] = { LV2_ATOM__Float, LV2_ATOM__Double, LV2_ATOM__Int, LV2_ATOM__Long };
            const LV2_URID type = urids.map (types[int (p.type)]);
            std::memcpy (out.data() + value + sizeof (uint32_t), &type, sizeof type);
            closeAtom (value);
            while (out.size() % 8 != 0)
                out.push_back (0);
        }
        closeAtom (object);
    }
    closeAtom (0);
    out.shrink_to_fit();
    return out;
}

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
// run neither allocates nor frees, whatever the block length, however the
// ports move between blocks and wherever the host's positions fall.
TEST (Lv2Entry, RunNeitherAllocatesNorFrees)
{
    Host host (Host::Announce::int64, 8192);
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    host.run (512);
    // The host's transport, with positions inside and after the block.
    const std::vector<Property> everything { { LV2_TIME__frame, Number::int64, 48000 }, { LV2_TIME__speed, Number::float32, 1 },
                                             { LV2_TIME__bar, Number::int64, 3 }, { LV2_TIME__barBeat, Number::float32, 1.5 },
                                             { LV2_TIME__beat, Number::float64, 13.5 }, { LV2_TIME__beatUnit, Number::int32, 4 },
                                             { LV2_TIME__beatsPerBar, Number::float32, 4 }, { LV2_TIME__beatsPerMinute, Number::float32, 140 } };
    const auto positions = sequence (host.urids, { { 2, everything }, { 9, everything }, { 5000, everything } });
    host.connectTransport (&positions);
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
// What a VST3 host's play head tells the processor for one block.
struct PlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

void expectSameTransport (const DSPKernel& lv2, const DSPKernel& vst3)
{
    EXPECT_EQ (lv2.isPlaying, vst3.isPlaying);
    EXPECT_EQ (lv2.timeKnown, vst3.timeKnown);
    EXPECT_EQ (lv2.beatKnown, vst3.beatKnown);
    EXPECT_EQ (lv2.timeInSamples, vst3.timeInSamples);
    EXPECT_NEAR (lv2.ppqPosition, vst3.ppqPosition, 1.0e-9);
    EXPECT_EQ (lv2.tempo, vst3.tempo);
    EXPECT_EQ (lv2.timeSignatureNumerator, vst3.timeSignatureNumerator);
    EXPECT_EQ (lv2.timeSignatureDenominator, vst3.timeSignatureDenominator);
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    float worst = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

// Both channels of a render, block after block.
using Stereo = std::array<std::vector<float>, 2>;

void keep (Stereo& output, const Host& host, uint32_t length)
{
    for (size_t ch = 0; ch < 2; ++ch)
        output[ch].insert (output[ch].end(), host.out[ch].begin(), host.out[ch].begin() + length);
}

float largestDifference (const Stereo& a, const Stereo& b)
{
    return std::max (largestDifference (a[0], b[0]), largestDifference (a[1], b[1]));
}
} // namespace

// Each host tells its transport its own way (Ardour: bar and beat in the
// bar, in the meter's beats; JUCE's hosting: the running beat as well; some
// numbers as other atom types), once, when it changes: the kernel hears in
// every block what a VST3 host's play head reporting the same song would
// tell it, block by block.
TEST (Lv2Entry, TransportReachesTheKernelAsAPlayHeadReportsIt)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    struct Song
    {
        bool playing;
        std::optional<int64_t> time;
        std::optional<double> ppq, bpm;
        std::optional<juce::AudioPlayHead::TimeSignature> signature;
    };
    const struct
    {
        const char* host;
        std::vector<Property> sent;
        Song song;
    } cases[] = {
        { "Ardour, 4/4",
          { { LV2_TIME__frame, Number::int64, 96000 }, { LV2_TIME__speed, Number::float32, 1 }, { LV2_TIME__barBeat, Number::float32, 1.5 },
            { LV2_TIME__bar, Number::int64, 3 }, { LV2_TIME__beatUnit, Number::int32, 4 }, { LV2_TIME__beatsPerBar, Number::float32, 4 },
            { LV2_TIME__beatsPerMinute, Number::float32, 140 } },
          { true, 96000, 13.5, 140.0, juce::AudioPlayHead::TimeSignature { 4, 4 } } },
        { "Ardour, 6/8: beats counted in eighths",
          { { LV2_TIME__frame, Number::int64, 48000 }, { LV2_TIME__speed, Number::float32, 1 }, { LV2_TIME__barBeat, Number::float32, 4.5 },
            { LV2_TIME__bar, Number::int64, 2 }, { LV2_TIME__beatUnit, Number::int32, 8 }, { LV2_TIME__beatsPerBar, Number::float32, 6 },
            { LV2_TIME__beatsPerMinute, Number::float32, 90 } },
          { true, 48000, 8.25, 90.0, juce::AudioPlayHead::TimeSignature { 6, 8 } } },
        { "JUCE's hosting, 3/4",
          { { LV2_TIME__speed, Number::float32, 1 }, { LV2_TIME__frame, Number::int64, 4800 }, { LV2_TIME__bar, Number::int64, 0 },
            { LV2_TIME__barBeat, Number::float32, 0.25 }, { LV2_TIME__beat, Number::float64, 0.25 }, { LV2_TIME__beatUnit, Number::int32, 4 },
            { LV2_TIME__beatsPerBar, Number::float32, 3 }, { LV2_TIME__beatsPerMinute, Number::float32, 150 } },
          { true, 4800, 0.25, 150.0, juce::AudioPlayHead::TimeSignature { 3, 4 } } },
        { "stopped at a position",
          { { LV2_TIME__speed, Number::float32, 0 }, { LV2_TIME__frame, Number::int64, 123456 }, { LV2_TIME__beatsPerMinute, Number::float32, 100 } },
          { false, 123456, std::nullopt, 100.0, std::nullopt } },
        { "playing, nothing else", { { LV2_TIME__speed, Number::float32, 1 } }, { true, std::nullopt, std::nullopt, std::nullopt, std::nullopt } },
        { "numbers as other atom types",
          { { LV2_TIME__frame, Number::float64, 2000 }, { LV2_TIME__speed, Number::float64, 1 }, { LV2_TIME__beat, Number::int64, 8 },
            { LV2_TIME__beatUnit, Number::int64, 4 }, { LV2_TIME__beatsPerBar, Number::int32, 4 }, { LV2_TIME__beatsPerMinute, Number::int32, 128 } },
          { true, 2000, 8.0, 128.0, juce::AudioPlayHead::TimeSignature { 4, 4 } } },
        { "a beat without its unit counts quarter notes",
          { { LV2_TIME__speed, Number::float32, 1 }, { LV2_TIME__beat, Number::float64, 6.5 } },
          { true, std::nullopt, 6.5, std::nullopt, std::nullopt } },
    };
    constexpr uint32_t block = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        Host host;
        ASSERT_NE (host.handle, nullptr);
        const auto first = sequence (host.urids, { { 0, c.sent } }), none = sequence (host.urids, {});
        ChorusProcessor processor;
        PlayHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, int (block));
        juce::AudioBuffer<float> buffer (2, int (block));
        juce::MidiBuffer midi;
        host.descriptor->activate (host.handle);

        for (int b = 0; b < 4; ++b)
        {
            SCOPED_TRACE (b);
            host.connectTransport (b == 0 ? &first : &none);
            host.run (block);
            // The host that reports every block: the song moved on by the
            // blocks played (tempo 120 where it told none).
            const double played = c.song.playing ? double (b * block) : 0.0;
            Info info;
            info.setIsPlaying (c.song.playing);
            if (c.song.time)
                info.setTimeInSamples (*c.song.time + int64_t (played));
            if (c.song.ppq)
                info.setPpqPosition (*c.song.ppq + played / 48000.0 * c.song.bpm.value_or (120.0) / 60.0);
            if (c.song.bpm)
                info.setBpm (*c.song.bpm);
            if (c.song.signature)
                info.setTimeSignature (*c.song.signature);
            head.info = info;
            processor.processBlock (buffer, midi);
            expectSameTransport (host.kernel(), processor.getKernel());
        }
        processor.setPlayHead (nullptr);
    }
}

// Two exports of one song from the same position sound the same, however
// long the song played before (one starts there, the other 100 blocks
// earlier, in silence, and hears the position only once, at its start), and
// as the VST3 processor plays it with a play head at the same position.
TEST (Lv2Entry, ExportsFromOneSongPositionSoundTheSame)
{
    constexpr uint32_t block = 512;
    constexpr int64_t songPosition = 7 * 48000 + 123;
    const auto exportFrom = [] (bool transport, int64_t start, int silentBlocks)
    {
        Host host;
        Stereo output;
        EXPECT_NE (host.handle, nullptr);
        if (host.handle == nullptr)
            return output;
        host.set ("ModulationRate", 1.25f);
        host.set ("ModulationDepthLeft", 90.0f);
        const auto first = sequence (host.urids, { { 0, { { LV2_TIME__frame, Number::int64, double (start) },
                                                          { LV2_TIME__speed, Number::float32, 1 },
                                                          { LV2_TIME__beatsPerMinute, Number::float32, 120 } } } });
        const auto none = sequence (host.urids, {});
        host.descriptor->activate (host.handle);
        for (int b = 0; b < silentBlocks + 60; ++b)
        {
            host.connectTransport (! transport ? nullptr : b == 0 ? &first : &none);
            if (b < silentBlocks)
            {
                std::fill (host.in[0].begin(), host.in[0].end(), 0.0f);
                std::fill (host.in[1].begin(), host.in[1].end(), 0.0f);
                host.descriptor->run (host.handle, block);
            }
            else
            {
                host.run (block);
                keep (output, host, block);
            }
        }
        return output;
    };
    const auto fromThere = exportFrom (true, songPosition, 0);
    const auto fromEarlier = exportFrom (true, songPosition - 100 * block, 100);
    const float difference = largestDifference (fromThere, fromEarlier);
    std::printf ("two exports from one position: largest difference %g\n", double (difference));
    EXPECT_LT (difference, 1.0e-5f);
    EXPECT_GT (largestDifference (exportFrom (false, songPosition, 0), exportFrom (false, songPosition - 100 * block, 100)), 0.01f)
        << "without the transport the two differ";

    // The processor, with a play head at the same position, block by block.
    ChorusProcessor processor;
    PlayHead head;
    processor.setPlayHead (&head);
    for (const auto& [id, value] : { std::pair { "ModulationRate", 1.25f }, std::pair { "ModulationDepthLeft", 90.0f } })
    {
        auto* parameter = processor.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.prepareToPlay (48000.0, int (block));
    juce::AudioBuffer<float> buffer (2, int (block));
    juce::MidiBuffer midi;
    Stereo processed;
    double phase = 0.0;
    for (int b = 0; b < 60; ++b)
    {
        head.info.setIsPlaying (true);
        head.info.setTimeInSamples (songPosition + b * int64_t (block));
        head.info.setBpm (120.0);
        for (int i = 0; i < int (block); ++i)
        {
            const auto x = float (0.5 * std::sin (phase++ * 0.05));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        for (size_t ch = 0; ch < 2; ++ch)
            processed[ch].insert (processed[ch].end(), buffer.getReadPointer (int (ch)), buffer.getReadPointer (int (ch)) + block);
    }
    processor.setPlayHead (nullptr);
    EXPECT_EQ (largestDifference (fromThere, processed), 0.0f);
}

// A position the host stamps inside a block takes effect at that frame: the
// sound is the one of the same position sent at a block boundary there. One
// stamped past the block's end counts at its end, one before the block, or
// before the position before it, at the earliest frame it may.
TEST (Lv2Entry, APositionInsideABlockTakesEffectAtItsFrame)
{
    // The song jumps (the frames, in the block, of two jumps).
    using Jumps = std::vector<int64_t>;
    const auto render = [] (const std::vector<uint32_t>& blocks, size_t jumpBlock, const Jumps& frames)
    {
        Host host;
        Stereo output;
        EXPECT_NE (host.handle, nullptr);
        if (host.handle == nullptr)
            return output;
        host.set ("ModulationRate", 2.5f);
        host.set ("ModulationDepthLeft", 90.0f);
        const auto start = sequence (host.urids, { { 0, { { LV2_TIME__frame, Number::int64, 3 * 48000 }, { LV2_TIME__speed, Number::float32, 1 } } } });
        std::vector<Position> positions;
        for (size_t k = 0; k < frames.size(); ++k)
            positions.push_back ({ frames[k], { { LV2_TIME__frame, Number::int64, double ((9 + 4 * int64_t (k)) * 48000 + 77) } } });
        const auto jumps = sequence (host.urids, positions);
        const auto none = sequence (host.urids, {});
        host.descriptor->activate (host.handle);
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            host.connectTransport (b == 0 ? &start : b == jumpBlock ? &jumps : &none);
            host.run (blocks[b]);
            keep (output, host, blocks[b]);
        }
        return output;
    };
    const std::vector<uint32_t> even { 512, 512, 512, 512, 512 };
    const struct
    {
        const char* where;
        Jumps frames;
        std::vector<uint32_t> boundaryBlocks;
        size_t boundaryBlock;
    } cases[] = {
        { "inside the block", { 200 }, { 512, 512, 200, 312, 512, 512 }, 3 },
        { "past the block's end", { int64_t (9.0e18) }, even, 3 },
        { "before the block", { -40 }, even, 2 },
        { "the second before the first", { 300, 100 }, { 512, 512, 300, 212, 512, 512 }, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto stamped = render (even, 2, c.frames);
        const auto atBoundary = render (c.boundaryBlocks, c.boundaryBlock, Jumps (c.frames.size(), 0));
        EXPECT_EQ (largestDifference (stamped, atBoundary), 0.0f);
        EXPECT_GT (largestDifference (stamped, render (even, even.size(), {})), 0.01f) << "the jump changes the sound";
    }
}

// A host without a transport (Audacity and lv2apply leave the port
// unconnected), one that gives no URID map, and one that connects the port
// and never sends a position: the plug-in plays as before, free running,
// sample for sample the processor's sound without a play head.
TEST (Lv2Entry, WithoutATransportItPlaysAsBefore)
{
    const struct
    {
        const char* host;
        bool offerMap, connect, sendPosition;
    } cases[] = {
        { "port not connected", true, false, false },
        { "no URID map", false, true, true },
        { "nothing sent", true, true, false },
    };
    constexpr uint32_t block = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        Host host (Host::Announce::int32, block, c.offerMap);
        ASSERT_NE (host.handle, nullptr);
        const auto playing = sequence (host.urids, { { 0, { { LV2_TIME__frame, Number::int64, 96000 }, { LV2_TIME__speed, Number::float32, 1 } } } });
        const auto none = sequence (host.urids, {});
        host.connectTransport (c.connect ? (c.sendPosition ? &playing : &none) : nullptr);
        ChorusProcessor processor;
        processor.prepareToPlay (48000.0, int (block));
        juce::AudioBuffer<float> buffer (2, int (block));
        juce::MidiBuffer midi;
        host.descriptor->activate (host.handle);
        float largest = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            host.run (block);
            for (int i = 0; i < int (block); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, host.in[size_t (ch)][size_t (i)]);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < int (block); ++i)
                    largest = std::max (largest, std::abs (host.out[size_t (ch)][size_t (i)] - buffer.getSample (ch, i)));
        }
        EXPECT_EQ (largest, 0.0f);
        EXPECT_FALSE (host.kernel().isPlaying);
        EXPECT_FALSE (host.kernel().timeKnown);
    }
}

namespace
{
// Offsets in a sequence of one position (see `sequence`): the event's
// object header, and the value header of its properties (4- and 8-byte
// values both take 24 bytes with the padding).
constexpr size_t objectSizeAt = 24, objectTypeAt = 28, objectKindAt = 36;
constexpr size_t valueSizeAt (size_t property) { return 48 + 24 * property; }
constexpr size_t valueTypeAt (size_t property) { return valueSizeAt (property) + 4; }

void write32 (std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy (bytes.data() + at, &value, sizeof value);
}

// The sequence cut to `size` bytes after its header, saying so.
void cut (std::vector<uint8_t>& bytes, uint32_t size)
{
    bytes.resize (sizeof (LV2_Atom) + size);
    bytes.shrink_to_fit();
    write32 (bytes, 0, size);
}
} // namespace

// What a faulty host might send is read within the sizes it declares, and
// where it makes no sense it changes nothing: the sound and the kernel's
// transport stay those of the host's last good position carried forward.
// Under AddressSanitizer (tools/test.sh), a read past a declared size is
// a read past the buffer.
TEST (Lv2Entry, MalformedPositionsChangeNothingAndAreReadInBounds)
{
    using Bytes = std::vector<uint8_t>;
    const std::vector<Property> jump { { LV2_TIME__frame, Number::float64, 5.0e6 }, { LV2_TIME__speed, Number::float64, 0.5 },
                                       { LV2_TIME__beatsPerMinute, Number::float64, 77 } };
    const auto spoiled = [jump] (std::function<void (Bytes&, UridMap&)> spoil)
    {
        return [jump, spoil] (UridMap& urids)
        {
            auto bytes = sequence (urids, { { 0, jump } });
            spoil (bytes, urids);
            return bytes;
        };
    };
    const auto plain = [] (std::vector<Position> positions) { return [positions] (UridMap& urids) { return sequence (urids, positions); }; };
    const double nan = std::nan (""), inf = INFINITY;
    const struct
    {
        const char* what;
        std::function<Bytes (UridMap&)> make;
    } cases[] = {
        { "nothing wrong (the reference)", plain ({}) },
        { "the sequence ends inside its first event", spoiled ([] (Bytes& b, UridMap&) { cut (b, 8 + 12); }) },
        { "the sequence is shorter than its header", spoiled ([] (Bytes& b, UridMap&) { cut (b, 4); }) },
        { "an event runs past the sequence's end",
          spoiled ([] (Bytes& b, UridMap&) { write32 (b, objectSizeAt, uint32_t (b.size()) + 64u); }) },
        { "a value runs past its object's end", spoiled ([] (Bytes& b, UridMap&) { write32 (b, valueSizeAt (0), 4096); }) },
        { "an object ends inside a value, and the sequence with it", spoiled ([] (Bytes& b, UridMap&)
                                                                             {
                                                                                 write32 (b, objectSizeAt, 8 + 16 + 4);
                                                                                 cut (b, 8 + 16 + 8 + 16 + 4);
                                                                             }) },
        { "not a sequence", spoiled ([] (Bytes& b, UridMap& u) { write32 (b, 4, u.map (LV2_ATOM__Tuple)); }) },
        { "another kind of event",
          spoiled ([] (Bytes& b, UridMap& u) { write32 (b, objectTypeAt, u.map ("http://lv2plug.in/ns/ext/midi#MidiEvent")); }) },
        { "another kind of object",
          spoiled ([] (Bytes& b, UridMap& u) { write32 (b, objectKindAt, u.map ("http://lv2plug.in/ns/ext/patch#Set")); }) },
        { "numbers of the wrong size", spoiled ([] (Bytes& b, UridMap& u)
                                                {
                                                    write32 (b, valueTypeAt (0), u.map (LV2_ATOM__Float));
                                                    write32 (b, valueTypeAt (1), u.map (LV2_ATOM__Int));
                                                    write32 (b, valueTypeAt (2), u.map (LV2_ATOM__Float));
                                                }) },
        { "values that are no numbers", spoiled ([] (Bytes& b, UridMap& u)
                                                 {
                                                     write32 (b, valueTypeAt (0), u.map (LV2_ATOM__String));
                                                     write32 (b, valueTypeAt (1), u.map (LV2_ATOM__Bool));
                                                     write32 (b, valueTypeAt (2), u.map (LV2_ATOM__URID));
                                                 }) },
        { "NaN and infinity",
          plain ({ { 0,
                     { { LV2_TIME__frame, Number::float64, nan }, { LV2_TIME__speed, Number::float32, nan },
                       { LV2_TIME__beatsPerMinute, Number::float64, inf }, { LV2_TIME__beat, Number::float64, -inf },
                       { LV2_TIME__beatsPerBar, Number::float32, nan }, { LV2_TIME__beatUnit, Number::float64, nan } } } }) },
        { "numbers no song has",
          plain ({ { 0,
                     { { LV2_TIME__frame, Number::float64, 1.0e300 }, { LV2_TIME__speed, Number::float32, 1.0e9 },
                       { LV2_TIME__beatsPerMinute, Number::float32, 0 }, { LV2_TIME__beat, Number::float64, -1.0e300 },
                       { LV2_TIME__beatsPerBar, Number::float32, -4 }, { LV2_TIME__beatUnit, Number::float64, 3.5 } } },
                   { 0,
                     { { LV2_TIME__frame, Number::int64, 9.2e18 }, { LV2_TIME__beatsPerMinute, Number::float32, 1.0e6 },
                       { LV2_TIME__beatUnit, Number::int32, 0 }, { LV2_TIME__bar, Number::int64, 3 } } } }) },
    };

    struct Played
    {
        Stereo output;
        bool playing = false, timeKnown = false, beatKnown = false;
        double time = 0.0, ppq = 0.0, tempo = 0.0, numerator = 0.0;
        int denominator = 0;
    };
    const auto play = [] (const std::function<Bytes (UridMap&)>& make)
    {
        Played played;
        Host host;
        EXPECT_NE (host.handle, nullptr);
        if (host.handle == nullptr)
            return played;
        const auto good = sequence (host.urids, { { 0,
                                                    { { LV2_TIME__frame, Number::int64, 48000 }, { LV2_TIME__speed, Number::float32, 1 },
                                                      { LV2_TIME__beatsPerMinute, Number::float32, 100 }, { LV2_TIME__beat, Number::float64, 3 },
                                                      { LV2_TIME__beatUnit, Number::int32, 4 }, { LV2_TIME__beatsPerBar, Number::float32, 4 } } } });
        const auto second = make (host.urids), none = sequence (host.urids, {});
        host.descriptor->activate (host.handle);
        for (const auto* sent : { &good, &second, &none })
        {
            host.connectTransport (sent);
            host.run (512);
            keep (played.output, host, 512);
        }
        const auto& k = host.kernel();
        played = { played.output, k.isPlaying, k.timeKnown, k.beatKnown, k.timeInSamples, k.ppqPosition, k.tempo, k.timeSignatureNumerator,
                   k.timeSignatureDenominator };
        return played;
    };
    const auto reference = play (cases[0].make);
    EXPECT_TRUE (reference.playing && reference.timeKnown && reference.beatKnown);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto played = play (c.make);
        EXPECT_EQ (largestDifference (played.output, reference.output), 0.0f);
        EXPECT_EQ (played.playing, reference.playing);
        EXPECT_EQ (played.timeKnown, reference.timeKnown);
        EXPECT_EQ (played.beatKnown, reference.beatKnown);
        EXPECT_EQ (played.time, reference.time);
        EXPECT_EQ (played.ppq, reference.ppq);
        EXPECT_EQ (played.tempo, reference.tempo);
        EXPECT_EQ (played.numerator, reference.numerator);
        EXPECT_EQ (played.denominator, reference.denominator);
    }
}

// Sequences with random bytes overwritten and random lengths: the plug-in
// reads them (within their declared sizes, as AddressSanitizer checks), its
// sound stays finite and its transport a song's.
TEST (Lv2Entry, RandomlySpoiledSequencesAreReadSafely)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);
    const std::vector<Property> everything { { LV2_TIME__frame, Number::int64, 48000 }, { LV2_TIME__speed, Number::float32, 1 },
                                             { LV2_TIME__bar, Number::int64, 3 }, { LV2_TIME__barBeat, Number::float32, 1.5 },
                                             { LV2_TIME__beat, Number::float64, 13.5 }, { LV2_TIME__beatUnit, Number::int32, 4 },
                                             { LV2_TIME__beatsPerBar, Number::float32, 4 }, { LV2_TIME__beatsPerMinute, Number::float32, 140 } };
    const auto original = sequence (host.urids, { { 3, everything }, { 40, everything }, { 90, everything } });
    host.descriptor->activate (host.handle);
    std::minstd_rand random (20240611);
    for (int round = 0; round < 4000; ++round)
    {
        auto bytes = original;
        for (int n = 1 + int (random() % 8); n > 0; --n)
            bytes[random() % bytes.size()] = uint8_t (random());
        uint32_t declared;
        std::memcpy (&declared, bytes.data(), sizeof declared);
        const auto room = uint32_t (bytes.size() - sizeof (LV2_Atom));
        // A host's buffer holds what the sequence says it holds.
        cut (bytes, random() % 3 == 0 ? uint32_t (random() % (room + 1)) : std::min (declared, room));
        host.connectTransport (&bytes);
        const auto length = uint32_t (1 + random() % 200);
        host.run (length);
        const auto& k = host.kernel();
        ASSERT_TRUE (std::isfinite (k.timeInSamples) && std::isfinite (k.ppqPosition)) << round;
        ASSERT_TRUE (k.tempo > 0.0 && k.tempo < 10000.0) << round;
        ASSERT_TRUE (k.timeSignatureNumerator > 0.0 && k.timeSignatureNumerator <= 1000.0 && k.timeSignatureDenominator >= 1) << round;
        for (const auto& channel : host.out)
            for (uint32_t i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (channel[i])) << round;
    }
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
