// The built CLAP module as a CLAP host sees it, loaded from disk by our own
// small host (ClapHost.h). The truths it is held to: the project's name,
// maker and version from the build, the parameter table the VST3 shows, the
// offline renderer's output for the same settings, and the same change made
// at a block boundary.
#include "ClapHost.h"
#include "FloatWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

#if VELMOR_COUNT_ALLOCATIONS
#include "support/AllocationCounter.h"
#endif

namespace
{
std::string modulePath()
{
    if (const char* path = std::getenv ("VELMOR_CLAP_MODULE"))
        return path;
    return VELMOR_CLAP_MODULE;
}

ClapModule& module()
{
    static ClapModule loaded (modulePath());
    return loaded;
}

constexpr double rate = 48000.0;

// Chords of saws and a little noise, different on each side.
Stereo testSignal (size_t length)
{
    Stereo s (length);
    std::minstd_rand random (3);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        s.left[i] = static_cast<float> (0.3 * (2.0 * std::fmod (220.0 * t, 1.0) - 1.0)) + noise (random);
        s.right[i] = static_cast<float> (0.3 * (2.0 * std::fmod (277.18 * t, 1.0) - 1.0)) + noise (random);
    }
    return s;
}

struct Instance : ClapInstance
{
    explicit Instance (bool offerTimers = true) : ClapInstance (module(), VELMOR_CLAP_ID, offerTimers) {}
};

// Runs `input` through an active instance in host blocks of `block` samples,
// with one more block boundary at each of `splits`; each event goes to the
// block that holds its (absolute) time, the main thread idles between blocks.
Stereo run (ClapInstance& p, const Stereo& input, uint32_t block, const std::vector<ParamEvent>& events = {},
            const std::vector<size_t>& splits = {})
{
    Stereo output (input.size());
    for (size_t start = 0; start < input.size();)
    {
        size_t end = std::min (input.size(), (start / block + 1) * block);
        for (auto split : splits)
            if (split > start && split < end)
                end = split;
        std::vector<ParamEvent> inBlock;
        for (auto e : events)
            if (e.time >= start && e.time < end)
            {
                e.time -= static_cast<uint32_t> (start);
                inBlock.push_back (e);
            }
        EXPECT_EQ (p.process (input, output, start, static_cast<uint32_t> (end - start), inBlock), CLAP_PROCESS_CONTINUE);
        p.idle();
        start = end;
    }
    return output;
}

ParamEvent value (clap_id id, double v, uint32_t time = 0) { return { CLAP_EVENT_PARAM_VALUE, time, id, v }; }
ParamEvent mod (clap_id id, double amount, uint32_t time = 0) { return { CLAP_EVENT_PARAM_MOD, time, id, amount }; }

// The first sample at which two renders differ, or their length.
size_t firstDifference (const Stereo& a, const Stereo& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return i;
    return a.size();
}

float largestDifference (const Stereo& a, const Stereo& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max ({ d, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return d;
}

// The parameter table: names as the VST3 shows them, CLAP ids (the slots),
// plain ranges and stepping. (The texts are held to the VST3's own in
// ClapVst3StateTest.cpp.)
struct ExpectedParameter
{
    const char* name;
    clap_id id;
    double minimum, maximum;
    bool stepped;
};

const std::vector<ExpectedParameter> expectedParameters = {
    { "InputGain", 1, -30.0, 12.0, false },
    { "InputFilterFrequency", 3, 20.0, 20000.0, false },
    { "InputFilterResonance", 2, -24.0, 24.0, false },
    { "InputFilterType", 4, 0.0, 1.0, true },
    { "DelayTime", 5, 1.0, 30.0, false },
    { "DelayLineCount", 6, 1.0, 4.0, true },
    { "DelayLinesOffset", 7, 0.0, 1.0, false },
    { "StereoWidth", 8, 0.0, 1.0, false },
    { "Feedback", 9, 0.0, 0.98, false },
    { "ModulationRate", 10, 0.025, 10.0, false },
    { "EqualDepths", 11, 0.0, 1.0, true },
    { "ModulationDepthLeft", 12, 0.0, 100.0, false },
    { "ModulationDepthRight", 13, 0.0, 100.0, false },
    { "DryWet", 0, 0.0, 100.0, false },
    { "ModulationSync", 15, 0.0, 1.0, true },
    { "ModulationNote", 16, 0.0, 19.0, true },
};

// The ids the tests use (stable: a saved project's automation refers to them).
constexpr clap_id dryWetId = 0, frequencyId = 3, filterTypeId = 4, delayId = 5, linesId = 6, rateId = 10;
// Slot 14 holds the editor's oscilloscope, no parameter.
constexpr clap_id noParameterId = 14;
} // namespace

TEST (ClapModule, DescribesTheChorusAsTheVst3Does)
{
    auto& m = module();
    EXPECT_TRUE (clap_version_is_compatible (m.entry->clap_version));
    ASSERT_NE (m.factory, nullptr);
    EXPECT_EQ (m.entry->get_factory ("no.such.factory"), nullptr);
    ASSERT_EQ (m.factory->get_plugin_count (m.factory), 1u);
    const auto* d = m.factory->get_plugin_descriptor (m.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "audio.velmor.chorus");
    EXPECT_STREQ (d->name, "VELMOR Chorus");
    EXPECT_STREQ (d->vendor, "VELMOR");
    EXPECT_STREQ (d->url, VELMOR_PROJECT_URL);
    EXPECT_STREQ (d->version, VELMOR_PROJECT_VERSION);
    std::vector<std::string> features;
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "chorus", "stereo" }));
    ClapHost other;
    EXPECT_EQ (m.factory->create_plugin (m.factory, &other.host, "audio.velmor.other"), nullptr);

    Instance p;
    ASSERT_NE (p.ports, nullptr);
    for (bool input : { true, false })
    {
        ASSERT_EQ (p.ports->count (p.plugin, input), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (p.ports->get (p.plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_EQ (info.in_place_pair, 0u);
    }
    ASSERT_NE (p.latency, nullptr);
    EXPECT_EQ (p.latency->get (p.plugin), 0u);
    EXPECT_EQ (p.plugin->get_extension (p.plugin, "clap.tail"), nullptr);
}

TEST (ClapParameters, TheTableAndTextsThatReadBack)
{
    Instance p;
    const auto infos = p.parameterInfos();
    ASSERT_EQ (infos.size(), expectedParameters.size());
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_FLOAT_EQ (info.min_value, expected.minimum);
        EXPECT_FLOAT_EQ (info.max_value, expected.maximum);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_MODULATABLE);
        const double current = p.value (info.id); // the start-up preset's
        EXPECT_GE (current, info.min_value);
        EXPECT_LE (current, info.max_value);

        // Any value's text reads back as a value with the same text.
        for (double v : { info.min_value, info.max_value, info.default_value, 0.5 * (info.min_value + info.max_value) })
        {
            const auto shown = p.text (info.id, v);
            const auto read = p.valueOf (info.id, shown.c_str());
            ASSERT_TRUE (read.has_value()) << shown;
            EXPECT_EQ (p.text (info.id, *read), shown);
        }
    }
    double ignored = 0.0;
    EXPECT_FALSE (p.params->get_value (p.plugin, noParameterId, &ignored));
    EXPECT_FALSE (p.params->get_value (p.plugin, 99, &ignored));
}

TEST (ClapParameters, TextIsReadAsTheRendererReadsIt)
{
    Instance p;
    struct Case
    {
        const char* name;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        { "InputFilterFrequency", "2k", 2000.0 },
        { "InputFilterFrequency", "2 kHz", 2000.0 },
        { "DelayTime", "0.02s", 20.0 },
        { "DelayTime", "100", 30.0 }, // clamped to the range
        { "DelayTime", "5 Hz", std::nullopt },
        { "InputGain", "-6 dB", -6.0 },
        { "InputGain", "1,000", std::nullopt },
        { "DryWet", "50%", 50.0 },
        { "ModulationRate", "2s", 0.5 }, // a period
        { "InputFilterType", "High-pass", 1.0 },
        { "EqualDepths", "Off", 0.0 },
        { "DelayLineCount", "3", 3.0 },
        { "Feedback", "abc", std::nullopt },
        { "ModulationSync", "On", 1.0 },
        { "ModulationNote", "1/8 D", 9.0 },
        { "ModulationNote", "1/4", 8.0 },
    };
    for (const auto& c : cases)
    {
        const auto read = p.valueOf (p.id (c.name), c.text);
        ASSERT_EQ (read.has_value(), c.value.has_value()) << c.name << " " << c.text;
        if (c.value)
        {
            EXPECT_NEAR (*read, *c.value, 1e-4) << c.name << " " << c.text;
        }
    }
}

// The renderer, run as a separate program over the same input with the same
// settings, is the truth for what the plug-in sounds like.
TEST (ClapProcessing, SoundsAsTheRendererForTheSameSettings)
{
    const std::map<std::string, std::string> settings = {
        { "DelayTime", "21ms" }, { "ModulationRate", "2.5" }, { "Feedback", "0.4" }, { "DryWet", "70%" },
        { "InputFilterType", "High-pass" }, { "DelayLineCount", "3" }, { "InputGain", "-3 dB" },
    };
    const auto input = testSignal (24000);
    const auto folder = std::filesystem::temp_directory_path() / ("velmor-clap-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    writeFloatWav ((folder / "in.wav").string(), input, static_cast<uint32_t> (rate));
    std::string command = std::string ("\"") + VELMOR_RENDER_TOOL + "\" \"" + (folder / "in.wav").string() + "\" \""
                          + (folder / "out.wav").string() + "\" --bits 32f --block 512";
    for (const auto& [id, text] : settings)
        command += " --set \"" + id + "=" + text + "\"";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    const auto rendered = readFloatWav ((folder / "out.wav").string());
    std::filesystem::remove_all (folder);

    Instance p;
    std::vector<ParamEvent> events;
    for (const auto& [id, text] : settings)
    {
        const auto v = p.valueOf (p.id (id), text.c_str());
        ASSERT_TRUE (v.has_value()) << id;
        events.push_back (value (p.id (id), *v));
    }
    p.flush (events);
    ASSERT_TRUE (p.activate (rate, 512));
    const auto output = run (p, input, 512);
    ASSERT_EQ (rendered.size(), output.size());
    EXPECT_EQ (largestDifference (rendered, output), 0.0f);
    EXPECT_GT (largestDifference (input, output), 0.05f) << "the chorus did something";
}

// An automation point inside a block lands at its own sample: the same as the
// same change at a block boundary there, and not as at the block's start.
TEST (ClapProcessing, AutomationLandsAtItsSample)
{
    const auto input = testSignal (8192);
    const uint32_t block = 512;
    const size_t at = 3 * block + 200;
    auto render = [&] (const std::vector<ParamEvent>& events, const std::vector<size_t>& splits = {})
    {
        Instance p;
        EXPECT_TRUE (p.activate (rate, block));
        return run (p, input, block, events, splits);
    };
    const clap_id delay = delayId;
    const auto untouched = render ({});
    const auto inside = render ({ value (delay, 27.0, static_cast<uint32_t> (at)) });
    const auto boundary = render ({ value (delay, 27.0, static_cast<uint32_t> (at)) }, { at });
    const auto blockStart = render ({ value (delay, 27.0, 3 * block) });

    EXPECT_EQ (inside, boundary);
    const auto first = firstDifference (untouched, inside);
    EXPECT_GE (first, at);
    EXPECT_LT (first, at + 64);
    EXPECT_LT (firstDifference (blockStart, inside), at);

    // Several points in one block, each at its sample.
    const std::vector<ParamEvent> points = { value (delay, 5.0, 1100), value (delay, 25.0, 1300), value (delay, 12.0, 1301) };
    EXPECT_EQ (render (points), render (points, { 1100, 1300, 1301 }));
}

// Host modulation: an offset on the stored value, through the same glides and
// clamps, for as long as the host sends it; the stored value, the state and
// what the host is told (the editor's value) never change.
TEST (ClapProcessing, ModulationOffsetsTheValueWithoutChangingIt)
{
    const auto input = testSignal (8192);
    const uint32_t block = 256;
    const clap_id delay = delayId, lines = linesId;
    struct Case
    {
        const char* what;
        std::vector<ParamEvent> modulated, automated;
    };
    const Case cases[] = {
        { "adds", { mod (delay, 8.0, 600) }, { value (delay, 18.0, 600) } },
        { "ends", { mod (delay, 8.0, 600), mod (delay, 0.0, 3000) }, { value (delay, 18.0, 600), value (delay, 10.0, 3000) } },
        { "clamps", { mod (delay, 100.0, 600) }, { value (delay, 30.0, 600) } },
        { "steps", { mod (lines, -2.4, 600) }, { value (lines, 2.0, 600) } },
        { "follows", { mod (delay, 5.0, 600), value (delay, 20.0, 1500) }, { value (delay, 15.0, 600), value (delay, 25.0, 1500) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instance modulated, automated;
        for (auto* p : { &modulated, &automated })
        {
            p->flush ({ value (delay, 10.0) });
            ASSERT_TRUE (p->activate (rate, block));
        }
        const auto before = modulated.save();
        const auto heard = run (modulated, input, block, c.modulated);
        EXPECT_EQ (heard, run (automated, input, block, c.automated));

        // The stored values are the host's own; the plug-in told the host nothing.
        const bool valueSent = std::any_of (c.modulated.begin(), c.modulated.end(),
                                            [] (auto& e) { return e.type == CLAP_EVENT_PARAM_VALUE; });
        EXPECT_EQ (modulated.value (delay), valueSent ? 20.0 : 10.0);
        EXPECT_EQ (modulated.value (lines), 4.0);
        EXPECT_TRUE (modulated.sent.events.empty());
        if (! valueSent)
        {
            EXPECT_EQ (modulated.save(), before);
        }
    }
}

// With the sweep locked to the song, a block the module renders in two
// stretches (split at an event) sounds as the same block rendered whole:
// each stretch hears the song position of its own first sample.
TEST (ClapProcessing, TheSyncedSweepFollowsTheSongInsideABlockSplitAtEvents)
{
    const auto input = testSignal (24000);
    const uint32_t block = 512;
    const double tempo = 123.0, startBeat = 9.5;
    const auto render = [&] (bool split)
    {
        Instance p;
        const clap_id dryWet = p.id ("DryWet");
        p.flush ({ value (p.id ("ModulationSync"), 1.0), value (p.id ("ModulationNote"), 16.0) }); // 1/16 T
        EXPECT_TRUE (p.activate (rate, block));
        clap_event_transport_t transport {};
        transport.header = { sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = tempo;
        p.transport = &transport;
        Stereo output (input.size());
        for (size_t start = 0; start < input.size(); start += block)
        {
            const double beat = startBeat + static_cast<double> (start) * tempo / 60.0 / rate;
            transport.song_pos_beats = static_cast<clap_beattime> (std::llround (beat * static_cast<double> (CLAP_BEATTIME_FACTOR)));
            // The value it has already: it changes nothing but where the block is cut.
            std::vector<ParamEvent> events;
            if (split)
                events.push_back (value (dryWet, p.value (dryWet), 200));
            const auto length = static_cast<uint32_t> (std::min<size_t> (block, input.size() - start));
            EXPECT_EQ (p.process (input, output, start, length, events), CLAP_PROCESS_CONTINUE);
        }
        return output;
    };
    EXPECT_LT (largestDifference (render (false), render (true)), 1.0e-4f);
}

TEST (ClapState, RoundTripsValuesAndPresetName)
{
    const auto input = testSignal (4096);
    Instance a;
    a.flush ({ value (delayId, 7.0), value (frequencyId, 3000.0), value (filterTypeId, 1.0), value (dryWetId, 80.0) });
    const auto saved = a.save();
    EXPECT_EQ (a.host.valueRescans, 0);

    Instance b;
    ASSERT_TRUE (b.load (saved));
    EXPECT_EQ (b.host.valueRescans, 1) << "the host rescans the values";
    EXPECT_TRUE (b.sent.events.empty()) << "a loaded state is no automation";
    for (const auto& e : expectedParameters)
        EXPECT_EQ (b.value (e.id), a.value (e.id)) << e.name;
    EXPECT_EQ (b.save(), saved) << "values, preset name and mark alike";
    const std::string text (saved.begin(), saved.end());
    EXPECT_NE (text.find ("PresetName=\""), std::string::npos);

    ASSERT_TRUE (a.activate (rate, 512));
    ASSERT_TRUE (b.activate (rate, 512));
    EXPECT_EQ (run (a, input, 512), run (b, input, 512));

    // Not a state of ours: refused, nothing changed.
    const auto beforeJunk = b.save();
    EXPECT_FALSE (b.load ({ 'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE (b.load ({}));
    EXPECT_EQ (b.save(), beforeJunk);
}

// Any block length up to the announced maximum, in place or not, through
// activation cycles at other rates: the sound of one steady block length.
TEST (ClapProcessing, AnyBlockLengthAndActivationCycles)
{
    const auto input = testSignal (12000);
    Instance steady;
    ASSERT_TRUE (steady.activate (rate, 4096));
    const auto reference = run (steady, input, 4096);

    Instance p;
    std::minstd_rand random (11);
    for (uint32_t maximum : { 1u, 64u, 4096u })
    {
        SCOPED_TRACE (maximum);
        ASSERT_TRUE (p.activate (maximum == 64 ? 96000.0 : rate, maximum));
        p.deactivate();
        ASSERT_TRUE (p.activate (rate, maximum));
        Stereo output (input.size());
        std::uniform_int_distribution<uint32_t> length (1, maximum);
        bool inPlace = false;
        for (size_t start = 0; start < input.size();)
        {
            const auto n = std::min<uint32_t> (length (random), static_cast<uint32_t> (input.size() - start));
            ASSERT_EQ (p.process (input, output, start, n, {}, inPlace), CLAP_PROCESS_CONTINUE);
            inPlace = ! inPlace;
            start += n;
        }
        p.deactivate();
        // The kernel's control values follow its sub-block grid, which the
        // block lengths move; a misplaced or stale sample would be far larger.
        EXPECT_LT (largestDifference (reference, output), 0.01f);
    }
    EXPECT_FALSE (p.plugin->activate (p.plugin, 0.0, 1, 512));
}

// A playing song: the same song position gives the same sound, whether the
// playback started there or earlier, however the host cuts its blocks and
// wherever events split them.
TEST (ClapTransport, TheSameSongPositionSoundsTheSame)
{
    const size_t later = 3000; // song samples
    const auto signal = testSignal (9000);
    // The earlier playback hears silence until the later one starts, so both
    // reach that point with the same (empty) delay lines.
    Stereo fromStart (later + signal.size());
    std::copy (signal.left.begin(), signal.left.end(), fromStart.left.begin() + later);
    std::copy (signal.right.begin(), signal.right.end(), fromStart.right.begin() + later);

    auto play = [&] (const Stereo& input, size_t songStart, uint32_t block, uint32_t eventAt)
    {
        Instance p;
        EXPECT_TRUE (p.activate (rate, block));
        clap_event_transport_t transport {};
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.flags = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                          | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
        transport.tempo = 120.0;
        p.transport = &transport;
        Stereo output (input.size());
        for (size_t start = 0; start < input.size(); start += block)
        {
            const double seconds = static_cast<double> (songStart + start) / rate;
            transport.song_pos_seconds = static_cast<clap_sectime> (std::llround (seconds * CLAP_SECTIME_FACTOR));
            transport.song_pos_beats = static_cast<clap_beattime> (std::llround (seconds * 2.0 * CLAP_BEATTIME_FACTOR));
            const auto n = static_cast<uint32_t> (std::min<size_t> (block, input.size() - start));
            // An event that changes nothing inside every block: the block
            // is still processed in slices.
            std::vector<ParamEvent> events;
            if (eventAt < n)
                events.push_back (mod (rateId, 0.0, eventAt));
            EXPECT_EQ (p.process (input, output, start, n, events), CLAP_PROCESS_CONTINUE);
            p.idle();
        }
        return output;
    };

    for (auto [block, eventAt] : { std::pair { 512u, 100u }, std::pair { 300u, 7u }, std::pair { 64u, 1000u } })
    {
        SCOPED_TRACE (block);
        const auto whole = play (fromStart, 0, 512, 1000);
        const auto sliced = play (signal, later, block, eventAt);
        float largest = 0.0f;
        for (size_t i = 0; i < signal.size(); ++i)
            largest = std::max ({ largest, std::abs (whole.left[later + i] - sliced.left[i]),
                                  std::abs (whole.right[later + i] - sliced.right[i]) });
        // Rounding of the phase only; a modulation restarted anywhere is
        // off by more than 0.01.
        EXPECT_LT (largest, 1e-4f);
    }
}

// A tempo no song has is no tempo: the sound is the one without it, and
// song positions at the ends of CLAP's ranges leave the sound finite.
TEST (ClapTransport, NonsenseFromTheHostIsNoTempo)
{
    const auto input = testSignal (6000);
    const auto play = [&] (uint32_t flags, double tempo, clap_sectime seconds, clap_beattime beats)
    {
        Instance p;
        EXPECT_TRUE (p.activate (rate, 512));
        clap_event_transport_t transport {};
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.flags = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | flags;
        transport.tempo = tempo;
        transport.song_pos_seconds = seconds;
        transport.song_pos_beats = beats;
        p.transport = &transport;
        return run (p, input, 512, { value (p.id ("ModulationSync"), 1.0), mod (rateId, 0.0, 700) });
    };
    const clap_sectime second = CLAP_SECTIME_FACTOR;
    const clap_beattime beat = CLAP_BEATTIME_FACTOR;
    const auto without = play (0, 0.0, 3 * second, 6 * beat);
    for (double tempo : { std::nan (""), HUGE_VAL, -120.0, 0.0, 1.0e9 })
    {
        SCOPED_TRACE (tempo);
        EXPECT_EQ (play (CLAP_TRANSPORT_HAS_TEMPO, tempo, 3 * second, 6 * beat), without);
    }
    for (auto [seconds, beats] : { std::pair { std::numeric_limits<clap_sectime>::max(), std::numeric_limits<clap_beattime>::max() },
                                   std::pair { std::numeric_limits<clap_sectime>::min(), std::numeric_limits<clap_beattime>::min() } })
    {
        const auto output = play (CLAP_TRANSPORT_HAS_TEMPO, 120.0, seconds, beats);
        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_TRUE (std::isfinite (output.left[i]) && std::isfinite (output.right[i])) << i;
    }
}

// Changes made outside processing (flush) and the parameter's value are the
// same thing; the editor's changes come back to the host as events.
TEST (ClapParameters, FlushWhileInactiveSetsTheStoredValue)
{
    Instance p;
    p.flush ({ value (delayId, 22.0), value (linesId, 2.6), value (frequencyId, 400.0) });
    EXPECT_EQ (p.value (delayId), 22.0);
    EXPECT_EQ (p.value (linesId), 3.0) << "a stepped value is whole";
    EXPECT_EQ (p.text (frequencyId, p.value (frequencyId)), "401Hz") << "frequency keeps the VST3's thousandths";
    EXPECT_TRUE (p.sent.events.empty());
    EXPECT_EQ (p.host.offMainThreadCalls.load(), 0);
}

// A host without timer-support: the audio thread asks for a main-thread
// callback, in which the stored value reaches the state.
TEST (ClapParameters, WithoutTimersAutomationReachesTheStateThroughCallbacks)
{
    Instance p (false);
    EXPECT_TRUE (p.host.timers.empty());
    ASSERT_TRUE (p.activate (rate, 256));
    const auto input = testSignal (256);
    Stereo output (input.size());
    p.process (input, output, 0, 256, { value (delayId, 26.0, 100) });
    EXPECT_TRUE (p.host.callbackRequested.load());
    EXPECT_EQ (p.value (delayId), 26.0) << "the stored value at once";
    p.idle();
    Instance other;
    ASSERT_TRUE (other.load (p.save()));
    EXPECT_EQ (other.value (delayId), 26.0);
    EXPECT_TRUE (p.sent.events.empty());
}

// One instance per thread, processing at once with automation and modulation
// while the main thread reads values, texts and state: each sounds as the
// same instance alone (and, under ThreadSanitizer, without a race).
TEST (ClapThreads, InstancesProcessInParallel)
{
    const auto input = testSignal (6000);
    const uint32_t block = 128;
    auto eventsFor = [] (int k)
    {
        return std::vector<ParamEvent> { value (delayId, 5.0 + k, 700), mod (dryWetId, -20.0, 1000 + static_cast<uint32_t> (k)),
                                         value (rateId, 3.0, 2500), mod (delayId, 2.0 * k, 4100) };
    };
    constexpr int count = 3;
    std::vector<Stereo> alone;
    for (int k = 0; k < count; ++k)
    {
        Instance p;
        EXPECT_TRUE (p.activate (rate, block));
        alone.push_back (run (p, input, block, eventsFor (k)));
    }

    std::vector<std::unique_ptr<Instance>> instances;
    for (int k = 0; k < count; ++k)
    {
        instances.push_back (std::make_unique<Instance>());
        ASSERT_TRUE (instances.back()->activate (rate, block));
    }
    std::vector<Stereo> together (count);
    std::atomic<int> running { count };
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k)
        threads.emplace_back (
            [&, k]
            {
                auto& p = *instances[static_cast<size_t> (k)];
                Stereo output (input.size());
                const auto events = eventsFor (k);
                for (size_t start = 0; start < input.size(); start += block)
                {
                    const auto length = static_cast<uint32_t> (std::min<size_t> (block, input.size() - start));
                    std::vector<ParamEvent> inBlock;
                    for (auto e : events)
                        if (e.time >= start && e.time < start + length)
                        {
                            e.time -= static_cast<uint32_t> (start);
                            inBlock.push_back (e);
                        }
                    p.process (input, output, start, length, inBlock);
                }
                together[static_cast<size_t> (k)] = output;
                --running;
            });
    while (running.load() > 0)
        for (auto& p : instances)
        {
            p->idle();
            (void) p->value (delayId);
            (void) p->text (delayId, p->value (delayId));
            (void) p->save();
        }
    for (auto& t : threads)
        t.join();
    for (int k = 0; k < count; ++k)
        EXPECT_EQ (together[static_cast<size_t> (k)], alone[static_cast<size_t> (k)]) << k;
    for (auto& p : instances)
        EXPECT_EQ (p->host.offMainThreadCalls.load(), 0);
}

#if VELMOR_COUNT_ALLOCATIONS
// The audio thread's work, automation, modulation and the editor's changes
// on their way to the host included, neither allocates nor frees.
TEST (ClapRealtime, ProcessingWithEventsNeitherAllocatesNorFrees)
{
    Instance p;
    ASSERT_TRUE (p.activate (rate, 256));
    const auto input = testSignal (256);
    Stereo output (input.size());
    const std::vector<ParamEvent> events = { value (delayId, 12.0, 10), mod (delayId, 3.0, 20), value (linesId, 2.0, 30),
                                             mod (dryWetId, -10.0, 40), value (frequencyId, 900.0, 200) };
    p.process (input, output, 0, 256, events); // first touches
    {
        AllocationCounter counter;
        (void) p.save();
        EXPECT_GT (counter.allocations(), 0) << "the counter sees the module's allocations";
    }
    // Everything the host hands over is made before counting.
    InputEvents withEvents (events), none;
    float* in[2] = { const_cast<float*> (input.left.data()), const_cast<float*> (input.right.data()) };
    float* out[2] = { output.left.data(), output.right.data() };
    clap_audio_buffer_t inBuffer { in, nullptr, 2, 0, 0 }, outBuffer { out, nullptr, 2, 0, 0 };
    clap_process_t process {};
    process.frames_count = 256;
    process.audio_inputs = &inBuffer;
    process.audio_outputs = &outBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.out_events = &p.sent.list;
    p.sent.events.reserve (1000);
    AllocationCounter counter;
    for (int round = 0; round < 20; ++round)
    {
        process.in_events = &withEvents.list;
        p.plugin->process (p.plugin, &process);
        process.in_events = &none.list;
        p.plugin->process (p.plugin, &process);
        p.params->flush (p.plugin, &withEvents.list, &p.sent.list);
    }
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.frees(), 0);
}
#endif
