// The chorus kernel against a plain double-precision model of the signal path
// (tests/support/ScalarChorus.h), plus the kernel's own edge cases.
#include "chorus/ChorusDSPKernel.h"
#include "support/IsaScope.h"
#include "support/ScalarChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// Drives the kernel the way the processor does, with parameters taking effect
// at once (no glide) so that the model needs no ramps.
class KernelHarness
{
public:
    KernelHarness (double sampleRate, int channels, const ChorusSettings& s)
    {
        kernel.channelCount = channels;
        kernel.sampleRate = sampleRate;
        kernel.setBusCounts (1, 1);
        set (ChorusSlot::dryWet, s.dryWet);
        set (ChorusSlot::inputGain, s.inputGainDb);
        set (ChorusSlot::inputFilterResonance, s.resonanceDb);
        set (ChorusSlot::inputFilterFrequency, s.frequencyHz);
        set (ChorusSlot::inputFilterType, s.highPass ? 1.0 : 0.0);
        set (ChorusSlot::delayTime, s.delayTimeMs);
        set (ChorusSlot::delayLineCount, s.lines);
        set (ChorusSlot::delayLinesOffset, s.linesOffset);
        set (ChorusSlot::stereoWidth, s.stereoWidth);
        set (ChorusSlot::feedback, s.feedback);
        set (ChorusSlot::modulationRate, s.rateHz);
        set (ChorusSlot::equalDepths, s.equalDepths ? 1.0 : 0.0);
        set (ChorusSlot::modulationDepthLeft, s.depthLeft);
        set (ChorusSlot::modulationDepthRight, s.depthRight);
        kernel.prepare();
    }

    void set (int slot, double value) { kernel.setParameterValue (slot, float (value), 0); }

    // In place, in host blocks of `blockSize`; with a song position (in
    // samples), as a host whose transport plays from there.
    void process (std::vector<std::vector<float>>& audio, int blockSize, double songPosition = -1.0)
    {
        const int length = int (audio[0].size());
        for (size_t ch = 0; ch < audio.size(); ++ch)
            kernel.inputChannels[0][ch] = kernel.outputChannels[0][ch] = audio[ch].data();
        for (int start = 0; start < length; start += blockSize)
        {
            // The buffer is the host's whole block; each call covers part of it.
            kernel.isPlaying = kernel.timeKnown = songPosition >= 0.0;
            kernel.timeInSamples = songPosition;
            kernel.process (size_t (std::min (blockSize, length - start)), size_t (start), 0);
        }
    }

    ChorusDSPKernel kernel;
};

std::vector<std::vector<float>> testSignal (bool noise, int channels, int length, double sampleRate)
{
    std::minstd_rand random (42);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<std::vector<float>> audio (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length)));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio[size_t (ch)][size_t (i)] =
                noise ? uniform (random) : float (0.5 * std::sin (2.0 * M_PI * 440.0 * i / sampleRate + ch));
    return audio;
}

double maximumDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    double worst = 0.0;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            worst = std::max (worst, std::abs (double (a[ch][i]) - double (b[ch][i])));
    return worst;
}

double compareWithModel (const ChorusSettings& s, double sampleRate, int blockSize, bool noise, int channels = 2,
                         double seconds = 0.2)
{
    const int length = int (sampleRate * seconds);
    auto expected = testSignal (noise, channels, length, sampleRate);
    auto actual = expected;

    ScalarChorus model (sampleRate, channels, s);
    std::vector<float*> pointers;
    for (auto& channel : expected)
        pointers.push_back (channel.data());
    model.process (pointers.data(), length);

    KernelHarness harness (sampleRate, channels, s);
    harness.process (actual, blockSize);
    return maximumDifference (expected, actual);
}

double harnessRms (const std::vector<std::vector<float>>& audio)
{
    double sum = 0.0;
    size_t count = 0;
    for (const auto& channel : audio)
        for (float sample : channel)
            sum += double (sample) * sample, ++count;
    return std::sqrt (sum / double (count));
}

ChorusSettings with (void (*change) (ChorusSettings&))
{
    ChorusSettings s;
    change (s);
    return s;
}

// Single-precision processing against the double model. On full-band noise
// the delay positions (thousands of samples held in floats) and the block's
// phase ramp (in floats) dominate: below 3e-3 on SSE2 and AVX2 alike. Sines
// are far smoother: below 1.2e-4 everywhere.
constexpr double noiseTolerance = 3e-3;
constexpr double sineTolerance = 2e-4;
} // namespace

TEST (ChorusKernel, MatchesTheScalarModelAcrossRatesAndBlockSizes)
{
    for (const auto isa : supportedIsas())
    {
        IsaScope scope (isa);
        for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int block : { 1, 17, 64, 100, 4096 })
                for (bool noise : { true, false })
                {
                    SCOPED_TRACE (std::string (isaName (isa)) + ", " + std::to_string (rate) + " Hz, block "
                                  + std::to_string (block) + (noise ? ", noise" : ", sine"));
                    EXPECT_LT (compareWithModel (ChorusSettings {}, rate, block, noise, 2, block == 1 ? 0.05 : 0.2),
                               noise ? noiseTolerance : sineTolerance);
                }
    }
}

TEST (ChorusKernel, MatchesTheScalarModelForEachSetting)
{
    struct Case
    {
        const char* name;
        ChorusSettings settings;
    };
    const Case cases[] = {
        { "rainbow-like", with ([] (ChorusSettings& s) {
              s.delayTimeMs = 7.67, s.linesOffset = 0.3, s.feedback = 0.24, s.frequencyHz = 342, s.resonanceDb = -6.5;
              s.depthLeft = s.depthRight = 59, s.rateHz = 2.29, s.stereoWidth = 0.28; }) },
        { "one line flanger with feedback", with ([] (ChorusSettings& s) {
              s.lines = 1, s.delayTimeMs = 4.9, s.feedback = 0.87, s.dryWet = 29, s.equalDepths = false;
              s.depthLeft = 42.5, s.depthRight = 30, s.rateHz = 0.31, s.stereoWidth = 0.7; }) },
        { "pure vibrato", with ([] (ChorusSettings& s) {
              s.lines = 1, s.delayTimeMs = 20.4, s.dryWet = 100, s.stereoWidth = 0, s.rateHz = 3.15; }) },
        { "three lines, high-pass, boosted", with ([] (ChorusSettings& s) {
              s.lines = 3, s.highPass = true, s.frequencyHz = 1200, s.resonanceDb = 6, s.inputGainDb = 6;
              s.dryWet = 75, s.rateHz = 7.5, s.depthLeft = 100; }) },
        { "two lines, shelf boost, shortest delay", with ([] (ChorusSettings& s) {
              s.lines = 2, s.resonanceDb = 12, s.frequencyHz = 2500, s.delayTimeMs = 1, s.depthLeft = 100;
              s.inputGainDb = -30, s.dryWet = 20; }) },
        { "longest delay, fastest rate", with ([] (ChorusSettings& s) {
              s.delayTimeMs = 30, s.depthLeft = 100, s.rateHz = 10, s.feedback = 0.5; }) },
        { "dry only", with ([] (ChorusSettings& s) { s.dryWet = 0; }) },
    };
    for (const auto& c : cases)
        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (channels) + " channel(s)");
            EXPECT_LT (compareWithModel (c.settings, 48000.0, 100, true, channels), noiseTolerance);
            EXPECT_LT (compareWithModel (c.settings, 44100.0, 17, false, channels), sineTolerance);
        }
}

TEST (ChorusKernel, DryOnlyMixReturnsTheInputExactly)
{
    auto input = testSignal (true, 2, 5000, 48000.0);
    auto output = input;
    KernelHarness harness (48000.0, 2, with ([] (ChorusSettings& s) { s.dryWet = 0, s.inputGainDb = 12; }));
    harness.process (output, 512);
    EXPECT_EQ (output, input);
}

TEST (ChorusKernel, NarrowSettingsGiveMatchingChannels)
{
    // No width and equal depths: both channels see the same modulation. The
    // right channel's phase goes through one more float addition, so the two
    // agree to rounding rather than bit for bit.
    auto audio = testSignal (true, 2, 9000, 48000.0);
    audio[1] = audio[0];
    KernelHarness harness (48000.0, 2, with ([] (ChorusSettings& s) { s.stereoWidth = 0, s.depthRight = 90; }));
    harness.process (audio, 256);
    for (size_t i = 0; i < audio[0].size(); ++i)
        ASSERT_NEAR (audio[0][i], audio[1][i], 1e-4f) << i;
}

TEST (ChorusKernel, ZeroDepthIsAPlainDelayOfDelayTimePlusLatency)
{
    // 10 ms at 48 kHz is 480 samples, plus the line's 65-sample latency; one
    // line, full wet, so the output is tanh of the delayed impulse (the delay
    // in float lands a hair off the whole sample, hence the tolerance).
    std::vector<std::vector<float>> audio (2, std::vector<float> (2000, 0.0f));
    audio[0][10] = audio[1][10] = 0.5f;
    KernelHarness harness (48000.0, 2, with ([] (ChorusSettings& s) {
        s.lines = 1, s.delayTimeMs = 10, s.depthLeft = 0, s.dryWet = 100, s.frequencyHz = 20, s.resonanceDb = 0; }));
    harness.process (audio, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2000; ++i)
            EXPECT_NEAR (audio[size_t (ch)][size_t (i)], i == 10 + 480 + 65 ? std::tanh (0.5f) : 0.0f, 1e-4f) << i;
}

TEST (ChorusKernel, UnsmoothedParametersTakeEffectOnTheNextBlock)
{
    // DC through one unmodulated, flat-filtered path per line: every line
    // delivers tanh(0.5), and N lines sum to N^0.25 × tanh(0.5) at full wet.
    KernelHarness harness (48000.0, 2, with ([] (ChorusSettings& s) {
        s.delayTimeMs = 2, s.depthLeft = s.depthRight = 0, s.dryWet = 100, s.resonanceDb = 0, s.frequencyHz = 200; }));
    auto settled = [&harness]
    {
        std::vector<std::vector<float>> audio (2, std::vector<float> (4096, 0.5f));
        harness.process (audio, 256);
        return audio[0].back();
    };
    EXPECT_NEAR (settled(), std::pow (4.0f, 0.25f) * std::tanh (0.5f), 1e-4f);
    for (auto [value, lines] : { std::pair { 1.0f, 1 }, { 2.6f, 3 }, { 9.0f, 4 }, { -3.0f, 1 } })
    {
        harness.set (ChorusSlot::delayLineCount, value);
        EXPECT_NEAR (settled(), std::pow (float (lines), 0.25f) * std::tanh (0.5f), 1e-4f) << value;
    }

    // The high-pass takes DC away; anything from 0.5 up means it is on.
    harness.set (ChorusSlot::inputFilterType, 0.7);
    EXPECT_NEAR (settled(), 0.0f, 1e-3f);
    harness.set (ChorusSlot::inputFilterType, 0.0);
    EXPECT_NEAR (settled(), std::tanh (0.5f), 1e-4f);
}

TEST (ChorusKernel, EqualDepthsGivesBothChannelsTheLeftDepth)
{
    // Narrow stereo and a still right channel: the channels differ only
    // while the depths are not linked.
    for (bool equal : { true, false })
    {
        auto audio = testSignal (false, 2, 9600, 48000.0);
        audio[1] = audio[0];
        KernelHarness harness (48000.0, 2, with ([] (ChorusSettings& s) {
            s.stereoWidth = 0, s.depthLeft = 100, s.depthRight = 0, s.dryWet = 100, s.equalDepths = true; }));
        harness.set (ChorusSlot::equalDepths, equal ? 1.0 : 0.0);
        harness.process (audio, 256);
        double difference = 0.0;
        for (size_t i = 0; i < audio[0].size(); ++i)
            difference = std::max (difference, double (std::abs (audio[0][i] - audio[1][i])));
        if (equal)
            EXPECT_LT (difference, 1e-5);
        else
            EXPECT_GT (difference, 0.05);
    }
}

TEST (ChorusKernel, NonFiniteAndAbsurdInputEntersAsSilence)
{
    // The model hears zeros where the kernel is fed NaN, infinity and values
    // far beyond any signal (a broken plug-in upstream); with feedback the
    // poison would otherwise circulate for good, or for many seconds.
    const double rate = 48000.0;
    const auto settings = with ([] (ChorusSettings& s) { s.feedback = 0.9, s.dryWet = 70; });
    auto expected = testSignal (false, 2, 24000, rate);
    auto actual = expected;
    const std::pair<size_t, float> bad[] = { { 100, std::numeric_limits<float>::infinity() },
                                             { 5000, std::numeric_limits<float>::quiet_NaN() },
                                             { 5001, -std::numeric_limits<float>::infinity() },
                                             { 9000, 1.0e30f }, { 9001, -1.0e30f }, { 12000, 2.0e6f } };
    for (auto [position, value] : bad)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            expected[ch][position] = 0.0f;
            actual[ch][position] = ch == 0 ? value : 0.0f;
        }
    actual[1][7000] = std::numeric_limits<float>::quiet_NaN();
    expected[1][7000] = 0.0f;

    ScalarChorus model (rate, 2, settings);
    std::vector<float*> pointers { expected[0].data(), expected[1].data() };
    model.process (pointers.data(), 24000);
    KernelHarness harness (rate, 2, settings);
    harness.process (actual, 512);
    EXPECT_LT (maximumDifference (expected, actual), sineTolerance);
}

TEST (ChorusKernel, ANonFiniteSignalStateIsClearedByTheBlockThatSeesIt)
{
    // A sample rate of NaN slipped into the kernel makes the filter produce
    // NaN, which reaches the delay rings and the feedback. Once the rate is
    // sound again, the output must recover at once and sound like a kernel
    // that never saw the fault.
    const double rate = 48000.0;
    const auto settings = with ([] (ChorusSettings& s) { s.feedback = 0.9, s.dryWet = 100; });
    KernelHarness poisoned (rate, 2, settings), clean (rate, 2, settings);
    for (bool fault : { false, true })
    {
        auto audio = testSignal (false, 2, 512, rate);
        auto same = audio;
        poisoned.kernel.sampleRate = fault ? std::numeric_limits<double>::quiet_NaN() : rate;
        poisoned.process (audio, 512);
        clean.process (same, 512);
    }
    poisoned.kernel.sampleRate = rate;

    auto later = testSignal (true, 2, 48000, rate);
    auto reference = later;
    poisoned.process (later, 512);
    clean.process (reference, 512);
    for (const auto& channel : later)
        for (float sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
    // Half a second on, what is left of the history the two kernels do not
    // share has died away in the feedback (0.9 per 15 ms round trip).
    double worst = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 24000; i < later[ch].size(); ++i)
            worst = std::max (worst, double (std::abs (later[ch][i] - reference[ch][i])));
    EXPECT_LT (worst, 0.05) << "the poisoned kernel still sounds different";
    EXPECT_GT (harnessRms (later), 0.05);
}

TEST (ChorusKernel, ProcessesBeforeItIsPreparedAsAt44100HzStereo)
{
    // A host may call process first: the kernel is usable from its constructor.
    auto unprepared = testSignal (true, 2, 8192, 44100.0);
    auto prepared = unprepared;
    ChorusDSPKernel kernel;
    kernel.setBusCounts (1, 1);
    for (size_t ch = 0; ch < 2; ++ch)
        kernel.inputChannels[0][ch] = kernel.outputChannels[0][ch] = unprepared[ch].data();
    for (size_t start = 0; start < 8192; start += 512)
        kernel.process (512, start, 0);

    ChorusDSPKernel reference;
    reference.setBusCounts (1, 1);
    reference.channelCount = 2;
    reference.sampleRate = 44100.0;
    reference.prepare();
    for (size_t ch = 0; ch < 2; ++ch)
        reference.inputChannels[0][ch] = reference.outputChannels[0][ch] = prepared[ch].data();
    for (size_t start = 0; start < 8192; start += 512)
        reference.process (512, start, 0);
    EXPECT_EQ (maximumDifference (unprepared, prepared), 0.0);
    EXPECT_GT (harnessRms (unprepared), 0.05);
}

TEST (ChorusKernel, FeedbackTailDecaysAndStaysFinite)
{
    const double rate = 48000.0;
    std::vector<std::vector<float>> audio (2, std::vector<float> (size_t (rate * 20), 0.0f));
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> burst (-1.0f, 1.0f);
    for (size_t i = 0; i < 4800; ++i)
        audio[0][i] = audio[1][i] = burst (random);

    KernelHarness harness (rate, 2, with ([] (ChorusSettings& s) { s.feedback = 0.98, s.dryWet = 100; }));
    harness.process (audio, 512);

    auto peak = [&] (double from, double to)
    {
        float p = 0.0f;
        for (size_t i = size_t (from * rate); i < size_t (to * rate); ++i)
            for (auto& channel : audio)
            {
                EXPECT_TRUE (std::isfinite (channel[i]));
                p = std::max (p, std::abs (channel[i]));
            }
        return p;
    };
    const float early = peak (0.1, 1.0), late = peak (18.0, 20.0);
    EXPECT_GT (early, 0.1f);
    EXPECT_LT (late, early * 0.01f);
    // Each line's contribution stays within tanh's ±1; four of them sum to at
    // most 4 / 4^0.75 at full wet.
    EXPECT_LE (early, 4.0f / std::pow (4.0f, 0.75f));
}

TEST (ChorusKernel, FilterFrequencyStaysBelowNyquist)
{
    // Above 2 / 2.1 of Nyquist the filter would fold over; it is clamped.
    for (double rate : { 32000.0, 44100.0 })
    {
        auto audio = testSignal (true, 2, 4096, rate);
        auto reference = audio;
        KernelHarness harness (rate, 2, with ([] (ChorusSettings& s) { s.frequencyHz = 20000, s.highPass = true; }));
        harness.process (audio, 4096);
        ScalarChorus model (rate, 2, with ([] (ChorusSettings& s) { s.frequencyHz = 20000, s.highPass = true; }));
        std::vector<float*> pointers { reference[0].data(), reference[1].data() };
        model.process (pointers.data(), 4096);
        EXPECT_LT (maximumDifference (audio, reference), noiseTolerance) << rate;
    }
}

// The kernel keeps what it derives from held modulation settings from block
// to block; a change of any of them takes effect at once. Once the lines hold
// only audio written after the change (the longest delay is under 40 ms), the
// output is the model's for the new settings from the start, as the LFO's
// phase does not depend on them.
TEST (ChorusKernel, ModulationSettingsChangedAfterAHeldStretchTakeEffect)
{
    struct Change
    {
        const char* name;
        int slot;
        double value;
        void (*apply) (ChorusSettings&);
    };
    const Change changes[] {
        { "delay", ChorusSlot::delayTime, 8.0, [] (ChorusSettings& s) { s.delayTimeMs = 8.0; } },
        { "depth left", ChorusSlot::modulationDepthLeft, 90.0, [] (ChorusSettings& s) { s.depthLeft = 90.0; } },
        { "depth right", ChorusSlot::modulationDepthRight, 5.0, [] (ChorusSettings& s) { s.depthRight = 5.0; } },
        { "lines offset", ChorusSlot::delayLinesOffset, 0.35, [] (ChorusSettings& s) { s.linesOffset = 0.35; } },
        { "lines", ChorusSlot::delayLineCount, 2.0, [] (ChorusSettings& s) { s.lines = 2; } },
    };
    constexpr double rate = 48000.0;
    constexpr int length = 14400, change = 4800, settled = change + 2400, block = 32;
    const ChorusSettings before = with ([] (ChorusSettings& s) { s.equalDepths = false, s.depthLeft = 40, s.depthRight = 70; });

    for (const Change& c : changes)
    {
        SCOPED_TRACE (c.name);
        ChorusSettings after = before;
        c.apply (after);

        auto expected = testSignal (false, 2, length, rate);
        auto actual = expected;
        ScalarChorus model (rate, 2, after);
        float* pointers[] { expected[0].data(), expected[1].data() };
        model.process (pointers, length);

        KernelHarness harness (rate, 2, before);
        for (size_t ch = 0; ch < 2; ++ch)
            harness.kernel.inputChannels[0][ch] = harness.kernel.outputChannels[0][ch] = actual[ch].data();
        for (int start = 0; start < length; start += block)
        {
            if (start == change)
                harness.set (c.slot, c.value);
            harness.kernel.process (size_t (std::min (block, length - start)), size_t (start), 0);
        }

        double worst = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = settled; i < length; ++i)
                worst = std::max (worst, std::abs (double (actual[ch][size_t (i)]) - expected[ch][size_t (i)]));
        EXPECT_LT (worst, sineTolerance);
    }
}

namespace
{
// What the model makes of `audio` from a song position on: its oscillator
// where a rate held since the song's start puts it.
std::vector<std::vector<float>> modelAtSongPosition (std::vector<std::vector<float>> audio, const ChorusSettings& s,
                                                     double rate, double songPosition)
{
    ScalarChorus model (rate, int (audio.size()), s);
    model.startAtPhase (songPosition / rate * s.rateHz);
    std::vector<float*> pointers;
    for (auto& channel : audio)
        pointers.push_back (channel.data());
    model.process (pointers.data(), int (audio[0].size()));
    return audio;
}

double differenceFrom (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b, size_t from)
{
    double worst = 0.0;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
            worst = std::max (worst, std::abs (double (a[ch][i]) - double (b[ch][i])));
    return worst;
}
} // namespace

// Playback from any song position (hours in, too) gives the modulation a
// rate held since the song's start would: the model run from the song's
// start, or started at that phase, agrees once the lines hold only what
// playback fed them.
TEST (ChorusKernel, ThePlayingSongPositionSetsTheModulation)
{
    const double rate = 48000.0;
    // A rate the parameter holds exactly (a float), as the model's double does.
    const auto settings = with ([] (ChorusSettings& s) { s.rateHz = 0.625, s.depthLeft = 80, s.depthRight = 60; });
    const size_t settle = size_t (rate * 0.1);

    // From the song's start, with nothing played before the position.
    const int before = int (rate * 3.3), length = int (rate * 0.5);
    auto song = testSignal (false, 2, before + length, rate);
    for (auto& channel : song)
        std::fill (channel.begin(), channel.begin() + before, 0.0f);
    {
        ScalarChorus model (rate, 2, settings);
        std::vector<float*> pointers { song[0].data(), song[1].data() };
        auto input = song;
        model.process (pointers.data(), before + length);
        std::vector<std::vector<float>> expected, actual;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            expected.emplace_back (song[ch].begin() + before, song[ch].end());
            actual.emplace_back (input[ch].begin() + before, input[ch].end());
        }
        KernelHarness harness (rate, 2, settings);
        harness.process (actual, 256, before);
        EXPECT_LT (differenceFrom (expected, actual, settle), sineTolerance);
    }

    // Hours into the song.
    for (double hours : { 1.0, 7.5 })
    {
        SCOPED_TRACE (hours);
        const double position = std::round (hours * 3600.0 * rate) + 17.0;
        auto actual = testSignal (false, 2, length, rate);
        const auto expected = modelAtSongPosition (actual, settings, rate, position);
        KernelHarness harness (rate, 2, settings);
        harness.process (actual, 333, position);
        EXPECT_LT (differenceFrom (expected, actual, settle), sineTolerance);
    }
}

// Play from one position, jump to another, stop (the modulation runs free),
// play again: each stretch of playback sounds as the song position makes
// it, whatever came before.
TEST (ChorusKernel, JumpsStopsAndRestartsGiveTheSongPositionsSound)
{
    const double rate = 48000.0;
    const auto settings = with ([] (ChorusSettings& s) { s.rateHz = 2.125, s.depthLeft = 90, s.depthRight = 90; });
    const size_t settle = size_t (rate * 0.1);
    const int length = int (rate * 0.4);
    KernelHarness harness (rate, 2, settings);
    struct Stretch
    {
        double position; // negative: stopped
        int block;
    };
    for (const auto& stretch : { Stretch { 96000.0, 512 }, Stretch { 3.0e6, 64 }, Stretch { -1.0, 100 },
                                 Stretch { 96000.0, 7 }, Stretch { 12345.0, 480 } })
    {
        SCOPED_TRACE (stretch.position);
        auto actual = testSignal (false, 2, length, rate);
        harness.process (actual, stretch.block, stretch.position);
        if (stretch.position < 0.0)
            continue;
        EXPECT_LT (differenceFrom (modelAtSongPosition (testSignal (false, 2, length, rate), settings, rate, stretch.position),
                                   actual, settle),
                   sineTolerance);
    }
}

// How the host cuts its blocks changes nothing: free running or following
// the song, blocks of 1, 7, 64 and 512 samples agree over ten seconds.
TEST (ChorusKernel, TheOutputDoesNotDependOnTheHostsBlockLength)
{
    const double rate = 48000.0;
    const int length = int (rate * 10.0);
    const auto settings = with ([] (ChorusSettings& s) { s.rateHz = 3.3, s.depthLeft = 100, s.depthRight = 70; });
    for (double position : { -1.0, 480000.0 })
    {
        SCOPED_TRACE (position);
        auto reference = testSignal (false, 2, length, rate);
        KernelHarness (rate, 2, settings).process (reference, 512, position);
        for (int block : { 1, 7, 64 })
        {
            auto actual = testSignal (false, 2, length, rate);
            KernelHarness (rate, 2, settings).process (actual, block, position);
            EXPECT_LT (maximumDifference (reference, actual), 1e-5) << block;
        }
    }
}

namespace
{
// The song as a host with a tempo reports it to the kernel: playing from a
// position in quarter notes, or stopped (no position at all).
struct SongStretch
{
    double tempo;
    double startBeat; // NaN: stopped
    int block;
    int length;
};

// One host block of `audio` from sample `start` on, in place, with the
// transport the kernel's fields hold.
void hostBlock (ChorusDSPKernel& kernel, std::vector<std::vector<float>>& audio, int start, int block)
{
    for (size_t ch = 0; ch < audio.size(); ++ch)
        kernel.inputChannels[0][ch] = kernel.outputChannels[0][ch] = audio[ch].data() + start;
    kernel.process (size_t (std::min (block, int (audio[0].size()) - start)), 0, 0);
}

// Runs `audio` through the kernel in host blocks, as the processor does for
// a host whose transport is as `stretch` says: each block reports the
// position of its first sample, which follows from the tempo.
void playSong (KernelHarness& harness, std::vector<std::vector<float>>& audio, const SongStretch& stretch)
{
    auto& kernel = harness.kernel;
    for (int start = 0; start < int (audio[0].size()); start += stretch.block)
    {
        kernel.tempo = stretch.tempo;
        kernel.isPlaying = kernel.beatKnown = ! std::isnan (stretch.startBeat);
        kernel.ppqPosition = stretch.startBeat + start * stretch.tempo / 60.0 / kernel.sampleRate;
        hostBlock (kernel, audio, start, stretch.block);
    }
}

// The step of ModulationNote named `name`, found by the name hosts show.
int noteStep (const char* name)
{
    ChorusParameterList list;
    const auto& names = list.findById ("ModulationNote")->choiceNames;
    const auto found = std::find (names.begin(), names.end(), std::string (name));
    EXPECT_NE (found, names.end()) << name;
    return int (found - names.begin());
}

// The synced modulation as its own model: a sine whose cycle lasts
// `cycleBeats` quarter notes of the song, at phase 0 on the song's first beat.
struct SyncedModel
{
    double cycleBeats;
    double rateAt (double tempo) const { return tempo / 60.0 / cycleBeats; }
    double phaseAt (double beat) const { return beat / cycleBeats - std::floor (beat / cycleBeats); }
};

void syncTo (KernelHarness& harness, const char* note)
{
    harness.set (ChorusSlot::modulationSync, 1.0);
    harness.set (ChorusSlot::modulationNote, noteStep (note));
}

std::vector<std::vector<float>> modelOfSong (std::vector<std::vector<float>> audio, ChorusSettings s, double rate,
                                             const SyncedModel& synced, double tempo, double startBeat)
{
    s.rateHz = synced.rateAt (tempo);
    ScalarChorus model (rate, int (audio.size()), s);
    model.startAtPhase (synced.phaseAt (startBeat));
    std::vector<float*> pointers;
    for (auto& channel : audio)
        pointers.push_back (channel.data());
    model.process (pointers.data(), int (audio[0].size()));
    return audio;
}

const ChorusSettings syncedSettings = with ([] (ChorusSettings& s) { s.depthLeft = 85, s.depthRight = 65; });
} // namespace

// With the sync on, the sweep lasts the note length at the song's tempo and
// stands where the song position puts it, a million beats into the song too.
TEST (ChorusKernel, TheSyncedModulationStandsWhereTheSongPositionPutsIt)
{
    const double rate = 48000.0;
    const int length = int (rate * 0.4);
    struct Case
    {
        const char* note;
        double cycleBeats; // written out here, not taken from the parameter table
        double tempo, startBeat;
        int block;
    };
    const Case cases[] = {
        { "1/4", 1.0, 120.0, 0.0, 256 },          { "1/8 D", 0.75, 93.7, 17.3, 333 },
        { "1/2 T", 4.0 / 3.0, 140.0, 1.0e6 + 0.37, 64 }, { "8 bars", 32.0, 60.0, 1.0e6, 512 },
        { "1/16 T", 1.0 / 6.0, 174.0, 123456.789, 100 }, { "1 bar", 4.0, 128.0, 2.0e6 + 3.5, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        KernelHarness harness (rate, 2, syncedSettings);
        syncTo (harness, c.note);
        auto actual = testSignal (false, 2, length, rate);
        const auto expected = modelOfSong (actual, syncedSettings, rate, { c.cycleBeats }, c.tempo, c.startBeat);
        playSong (harness, actual, { c.tempo, c.startBeat, c.block, length });
        EXPECT_LT (maximumDifference (expected, actual), sineTolerance);
    }
}

// The host changes the tempo between two blocks: the sweep goes on from the
// song position at the new tempo, as the song's own beats do.
TEST (ChorusKernel, ATempoChangeBetweenBlocksKeepsTheSweepOnTheBeat)
{
    const double rate = 48000.0;
    const SyncedModel synced { 0.5 }; // 1/8
    const int first = 12000, second = 14400, block = 480;
    const double startBeat = 7.25, tempo = 120.0, newTempo = 151.0;

    auto actual = testSignal (false, 2, first + second, rate);
    auto expected = actual;
    {
        auto s = syncedSettings;
        s.rateHz = synced.rateAt (tempo);
        ScalarChorus model (rate, 2, s);
        model.startAtPhase (synced.phaseAt (startBeat));
        std::vector<float*> pointers { expected[0].data(), expected[1].data() };
        model.process (pointers.data(), first);
        model.setRateHz (synced.rateAt (newTempo));
        pointers = { expected[0].data() + first, expected[1].data() + first };
        model.process (pointers.data(), second);
    }

    KernelHarness harness (rate, 2, syncedSettings);
        syncTo (harness, "1/8");
    auto& kernel = harness.kernel;
    kernel.isPlaying = kernel.beatKnown = true;
    double beat = startBeat;
    for (int start = 0; start < first + second; start += block)
    {
        kernel.tempo = start < first ? tempo : newTempo;
        kernel.ppqPosition = beat;
        hostBlock (kernel, actual, start, block);
        beat += block * kernel.tempo / 60.0 / rate;
    }
    EXPECT_LT (maximumDifference (expected, actual), sineTolerance);
}

// Jumps, a stop (the sweep runs free at the last tempo) and restarts: each
// stretch of playback sounds as its song position makes it.
TEST (ChorusKernel, SyncedJumpsStopsAndRestartsGiveTheSongPositionsSound)
{
    const double rate = 48000.0;
    const SyncedModel synced { 1.5 }; // 1/4 D
    const int length = int (rate * 0.4);
    const size_t settle = size_t (rate * 0.1);
    const double stopped = std::numeric_limits<double>::quiet_NaN();
    KernelHarness harness (rate, 2, syncedSettings);
        syncTo (harness, "1/4 D");
    for (const auto& stretch : { SongStretch { 100.0, 16.0, 512, length }, SongStretch { 100.0, 1.0e6 + 0.5, 64, length },
                                 SongStretch { 100.0, stopped, 100, length }, SongStretch { 100.0, 16.0, 7, length },
                                 SongStretch { 133.0, 3.25, 480, length } })
    {
        SCOPED_TRACE (stretch.startBeat);
        auto actual = testSignal (false, 2, length, rate);
        playSong (harness, actual, stretch);
        if (std::isnan (stretch.startBeat))
            continue;
        const auto expected = modelOfSong (testSignal (false, 2, length, rate), syncedSettings, rate, synced,
                                           stretch.tempo, stretch.startBeat);
        EXPECT_LT (differenceFrom (expected, actual, settle), sineTolerance);
    }
}

// Without a song position (a stopped transport, the renderer) the synced
// sweep runs free at the note length of the last tempo a host reported, 120
// BPM before any: from phase 0 in a fresh kernel, and on from where playback
// left it.
TEST (ChorusKernel, WithoutASongPositionTheSyncedSweepRunsFreeAtTheLastTempo)
{
    const double rate = 48000.0;
    const SyncedModel synced { 2.0 }; // 1/2
    const int length = int (rate * 0.5);
    const double stopped = std::numeric_limits<double>::quiet_NaN();
    {
        KernelHarness harness (rate, 2, syncedSettings);
        syncTo (harness, "1/2");
        auto actual = testSignal (false, 2, length, rate);
        const auto expected = modelOfSong (actual, syncedSettings, rate, synced, 120.0, 0.0);
        harness.process (actual, 256); // no transport at all
        EXPECT_LT (maximumDifference (expected, actual), sineTolerance);
    }
    {
        // Played at 90 BPM up to beat 10 + 1.5, then stopped: a stopped host
        // that reports some other tempo changes nothing it does not report.
        KernelHarness harness (rate, 2, syncedSettings);
        syncTo (harness, "1/2");
        const int played = int (1.5 * 60.0 / 90.0 * rate);
        auto before = testSignal (false, 2, played, rate);
        playSong (harness, before, { 90.0, 10.0, 250, played });
        auto actual = testSignal (false, 2, length, rate);
        auto expected = actual;
        {
            auto s = syncedSettings;
            s.rateHz = synced.rateAt (90.0);
            ScalarChorus model (rate, 2, s);
            model.startAtPhase (synced.phaseAt (10.0));
            // The model hears what the kernel heard before the stop.
            auto heard = testSignal (false, 2, played, rate);
            std::vector<float*> pointers { heard[0].data(), heard[1].data() };
            model.process (pointers.data(), played);
            pointers = { expected[0].data(), expected[1].data() };
            model.process (pointers.data(), length);
        }
        playSong (harness, actual, { 90.0, stopped, 128, length });
        EXPECT_LT (maximumDifference (expected, actual), sineTolerance);
    }
}

// Switching the sync on or off, or choosing another note length, while the
// song plays: the sweep goes on from where it is (no jump in the delay, so
// no click), and with the sync on it has caught up with the song position
// a tenth of a second later.
TEST (ChorusKernel, SwitchingTheSyncOrTheNoteWhilePlayingNeitherJumpsNorLosesTheBeat)
{
    const double rate = 48000.0;
    const double tempo = 110.0, startBeat = 33.3;
    const int before = 24000, after = 24000, block = 240;
    struct Case
    {
        const char* what;
        bool syncBefore, syncAfter;
        const char *noteBefore, *noteAfter;
        double cycleAfter;
    };
    const Case cases[] = {
        { "sync switched on", false, true, "1/4", "1/4", 1.0 },
        { "note changed", true, true, "1/4", "1/8 D", 0.75 },
        { "note changed to a longer one", true, true, "1/16", "2 bars", 8.0 },
        { "sync switched off", true, false, "1/4", "1/4", 0.0 },
    };
    // A low tone: a jump of the delay by even a millisecond moves it by far
    // more than a sample's step of its smooth course.
    const auto lowTone = [rate] (int length)
    {
        std::vector<std::vector<float>> audio (2, std::vector<float> (size_t (length)));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                audio[size_t (ch)][size_t (i)] = float (0.5 * std::sin (2.0 * M_PI * 40.0 * i / rate + ch));
        return audio;
    };
    // The largest step from one sample to the next, into samples from … to - 1.
    const auto largestStep = [] (const std::vector<std::vector<float>>& audio, int from, int to)
    {
        double worst = 0.0;
        for (const auto& channel : audio)
            for (int i = from; i < to; ++i)
                worst = std::max (worst, std::abs (double (channel[size_t (i)]) - double (channel[size_t (i - 1)])));
        return worst;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = syncedSettings;
        s.depthLeft = s.depthRight = 100.0, s.delayTimeMs = 25.0, s.rateHz = 0.37;
        KernelHarness harness (rate, 2, s);
        harness.set (ChorusSlot::modulationSync, c.syncBefore ? 1.0 : 0.0);
        harness.set (ChorusSlot::modulationNote, noteStep (c.noteBefore));
        auto audio = lowTone (before + after);
        auto& kernel = harness.kernel;
        kernel.isPlaying = kernel.beatKnown = true;
        kernel.tempo = tempo;
        for (int start = 0; start < before + after; start += block)
        {
            if (start == before)
            {
                harness.set (ChorusSlot::modulationSync, c.syncAfter ? 1.0 : 0.0);
                harness.set (ChorusSlot::modulationNote, noteStep (c.noteAfter));
            }
            kernel.ppqPosition = startBeat + start * tempo / 60.0 / rate;
            hostBlock (kernel, audio, start, block);
        }
        // The sweep speeds up or slows down, within what the Rate knob does;
        // a jump would step many times further.
        const double steady = largestStep (audio, 4800, before);
        EXPECT_LT (largestStep (audio, before, before + after), 1.5 * steady);
        if (! c.syncAfter)
            continue;
        // Locked again from 0.1 s after the switch on (without feedback the
        // lines hold only the input, so the model may sweep at the new note
        // length all along): the sound of the song position.
        const auto expected = modelOfSong (lowTone (before + after), s, rate, { c.cycleAfter }, tempo, startBeat);
        EXPECT_LT (differenceFrom (expected, audio, size_t (before + int (rate * ChorusDSPKernel::catchUpSeconds))),
                   sineTolerance);
    }
}
