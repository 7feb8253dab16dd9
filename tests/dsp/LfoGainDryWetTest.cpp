// LFO, gain and dry/wet, checked against plain scalar formulas.

#include "dsp/DryWet.h"
#include "dsp/Gain.h"
#include "dsp/Lfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// A waveform value outside LfoWaveform: the block path then outputs the raw phase ramp.
constexpr int rawRamp = 99;

// Lfo::waveform takes plain ints (rawRamp too), so the enum is cast both to assign it and to print
// it in failure messages.
int shape (LfoWaveform w)
{
    return static_cast<int> (w);
}

// Wraps any value into [0, 1), rounding down for negatives, so frac(-0.3) is 0.7 rather than -0.3.
double frac (double x)
{
    return x - std::floor (x);
}

// The block-path shapes as functions of the phase φ in cycles.
double shapeOf (LfoWaveform w, double phi)
{
    // Reference shapes: sine is -cos, so it starts at -1. Triangle climbs from -1 to +1 at φ = 0.5
    // (φ = 0.25 gives 0). Square stays +1 up to and including φ = 0.5. The default case returns φ
    // itself, matching the raw ramp that rawRamp selects.
    switch (w)
    {
        case LfoWaveform::Sine: return -std::cos (2.0 * pi * phi);
        case LfoWaveform::Triangle: return 4.0 * std::min (phi, 1.0 - phi) - 1.0;
        case LfoWaveform::SawUp: return 2.0 * phi - 1.0;
        case LfoWaveform::SawDown: return 1.0 - 2.0 * phi;
        case LfoWaveform::Square: return phi <= 0.5 ? 1.0 : -1.0;
        default: return phi;
    }
}

// The 12345 fill makes any sample that process leaves unwritten fail the range comparisons. The
// block is returned by value so whole blocks can be compared with EXPECT_EQ.
std::vector<float> run (Lfo& lfo, size_t count, size_t index, const LfoInputs& inputs)
{
    std::vector<float> out (count, 12345.0f);
    lfo.process (out.data(), count, index, inputs);
    return out;
}

// Unset inputs stay null; the host-locked tests below pass a null rate as well.
LfoInputs withRate (const float* rate, const float* phaseOffset = nullptr, const float* depth = nullptr)
{
    LfoInputs inputs;
    inputs.rateHz = rate;
    inputs.phaseOffset = phaseOffset;
    inputs.depthPercent = depth;
    return inputs;
}

// Counts neighbouring samples that differ, so {1, 1, 2, 2, 3} gives 2. Exact comparison suits held
// values, which are copied rather than recomputed.
int changes (const std::vector<float>& v)
{
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i)
        n += v[i] != v[i - 1] ? 1 : 0;
    return n;
}

// 64 Hz at 4096 Hz: 1/64 cycle per sample, exact in binary.
constexpr double exactRate = 64.0;
// With this pair, sample n sits at phase n/64. So φ = 0.5 falls exactly on sample 32, and every
// expected phase is exact in both float and double.
constexpr double exactSampleRate = 4096.0;
} // namespace

TEST (Lfo, BlockShapesAfterResetFollowThePhase)
{
    const float rate = static_cast<float> (exactRate);
    // SampleAndHold is left out because its values are random; it has its own tests below.
    for (LfoWaveform w : { LfoWaveform::Sine, LfoWaveform::Triangle, LfoWaveform::SawUp, LfoWaveform::SawDown, LfoWaveform::Square })
    {
        // A fresh Lfo per waveform, so each one starts from phase zero. The 200 samples span three
        // wraps, at 64, 128 and 192.
        Lfo lfo;
        lfo.prepare (1, exactSampleRate);
        lfo.waveform = shape (w);
        const auto out = run (lfo, 200, 0, withRate (&rate));
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_NEAR (out[n], shapeOf (w, frac (n * exactRate / exactSampleRate)), 2e-6) << "waveform " << shape (w) << " n " << n;
    }
}

// advance moves the phase exactly as output index 0 does, block after block.
TEST (Lfo, AdvanceMovesThePhaseAsOutputZeroDoes)
{
    const float rate = 3.7f;
    Lfo shaping, advancing;
    // Both are prepared identically so that only process versus advance differs between them.
    for (Lfo* lfo : { &shaping, &advancing })
        lfo->prepare (2, 44100.0);
    std::vector<float> out (500);
    // Block lengths vary, down to a single sample, and the 500-sample buffer fits the largest of
    // them.
    for (size_t count : { 500u, 1u, 64u, 333u })
    {
        shaping.process (out.data(), count, 0, withRate (&rate));
        advancing.advance (count, withRate (&rate));
        // Exact equality: advance must leave the same phase, bit for bit, as a process call on
        // index 0.
        EXPECT_EQ (advancing.phase, shaping.phase) << count;
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (advancing.rampBuffer[i], shaping.rampBuffer[i]) << count << " " << i;
    }
    // Without this check, two phases both stuck at zero would pass the equality checks above.
    EXPECT_GT (shaping.phase, 0.0f);
}

TEST (Lfo, SineAndTriangleStartAtMinusOneAndSquareIsPlusOneAtHalfCycle)
{
    const float rate = static_cast<float> (exactRate);
    Lfo lfo;
    lfo.prepare (1, exactSampleRate);
    for (LfoWaveform w : { LfoWaveform::Sine, LfoWaveform::Triangle })
    {
        lfo.waveform = shape (w);
        // Reset before each waveform, so the single output is the value at φ = 0. That is -1 for
        // both -cos and the triangle.
        lfo.reset();
        EXPECT_NEAR (run (lfo, 1, 0, withRate (&rate))[0], -1.0f, 1e-6);
    }
    lfo.waveform = shape (LfoWaveform::Square);
    lfo.reset();
    const auto out = run (lfo, 64, 0, withRate (&rate));
    // 32/64 is exactly 0.5, where the <= comparison of the square still gives +1.
    EXPECT_EQ (out[32], 1.0f); // φ = 0.5 exactly
    EXPECT_EQ (out[33], -1.0f);
    EXPECT_EQ (out[0], 1.0f);
}

TEST (Lfo, ConsecutiveCallsGiveAContinuousRamp)
{
    const float rate = 3.7f;
    const double sr = 44100.0;
    Lfo lfo;
    lfo.prepare (2, sr);
    // With the raw ramp the output is the phase itself, so the assertions read the phase directly.
    lfo.waveform = rawRamp;
    const auto first = run (lfo, 1000, 0, withRate (&rate));
    const auto phaseAfterFirst = static_cast<float> (lfo.phase);
    const auto second = run (lfo, 777, 0, withRate (&rate));
    // Exact equality: the first sample of a block is the stored phase, cast to float.
    EXPECT_EQ (second[0], phaseAfterFirst);
    for (size_t n = 0; n < first.size(); ++n)
        ASSERT_NEAR (first[n], frac (n * 3.7 / sr), 1e-5);
    for (size_t n = 0; n < second.size(); ++n)
        ASSERT_NEAR (second[n], frac ((n + 1000) * 3.7 / sr), 1e-5);
}

// Ten minutes at 48 kHz in host blocks of any length: the phase at every
// block's start, and the ramp through the last block, are where an exact
// count of samples puts them.
TEST (Lfo, NeitherLongRunsNorBlockLengthsMoveThePhase)
{
    const double sr = 48000.0;
    const float rate = 0.37f;
    // 600 seconds at 48 kHz is 28,800,000 samples.
    const size_t total = size_t (sr * 600.0);
    for (size_t block : { size_t (1), size_t (7), size_t (64), size_t (512) })
    {
        SCOPED_TRACE (block);
        Lfo lfo;
        lfo.prepare (1, sr);
        lfo.waveform = rawRamp;
        LfoInputs inputs;
        inputs.rateHz = &rate;
        size_t done = 0;
        double worst = 0.0;
        // Stops when a whole block no longer fits. For blocks of 7 that is after 4,114,285 blocks
        // (28,799,995 samples), leaving 5 samples unrun.
        for (; done + block <= total; done += block)
        {
            // The expected phase comes from the total sample count in double, not from a running
            // sum, so the reference itself cannot drift.
            const double exact = frac (double (done) * double (rate) / sr);
            const double distance = std::abs (lfo.phase - exact);
            // Distance is taken around the circle, so a phase of 0.9999999 against 0 counts as
            // 1e-7, not nearly 1.
            worst = std::max (worst, std::min (distance, 1.0 - distance));
            lfo.advance (block, inputs);
        }
        EXPECT_LT (worst, 1e-9);
        // done has already moved past the last block run, so one block is subtracted to get that
        // block's starting phase.
        const double last = frac (double (done - block) * double (rate) / sr);
        for (size_t i = 0; i < block; ++i)
        {
            const double distance = std::abs (double (lfo.rampBuffer[i]) - frac (last + double (i) * double (rate) / sr));
            // rampBuffer holds floats, hence the looser 2e-6 here against 1e-9 for the double
            // phase above.
            ASSERT_LT (std::min (distance, 1.0 - distance), 2e-6) << i;
        }
    }
}

TEST (Lfo, RateIsClampedTo80HzAndTo0_01Hz)
{
    // 80 Hz at 5120 Hz is 1/64 cycle per sample.
    const float fast = 200.0f, limit = 80.0f;
    Lfo a, b;
    a.prepare (1, 5120.0);
    b.prepare (1, 5120.0);
    a.waveform = b.waveform = rawRamp;
    const auto clamped = run (a, 300, 0, withRate (&fast));
    const auto reference = run (b, 300, 0, withRate (&limit));
    // 200 Hz must give exactly the samples of 80 Hz, the whole vectors compared bit for bit.
    EXPECT_EQ (clamped, reference);
    for (size_t n = 0; n < clamped.size(); ++n)
        ASSERT_NEAR (clamped[n], frac (n / 64.0), 1e-6);

    // Both a zero and a negative rate are expected to run at 0.01 Hz. At 100 Hz that is 1e-4 cycle
    // per sample, so sample 999 reaches only 0.0999 and needs no wrap.
    for (float slow : { 0.0f, -5.0f })
    {
        Lfo lfo;
        lfo.prepare (1, 100.0);
        lfo.waveform = rawRamp;
        const auto out = run (lfo, 1000, 0, withRate (&slow));
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_NEAR (out[n], n * 0.01 / 100.0, 1e-6) << "rate " << slow;
    }
}

TEST (Lfo, PhaseOffsetsShiftIndexOneForPositiveAndIndexZeroForNegativeOffsets)
{
    const float rate = static_cast<float> (exactRate);
    const size_t count = 150;
    for (double sign : { 1.0, -1.0 })
    {
        std::vector<float> offset (count);
        for (size_t n = 0; n < count; ++n)
            offset[n] = static_cast<float> (sign * (0.3 + 0.001 * n));

        Lfo lfo;
        lfo.prepare (2, exactSampleRate);
        lfo.waveform = rawRamp;
        // Index 0 runs first and moves the phase; index 1 then reads the same block's ramp.
        const auto index0 = run (lfo, count, 0, withRate (&rate, offset.data()));
        const auto index1 = run (lfo, count, 1, withRate (&rate, offset.data()));
        const bool shiftIndex0 = sign < 0.0;
        for (size_t n = 0; n < count; ++n)
        {
            const double phi = frac (n * exactRate / exactSampleRate);
            // Adding 1.0 keeps negative sums positive before wrapping. For example, φ = 0 with
            // offset -0.3 gives frac(0.7) = 0.7.
            const double shifted = frac (phi + static_cast<double> (offset[n]) + 1.0);
            ASSERT_NEAR (index0[n], shiftIndex0 ? shifted : phi, 1e-6) << "g sign " << sign << " n " << n;
            ASSERT_NEAR (index1[n], shiftIndex0 ? phi : shifted, 1e-6) << "g sign " << sign << " n " << n;
        }
    }
}

TEST (Lfo, AZeroFirstOffsetShiftsTheOtherIndicesByTheirPerSampleOffsets)
{
    // g = 0 counts as g ≥ 0: index 1 takes the per-sample offsets, index 0 none.
    const float rate = static_cast<float> (exactRate);
    const size_t count = 100;
    std::vector<float> offset (count);
    for (size_t n = 0; n < count; ++n)
        offset[n] = static_cast<float> (0.002 * n);

    Lfo lfo;
    lfo.prepare (2, exactSampleRate);
    lfo.waveform = rawRamp;
    const auto index0 = run (lfo, count, 0, withRate (&rate, offset.data()));
    const auto index1 = run (lfo, count, 1, withRate (&rate, offset.data()));
    for (size_t n = 0; n < count; ++n)
    {
        const double phi = frac (n * exactRate / exactSampleRate);
        ASSERT_NEAR (index0[n], phi, 1e-6) << n;
        ASSERT_NEAR (index1[n], frac (phi + static_cast<double> (offset[n]) + 1.0), 1e-6) << n;
    }
}

TEST (Lfo, OtherIndicesReuseTheRampOfIndexZero)
{
    const float rate = static_cast<float> (exactRate), otherRate = 1.0f;
    Lfo lfo;
    lfo.prepare (4, exactSampleRate);
    lfo.waveform = shape (LfoWaveform::Sine);
    const auto index0 = run (lfo, 50, 0, withRate (&rate));
    EXPECT_EQ (run (lfo, 50, 1, withRate (&rate)), index0);
    // Index 3 gets a 1 Hz rate yet matches index 0 exactly, so indices above 0 are expected not to
    // recompute the ramp from their own rate.
    EXPECT_EQ (run (lfo, 50, 3, withRate (&otherRate)), index0);

    // Only index 0 advanced the phase: the next block goes on from sample 50.
    lfo.waveform = rawRamp;
    // Exact equality, since 50/64 is exactly representable in float.
    EXPECT_EQ (run (lfo, 1, 0, withRate (&rate))[0], 50.0f / 64.0f);
}

TEST (Lfo, DepthIsSquaredUnlessSwitchedOff)
{
    const float rate = static_cast<float> (exactRate);
    const size_t count = 100;
    std::vector<float> depth (count);
    for (size_t n = 0; n < count; ++n)
        depth[n] = static_cast<float> (n);

    for (bool squared : { true, false })
    {
        Lfo lfo;
        lfo.prepare (1, exactSampleRate);
        lfo.waveform = shape (LfoWaveform::SawUp);
        lfo.squareDepth = squared;
        const auto out = run (lfo, count, 0, withRate (&rate, nullptr, depth.data()));
        for (size_t n = 0; n < count; ++n)
        {
            // Squaring changes the scale: at n = 50 the factor is 0.25 when squared and 0.5 when
            // not.
            const double factor = squared ? std::pow (n * 0.01, 2.0) : n * 0.01;
            ASSERT_NEAR (out[n], shapeOf (LfoWaveform::SawUp, frac (n / 64.0)) * factor, 1e-6) << n;
        }
    }
}

TEST (Lfo, HostLockedSineStartsAtZeroAndStepsWithTheTempo)
{
    const double sr = 1000.0;
    for (double tempo : { 120.0, 90.0 })
    {
        for (double beat : { 0.0, 10.5 })
        {
            Lfo lfo;
            lfo.prepare (2, sr);
            // rateMode 1 with syncToHost takes the speed from tempoBpm and hostBeatPosition
            // instead of a rate input.
            lfo.rateMode = 1;
            lfo.syncToHost = true;
            lfo.tempoBpm = static_cast<float> (tempo);
            lfo.hostBeatPosition = beat;
            const float g = 0.25f;
            const auto index0 = run (lfo, 3000, 0, withRate (nullptr, &g));
            const auto index1 = run (lfo, 3000, 1, withRate (nullptr, &g));
            if (beat == 0.0)
            {
                // At beat 0 the expected position is -4 beats, one whole 4-beat cycle, so sin(-2π)
                // is 0.
                EXPECT_NEAR (index0[0], 0.0f, 1e-6);
            }
            const double cycle = 4.0; // syncRatio 1 × syncLengthBeats 4
            for (size_t i = 0; i < index0.size(); ++i)
            {
                // Beats per sample are tempo/60/sr. At 120 BPM and 1000 Hz that is 0.002, so the
                // 3000 samples cover 6 beats.
                const double position = beat - 4.0 + i * tempo / 60.0 / sr;
                ASSERT_NEAR (index0[i], std::sin (2.0 * pi * position / cycle), 2e-5) << tempo << " " << beat << " " << i;
                // Index 1 lags by g of a cycle when g ≥ 0.
                ASSERT_NEAR (index1[i], std::sin (2.0 * pi * (position / cycle - g)), 2e-5) << tempo << " " << beat << " " << i;
            }
        }
    }
}

// Song positions far into a song, whose fraction of a beat single precision
// would lose: the locked sine and the locked phase ramp both keep it.
TEST (Lfo, HostLockedPositionsFarIntoASongKeepTheirPhase)
{
    const double sr = 48000.0, tempo = 137.5;
    struct Case
    {
        double beat, cycle;
    };
    // Beat positions in the millions, with cycles of 4/3, 0.75 and 32 beats, none of which divide
    // the positions evenly.
    for (const auto& c : { Case { 1.0e6 + 0.3, 4.0 / 3.0 }, Case { 3.6e6 + 0.1, 0.75 }, Case { 12345678.9, 32.0 } })
    {
        SCOPED_TRACE (c.beat);
        Lfo lfo;
        lfo.prepare (2, sr);
        lfo.rateMode = 1;
        lfo.syncToHost = true;
        lfo.tempoBpm = tempo;
        lfo.syncLengthBeats = c.cycle;
        lfo.hostBeatPosition = c.beat;
        const auto sine = run (lfo, 2000, 0, withRate (nullptr));
        // advance fills rampBuffer for the same 2000 samples and leaves phase at the end of the
        // block, which is checked last.
        lfo.advance (2000, withRate (nullptr));
        for (size_t i = 0; i < sine.size(); ++i)
        {
            const double cycles = (c.beat - 4.0 + i * tempo / 60.0 / sr) / c.cycle;
            ASSERT_NEAR (sine[i], std::sin (2.0 * pi * cycles), 2e-5) << i;
            // The ramp may pass the end of a cycle within the block.
            const double apart = lfo.rampBuffer[i] - frac (cycles);
            // Only the distance to the nearest whole cycle counts. A ramp of 0.9999996 against
            // 0.0000001 gives apart near 1, which rounds away.
            ASSERT_NEAR (apart - std::round (apart), 0.0, 1e-6) << i;
        }
        // The phase is a double and is held to 1e-9 even at a beat position of 1.2e7.
        EXPECT_NEAR (lfo.phase, frac ((c.beat - 4.0 + 2000 * tempo / 60.0 / sr) / c.cycle), 1e-9);
    }
}

TEST (Lfo, SampleAndHoldChangesTwicePerCycle)
{
    // 10 Hz at 1000 Hz: a new value every 50 samples once the start-up timer
    // (99999 ms, which forces new values at the start) has run down. A block
    // holds the value reached at its end, so blocks of one sample show every change.
    std::srand (1234);
    const float rate = 10.0f;
    Lfo lfo;
    lfo.prepare (2, 1000.0);
    lfo.waveform = shape (LfoWaveform::SampleAndHold);
    // Six blocks of 500, three seconds at 1000 Hz, before the window that is checked.
    for (int block = 0; block < 6; ++block)
        run (lfo, 500, 0, withRate (&rate));

    // The value held before the window, then 1000 samples (10 cycles).
    std::vector<float> held { lfo.holdValueA }, other { lfo.holdValueB };
    for (int i = 0; i < 1000; ++i)
    {
        // One-sample blocks alternate index 0 then index 1, so index 1 always sees the value index
        // 0 has just set.
        held.push_back (run (lfo, 1, 0, withRate (&rate))[0]);
        other.push_back (run (lfo, 1, 1, withRate (&rate))[0]);
    }
    // 10 cycles, 20 new values; with no phase offset every output holds the same value.
    EXPECT_EQ (changes (held), 20);
    EXPECT_EQ (other, held);
    // last = 0 means no change seen yet. Changes can only be found from i = 1, because held[0] is
    // the value from before the window.
    size_t last = 0;
    for (size_t i = 1; i < held.size(); ++i)
    {
        ASSERT_GE (held[i], -1.0f);
        ASSERT_LE (held[i], 1.0f);
        if (held[i] != held[i - 1])
        {
            if (last > 0)
            {
                // 1000 Hz divided by 10 Hz is 100 samples per cycle, so a new value every 50.
                EXPECT_EQ (i - last, 50u);
            }
            last = i;
        }
    }

    // A longer block holds one value throughout.
    const auto block = run (lfo, 300, 0, withRate (&rate));
    EXPECT_EQ (changes (block), 0);
    // The value held over the block equals holdValueA after it, i.e. the value reached at its end.
    EXPECT_EQ (block[0], lfo.holdValueA);
}

TEST (Lfo, SampleAndHoldTimerKeepsTheRemainderOfEachHalfPeriod)
{
    // 12 Hz at 1000 Hz: half periods of 41.67 samples, so new values come
    // after 41 or 42 samples, 72 of them in 3000 samples.
    std::srand (4321);
    const float rate = 12.0f;
    Lfo lfo;
    lfo.prepare (1, 1000.0);
    lfo.waveform = shape (LfoWaveform::SampleAndHold);
    for (int block = 0; block < 6; ++block)
        run (lfo, 500, 0, withRate (&rate));

    std::vector<float> held { lfo.holdValueA };
    for (int i = 0; i < 3000; ++i)
        held.push_back (run (lfo, 1, 0, withRate (&rate))[0]);
    // 3000 samples over 41.67-sample halves gives exactly 72 new values.
    EXPECT_EQ (changes (held), 72);
    std::vector<size_t> intervals;
    size_t last = 0;
    for (size_t i = 1; i < held.size(); ++i)
    {
        if (held[i] != held[i - 1])
        {
            if (last > 0)
                intervals.push_back (i - last);
            last = i;
        }
    }
    EXPECT_TRUE (std::all_of (intervals.begin(), intervals.end(), [] (size_t d) { return d == 41 || d == 42; }));
    // Seeing both 41 and 42 shows that the fractional part of each half period carries into the
    // next, rather than one fixed length being used.
    EXPECT_GT (std::count (intervals.begin(), intervals.end(), 41u), 0);
    EXPECT_GT (std::count (intervals.begin(), intervals.end(), 42u), 0);
}

TEST (Lfo, HostLockedSampleAndHoldChangesTwicePerCycle)
{
    // 120 BPM at 1000 Hz: 0.002 beats per sample; a cycle of 4 beats is 2000 samples.
    std::srand (99);
    Lfo lfo;
    lfo.prepare (2, 1000.0);
    lfo.rateMode = 1;
    lfo.syncToHost = true;
    lfo.waveform = shape (LfoWaveform::SampleAndHold);
    // With the 4-beat offset seen above, the half-cycle boundary at beat 6 is (6 - 4.001)/0.002 =
    // 999.5 samples in, so the first changed sample is 1000.
    lfo.hostBeatPosition = 4.0 + 0.001; // the cycle starts just before the block
    const auto out = run (lfo, 4000, 0, withRate (nullptr));
    // 4000 samples at 0.002 beats per sample is 8 beats: two cycles, four half cycles.
    EXPECT_EQ (changes (out), 3); // new values at the starts of the half cycles after the first
    for (size_t i = 1; i < out.size(); ++i)
    {
        if (out[i] != out[i - 1])
        {
            EXPECT_EQ (i % 1000, 0u) << i;
        }
    }
}

TEST (Lfo, SmoothingRunsA100HzLowPassPerOutputIndex)
{
    const double sr = 48000.0;
    const float rate = 50.0f;
    Lfo lfo;
    lfo.prepare (2, sr);
    lfo.waveform = shape (LfoWaveform::Sine);
    lfo.smoothingEnabled = true;

    // Truth: the raw sine through y = b0 x + b1 x1 + b2 x2 − a1 y1 − a2 y2.
    const double K = std::tan (pi * 100.0 / sr), Q = std::pow (10.0, -3.0 / 20.0);
    const double n = 1.0 / (1.0 + K / Q + K * K);
    // Coefficients are normalised by n, so the reference filter has a leading output coefficient
    // of 1.
    const double b0 = K * K * n, b1 = 2.0 * b0, b2 = b0, a1 = 2.0 * (K * K - 1.0) * n, a2 = (1.0 - K / Q + K * K) * n;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    size_t sample = 0;
    for (int block = 0; block < 4; ++block)
    {
        const auto index0 = run (lfo, 1024, 0, withRate (&rate));
        const auto index1 = run (lfo, 1024, 1, withRate (&rate));
        // If the indices shared filter memory, index 1 would filter the block a second time and
        // differ from index 0.
        EXPECT_EQ (index1, index0); // separate filter memory per index
        for (size_t i = 0; i < index0.size(); ++i, ++sample)
        {
            // sample keeps counting across blocks, so the reference sine and filter state run as
            // one unbroken stream.
            const double x = -std::cos (2.0 * pi * sample * 50.0 / sr);
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            // The reference runs in double while the Lfo output is float, hence the 5e-4
            // tolerance.
            ASSERT_NEAR (index0[i], y, 5e-4) << sample;
        }
    }
}

TEST (Gain, ZeroDbLeavesSamplesUnchangedAndMinus6dbHalves)
{
    const std::vector<float> input { 0.5f, -0.25f, 1.0f, 0.0f, 3.0f, -7.5f, 0.125f, 2.0f, -1.0f };
    Gain gain;
    gain.prepare (2, 44100.0);

    auto samples = input;
    GainParameters unity;
    // Default parameters must leave every sample bit-identical.
    gain.process (samples.data(), samples.size(), unity);
    EXPECT_EQ (samples, input);

    GainParameters half;
    // 20·log10(0.5) is about -6.0206 dB. The tolerance scales with each input, so the 0.0 input
    // must come out exactly 0.
    half.gainDb = -6.0206f;
    samples = input;
    gain.process (samples.data(), samples.size(), half);
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (samples[i], input[i] * 0.5, 1e-6 * std::fabs (input[i]));
}

TEST (Gain, PerSampleBufferFollowsTheDbValues)
{
    const size_t count = 37;
    std::vector<float> db (count), samples (count);
    for (size_t i = 0; i < count; ++i)
    {
        // Gains step by 2.5 dB from -60 dB at i = 0 up to +30 dB at i = 36.
        db[i] = -60.0f + 2.5f * static_cast<float> (i);
        samples[i] = 0.1f + 0.05f * static_cast<float> (i);
    }
    const auto input = samples;
    Gain gain;
    GainParameters parameters;
    parameters.gainDb = 100.0f; // ignored while the buffer is selected
    parameters.gainDbBuffer = db.data();
    parameters.useGainDbBuffer = true;
    gain.process (samples.data(), count, parameters);
    for (size_t i = 0; i < count; ++i)
    {
        const double expected = input[i] * std::pow (10.0, db[i] / 20.0);
        EXPECT_NEAR (samples[i], expected, 2e-6 * std::fabs (expected)) << i;
    }
}

// A buffer marked constant is worked out once, with the same arithmetic.
TEST (Gain, ConstantBufferGivesTheSamplesOfThePerSamplePath)
{
    std::vector<float> left (37), right (37);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.3f - 0.017f * float (i), right[i] = -0.2f + 0.011f * float (i);
    // One Gain throughout: a level it has seen before must not be reused for
    // a new one.
    Gain gain;
    // -41.3 dB comes back after other levels, so a gain computed for an earlier call must not
    // carry over.
    for (const float db : { -41.3f, -41.3f, 0.0f, 7.9f, -41.3f })
    {
        const std::vector<float> levels (left.size(), db);
        GainParameters perSample;
        perSample.gainDbBuffer = levels.data();
        perSample.useGainDbBuffer = true;
        GainParameters once = perSample;
        once.gainDbBufferIsConstant = true;

        auto expectedLeft = left, expectedRight = right, actualLeft = left, actualRight = right;
        // The per-sample path runs on each channel separately to give the expected output.
        gain.process (expectedLeft.data(), left.size(), perSample);
        gain.process (expectedRight.data(), right.size(), perSample);
        float* channels[] { actualLeft.data(), actualRight.data() };
        // The constant-flagged path covers both channels in one call and must match the per-sample
        // path bit for bit.
        gain.processChannels (channels, 2, left.size(), once);
        EXPECT_EQ (actualLeft, expectedLeft) << db;
        EXPECT_EQ (actualRight, expectedRight) << db;
    }
}

namespace
{
// Mix percentages with their expected gains for the double slope without curve.
const std::vector<float> mixes { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f, -10.0f, 150.0f };
// Double slope: dry stays full up to 50% and falls to 0 at 100%, while wet rises to full by 50%.
// So 75% gives dry 0.5 and wet 1, and -10% and 150% behave like 0% and 100%.
const std::vector<double> doubleDry { 1.0, 1.0, 1.0, 0.5, 0.0, 1.0, 0.0 };
const std::vector<double> doubleWet { 0.0, 0.5, 1.0, 1.0, 1.0, 0.0, 1.0 };

void expectMix (VelmorDSP::DryWet& dryWet, const std::vector<double>& dryGain, const std::vector<double>& wetGain, bool inPlace)
{
    const size_t count = mixes.size();
    std::vector<float> dry (count), wet (count), out (count, 0.0f);
    for (size_t i = 0; i < count; ++i)
    {
        dry[i] = 0.3f + 0.1f * static_cast<float> (i);
        wet[i] = -0.8f + 0.07f * static_cast<float> (i);
    }
    // The copy is taken first because the in-place case overwrites dry with the mix.
    const auto dryCopy = dry;
    float* target = inPlace ? dry.data() : out.data();
    dryWet.process (dry.data(), wet.data(), target, count, mixes.data());
    for (size_t i = 0; i < count; ++i)
        EXPECT_NEAR (target[i], dryCopy[i] * dryGain[i] + wet[i] * wetGain[i], 1e-6) << "mix " << mixes[i];
}
} // namespace

TEST (DryWet, DoubleSlopeGivesBothSignalsFullLevelAtHalfMix)
{
    VelmorDSP::DryWet dryWet;
    dryWet.curveEnabled = false;
    expectMix (dryWet, doubleDry, doubleWet, false);
}

TEST (DryWet, CurveRaisesTheDoubleSlopeGainsToThePower1_5)
{
    VelmorDSP::DryWet dryWet; // curve on by default
    std::vector<double> dryGain, wetGain;
    for (size_t i = 0; i < mixes.size(); ++i)
    {
        // The curve lowers the partial gains: at 75% dry becomes 0.5^1.5, about 0.354; gains of 0
        // and 1 stay as they are.
        dryGain.push_back (std::pow (doubleDry[i], 1.5));
        wetGain.push_back (std::pow (doubleWet[i], 1.5));
    }
    expectMix (dryWet, dryGain, wetGain, false);
}

TEST (DryWet, SingleSlopeCrossFades)
{
    VelmorDSP::DryWet dryWet;
    dryWet.doubleSlope = false;
    std::vector<double> dryGain, wetGain;
    for (float mix : mixes)
    {
        // Mix is clamped to 0–1 before the cross-fade, so 150% gives fully wet and -10% fully dry.
        const double m = std::min (std::max (mix * 0.01, 0.0), 1.0);
        dryGain.push_back (1.0 - m);
        wetGain.push_back (m);
    }
    expectMix (dryWet, dryGain, wetGain, false);
}

TEST (DryWet, MixesInPlaceOnTheDryBuffer)
{
    VelmorDSP::DryWet dryWet;
    dryWet.curveEnabled = false;
    expectMix (dryWet, doubleDry, doubleWet, true);
}

// A constant mix is worked out for one sample and kept while the mix and the
// curve settings stay; the samples are those of the per-sample path.
TEST (DryWet, ConstantMixGivesTheSamplesOfThePerSamplePath)
{
    struct Step
    {
        float mix;
        bool doubleSlope, curve;
    };
    // Each step repeats a setting or changes one of mix, slope or curve, so gains kept from the
    // previous step must follow every change.
    const Step steps[] { { 30.0f, true, true }, { 30.0f, true, true }, { 30.0f, true, false }, { 30.0f, false, false },
                         { 80.0f, false, false }, { 80.0f, true, true } };
    std::vector<float> dry (29), wet (29);
    for (size_t i = 0; i < dry.size(); ++i)
        dry[i] = 0.5f - 0.031f * float (i), wet[i] = -0.4f + 0.027f * float (i);

    VelmorDSP::DryWet once;
    for (const Step& step : steps)
    {
        const std::vector<float> mix (dry.size(), step.mix);
        // perSample is fresh each step, while once keeps its state across all steps.
        VelmorDSP::DryWet perSample;
        perSample.doubleSlope = once.doubleSlope = step.doubleSlope;
        perSample.curveEnabled = once.curveEnabled = step.curve;
        std::vector<float> expected (dry.size()), actual (dry.size());
        perSample.process (dry.data(), wet.data(), expected.data(), dry.size(), mix.data());
        // computeGains followed by apply is compared bit for bit with a single process call on
        // identical inputs.
        once.computeGains (dry.size(), mix.data(), true);
        once.apply (dry.data(), wet.data(), actual.data(), dry.size());
        EXPECT_EQ (actual, expected) << step.mix << " " << step.doubleSlope << " " << step.curve;
    }
}
