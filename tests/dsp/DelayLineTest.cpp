/*
 * Checks the vector buffer helpers and a multi-channel fractional delay line against exact
 * expectations and a double-precision model. Each channel pairs a DelayRing, whose samples sit
 * after a four-sample guard that mirrors the ring's last four, with a DelayReader whose counter
 * follows the write position. A read turns seconds into samples, clamps them and interpolates four
 * taps, and it comes before the write of the same samples, in process, runChunk and every
 * hand-driven loop here. ReferenceDelay and referenceComb replay that order in double,
 * CountingDelayLine observes the feedback hook, and processAll feeds process in blocks.
 */
#include "dsp/BufferFunctions.h"
#include "dsp/DelayLine.h"
#include "dsp/vector/VectorOps.h"
#include "support/IsaScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Seeded per call, so two vectors from the same seed are identical, which lets separate lines be
// given the same history; values lie in [−level, level).
std::vector<float> noise (size_t count, uint32_t seed, float level = 1.0f)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    std::vector<float> v (count);
    for (auto& x : v)
        x = uniform (engine);
    return v;
}

// Scalar double-precision model of the delay line: the whole written history
// v[t], a read at global sample G and delay D (in samples, as the reader
// computes it) taken as the textbook 4-point Lagrange polynomial through the
// taps v[G − 64 − I] … v[G − 67 − I] evaluated at 1 + f, i.e. at G − 65 − D.
struct ReferenceDelay
{
    double tap (long long t) const
    {
        // Samples before the first write, or not yet written, read as 0, as a freshly prepared
        // ring holds zeros.
        return t >= 0 && t < static_cast<long long> (history.size()) ? history[static_cast<size_t> (t)] : 0.0;
    }

    // G is the index of the sample about to be written and D the delay in samples. For D = 64,
    // whole is 64 and x is 1, so only the y1 weight survives, 1·(−1)·(−2)/2 = 1, and the read
    // returns v[G − 129]: the 129-sample latency the later tests expect.
    double read (long long G, float D) const
    {
        const double whole = std::trunc (static_cast<double> (D));
        const double x = 1.0 + (static_cast<double> (D) - whole);
        const auto I = static_cast<long long> (whole);
        const double y0 = tap (G - 64 - I), y1 = tap (G - 65 - I), y2 = tap (G - 66 - I), y3 = tap (G - 67 - I);
        return y0 * (x - 1) * (x - 2) * (x - 3) / -6.0 + y1 * x * (x - 2) * (x - 3) / 2.0
               + y2 * x * (x - 1) * (x - 3) / -2.0 + y3 * x * (x - 1) * (x - 2) / 6.0;
    }

    // history[t] is the double value written at global sample t; it grows by one entry per
    // processed sample.
    std::vector<double> history;
};

// Feedback comb through the reference: d = read(delay), written v = x + g·hook(d), output d.
std::vector<double> referenceComb (const std::vector<float>& x, const std::vector<float>& delaySamples,
                                   const std::vector<float>& gains)
{
    ReferenceDelay reference;
    std::vector<double> y (x.size());
    // Each step reads before it appends, the order the line keeps, so sample t never sees its own
    // input and a delay D gives the value from time t − 65 − D.
    for (size_t t = 0; t < x.size(); ++t)
    {
        y[t] = reference.read (static_cast<long long> (t), delaySamples[t]);
        // The hook is taken as identity here; a scaling hook is modelled by folding its factor
        // into gains, as the halving case does with 0.7 · 0.5 = 0.35.
        reference.history.push_back (static_cast<double> (x[t]) + static_cast<double> (gains[t]) * y[t]);
    }
    return y;
}

// Tests use hookCalls to see whether and how often process enters the feedback path; hookScale 1
// leaves the feedback signal unchanged.
class CountingDelayLine : public DelayLine
{
public:
    using DelayLine::DelayLine;

    // Scales the delayed signal in place, ahead of the line's feedback gain; the third argument is
    // not used.
    void feedbackHook (float* signal, size_t count, size_t) override
    {
        ++hookCalls;
        for (size_t i = 0; i < count; ++i)
            signal[i] *= hookScale;
    }

    int hookCalls = 0;
    float hookScale = 1.0f;
};

// Runs `process` over `x` in blocks of `block` samples.
std::vector<float> processAll (DelayLine& line, std::vector<float> x, size_t block, DelayLineParameters parameters,
                               const float* delayMs = nullptr, const float* feedback = nullptr)
{
    // Each block moves the per-sample buffer pointers forward by p, so a block starting at p reads
    // entries p onward; with a null pointer the parameters' own buffer field stays as the caller
    // set it.
    for (size_t p = 0; p < x.size(); p += block)
    {
        // The last block may be short: 2000 samples in blocks of 37 end with 2000 − 54 · 37 = 2
        // samples.
        const size_t n = std::min (block, x.size() - p);
        if (delayMs != nullptr)
            parameters.delayMsBuffer = delayMs + p;
        if (feedback != nullptr)
            parameters.feedbackBuffer = feedback + p;
        // Always channel 0; any other channel of the line keeps its prepared state.
        line.process (x.data() + p, n, 0, parameters);
    }
    // x was taken by value, so the caller's vector is untouched and the processed copy comes back.
    return x;
}
} // namespace

// ---------------------------------------------------------------------------
// Buffer functions

TEST (BufferFunctions, MultiplyAddAndScaleAddGiveTheSameResultUnderEveryAliasing)
{
    vec::initialise();
    // 37 is a multiple of no power-of-two vector width, so a remainder runs after any full
    // vectors; 4096 matches the line's work buffers.
    for (size_t count : { size_t (37), size_t (4096) })
    {
        const auto a = noise (count, 1), b = noise (count, 2), c = noise (count, 3);
        const float k = -0.37f;
        // Each product is stored in a float before the addition, so the expectations carry two
        // roundings, and EXPECT_EQ demands those same bits under every aliasing below.
        std::vector<float> expectedMultiply (count), expectedScale (count), expectedSquare (count);
        for (size_t i = 0; i < count; ++i)
        {
            const float ab = a[i] * b[i];
            expectedMultiply[i] = ab + c[i];
            const float ak = a[i] * k;
            expectedScale[i] = ak + c[i];
            const float aa = a[i] * a[i];
            expectedSquare[i] = aa + a[i];
        }

        std::vector<float> out (count);
        multiplyAdd (a.data(), b.data(), c.data(), out.data(), count); // vector multiply, then add
        EXPECT_EQ (out, expectedMultiply);
        auto inC = c;
        // The output pointer is made to alias c, then a, then b, then all four at once.
        multiplyAdd (a.data(), b.data(), inC.data(), inC.data(), count); // out is c: element by element
        EXPECT_EQ (inC, expectedMultiply);
        auto inA = a;
        multiplyAdd (inA.data(), b.data(), c.data(), inA.data(), count);
        EXPECT_EQ (inA, expectedMultiply);
        auto inB = b;
        multiplyAdd (a.data(), inB.data(), c.data(), inB.data(), count);
        EXPECT_EQ (inB, expectedMultiply);
        auto all = a;
        // With every pointer equal the result is a·a + a, hence the separate expectedSquare.
        multiplyAdd (all.data(), all.data(), all.data(), all.data(), count);
        EXPECT_EQ (all, expectedSquare);

        scaleAdd (a.data(), k, c.data(), out.data(), count);
        EXPECT_EQ (out, expectedScale);
        inC = c;
        scaleAdd (a.data(), k, inC.data(), inC.data(), count);
        EXPECT_EQ (inC, expectedScale);
        inA = a;
        scaleAdd (inA.data(), k, c.data(), inA.data(), count);
        EXPECT_EQ (inA, expectedScale);
        all = a;
        // k = 1 with every pointer the same gives 1·a + a, exactly a doubled element.
        scaleAdd (all.data(), 1.0f, all.data(), all.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (all[i], a[i] + a[i]);
    }
}

TEST (BufferFunctions, LookupLinearClampsAtBothEndsAndBlendsInDouble)
{
    // 1e8 and 1e8 + 8 are adjacent floats, spaced 8 apart, so any blend between them must round to
    // one of the two, which shows whether the blend was done in double.
    const std::vector<float> table { 3.0f, 100000000.0f, 100000008.0f, -2.5f, 7.0f };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positions span below 0, both zeros, whole indices, fractions, the last interval, exactly
    // size − 1, beyond it, a huge value and NaN.
    const std::vector<float> positions { -0.001f, -1.0e9f, -0.0f, 0.0f, 1.0f, 1.3f, 1.7f, 2.5f, 3.999f,
                                         4.0f, 4.5f, 1.0e9f, nan };
    std::vector<float> out (positions.size());
    lookupLinear (positions.data(), table.data(), table.size(), out.data(), positions.size());

    // Expected blend: floor j and fraction f taken in double, neighbours j and j + 1 weighted, one
    // rounding to float at the end. For x = 1.3f, j is 1, f is about 0.3 and the neighbours are
    // 1e8 and 1e8 + 8.
    const auto blend = [&table] (float x)
    {
        const double j = std::floor (static_cast<double> (x));
        const double f = static_cast<double> (x) - j;
        const auto i = static_cast<size_t> (j);
        return static_cast<float> (static_cast<double> (table[i]) * (1.0 - f) + f * static_cast<double> (table[i + 1]));
    };

    EXPECT_EQ (out[0], 3.0f);  // below 0
    EXPECT_EQ (out[1], 3.0f);
    EXPECT_EQ (out[2], 3.0f);  // −0 counts as 0
    EXPECT_EQ (out[3], 3.0f);
    EXPECT_EQ (out[4], 100000000.0f); // whole positions fetch exactly
    EXPECT_EQ (out[5], blend (1.3f));
    EXPECT_EQ (out[6], blend (1.7f));
    EXPECT_EQ (out[7], blend (2.5f));
    EXPECT_EQ (out[8], blend (3.999f)); // last interval still blends
    EXPECT_EQ (out[9], 7.0f);           // size − 1 and beyond: last entry
    EXPECT_EQ (out[10], 7.0f);
    EXPECT_EQ (out[11], 7.0f);
    EXPECT_EQ (out[12], 7.0f); // NaN is neither below 0 nor below size − 1

    // 1e8 · 0.7 + 0.3 · (1e8 + 8) = 100000002.4 exactly in double, which rounds
    // to the float 1e8; a single-precision blend lands on 100000008.
    EXPECT_EQ (blend (1.3f), 100000000.0f);
    // The same blend done entirely in float, for contrast with the double one.
    const float x = 1.3f;
    const float f = x - 1.0f;
    const float single = table[1] * (1.0f - f) + f * table[2];
    EXPECT_NE (single, out[5]);

    // One-entry table: everything is that entry.
    const float one[] { 4.25f };
    const float at[] { -1.0f, 0.0f, 0.5f };
    float r[3] {};
    // With one entry the last index is 0, so below, at and above it every position clamps to that
    // entry.
    lookupLinear (at, one, 1, r, 3);
    EXPECT_EQ (r[0], 4.25f);
    EXPECT_EQ (r[1], 4.25f);
    EXPECT_EQ (r[2], 4.25f);
}

// ---------------------------------------------------------------------------
// Delay line: structure

TEST (DelayLine, RingLengthsAndPreparedState)
{
    EXPECT_EQ (DelayRing::lengthFor (44100.0f, 38.0f), 1740); // 1675 → 1676 → +64
    EXPECT_EQ (DelayRing::lengthFor (48000.0f, 38.0f), 1888); // 1824 is already a multiple of 4
    // 96000 × 38 ms is about 3648 samples, a multiple of 4, plus 64 gives 3712.
    EXPECT_EQ (DelayRing::lengthFor (96000.0f, 38.0f), 3712);
    EXPECT_EQ (DelayRing::lengthFor (44100.0f, 0.0f), 68); // h0 below 1 becomes 1 → 4 → 68

    // Before prepare a line has its defaults: 44.1 kHz, two channels, an update every 64 samples,
    // no rings, and 4096-sample work and delayed buffers.
    DelayLine line (38.0f);
    EXPECT_EQ (line.sampleRate, 44100.0);
    EXPECT_EQ (line.channelCount, 2);
    EXPECT_EQ (line.updateInterval, 64u);
    EXPECT_TRUE (line.rings.empty());
    ASSERT_EQ (line.workBuffer.size(), 4096u);
    ASSERT_EQ (line.delayedBuffer.size(), 4096u);

    const struct { double rate; int length; } cases[] { { 44100.0, 1740 }, { 48000.0, 1888 }, { 96000.0, 3712 } };
    for (const auto& c : cases)
    {
        line.prepare (2, c.rate);
        EXPECT_EQ (line.sampleRate, c.rate);
        ASSERT_EQ (line.rings.size(), 2u);
        ASSERT_EQ (line.readers.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const DelayRing& ring = line.rings[ch];
            // The storage holds the ring plus the 4 guard samples ahead of it.
            EXPECT_EQ (ring.ringLength, c.length);
            EXPECT_EQ (ring.allocatedLength, c.length + 4);
            ASSERT_EQ (ring.storage.size(), static_cast<size_t> (c.length + 4));
            // Writing starts at index 4, just past the guard.
            EXPECT_EQ (ring.writeIndex, 4);
            EXPECT_TRUE (ring.allocated);
            EXPECT_EQ (ring.sampleRate, static_cast<float> (c.rate));
            EXPECT_EQ (ring.maxDelayMs, 38.0f);

            const DelayReader& reader = line.readers[ch];
            // The reader's counter starts equal to the write index.
            EXPECT_EQ (reader.counter, 4);
            EXPECT_EQ (reader.interpolation, 2);
            // minimumDelay is the 64-sample lower clamp the reading tests rely on.
            EXPECT_EQ (reader.minimumDelay, 64.0f);
            EXPECT_EQ (reader.sampleRate, static_cast<float> (c.rate));
            // The three checked entries fit a ramp of 64 − i across the 4096-sample work size.
            EXPECT_EQ (reader.rampVector()[0], 64.0f);
            EXPECT_EQ (reader.rampVector()[64], 0.0f);
            EXPECT_EQ (reader.rampVector()[4095], 64.0f - 4095.0f);
        }
    }
}

TEST (DelayLine, WriteWrapsAtTheExactBoundaryAndMirrorsTheGuard)
{
    DelayLine line (38.0f);
    line.prepare (1, 44100.0);
    DelayRing& ring = line.rings[0];
    const int h = ring.ringLength;
    ASSERT_EQ (h, 1740);

    // Fill the ring proper exactly: storage 4 … h + 3, no wrap, no guard refresh.
    const auto first = noise (static_cast<size_t> (h), 11);
    // Writing h samples from index 4 ends at h + 4, one past the last ring slot; the wrap back to
    // 4 waits for the next write.
    line.write (first.data(), h, 0);
    EXPECT_EQ (ring.writeIndex, h + 4);
    for (int i = 0; i < h; ++i)
        ASSERT_EQ (ring.storage[static_cast<size_t> (4 + i)], first[static_cast<size_t> (i)]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (ring.storage[static_cast<size_t> (k)], 0.0f);

    // The next write continues at index 4 and refreshes the guard from h … h + 3.
    const auto second = noise (10, 12);
    line.write (second.data(), 10, 0);
    EXPECT_EQ (ring.writeIndex, 14);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (ring.storage[static_cast<size_t> (4 + i)], second[static_cast<size_t> (i)]);
    for (int k = 0; k < 4; ++k)
    {
        // Guard slot k copies storage k + h, the ring's last four samples, so taps reaching back
        // off the start of the ring find the samples that precede it.
        EXPECT_EQ (ring.storage[static_cast<size_t> (k)], first[static_cast<size_t> (h - 4 + k)]);
        EXPECT_EQ (ring.storage[static_cast<size_t> (k)], ring.storage[static_cast<size_t> (k + h)]);
    }
    EXPECT_EQ (ring.storage[14], first[10]); // untouched beyond the write

    // A write that straddles the end: 10 samples up to h + 3, 10 from index 4.
    const auto filler = noise (static_cast<size_t> (h), 13);
    // From index 14, h − 20 samples end at h − 6, leaving 10 slots before the boundary.
    line.write (filler.data(), h - 20, 0);
    ASSERT_EQ (ring.writeIndex, h - 6);
    const auto straddle = noise (20, 14);
    // Ten samples fill h − 6 … h + 3, the other ten start again at 4 and end at 14.
    line.write (straddle.data(), 20, 0);
    EXPECT_EQ (ring.writeIndex, 14);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (ring.storage[static_cast<size_t> (h - 6 + i)], straddle[static_cast<size_t> (i)]);
        EXPECT_EQ (ring.storage[static_cast<size_t> (4 + i)], straddle[static_cast<size_t> (10 + i)]);
    }
    // straddle[6] … straddle[9] landed at h … h + 3, so the guard now repeats them.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (ring.storage[static_cast<size_t> (k)], straddle[static_cast<size_t> (6 + k)]);

    // A write ending one short of the boundary, then one landing on it.
    line.write (filler.data(), h - 11, 0);
    EXPECT_EQ (ring.writeIndex, h + 3);
    // One more sample fills slot h + 3 and leaves the index at h + 4 without wrapping.
    line.write (straddle.data(), 1, 0);
    EXPECT_EQ (ring.writeIndex, h + 4);
    EXPECT_EQ (ring.storage[static_cast<size_t> (h + 3)], straddle[0]);
}

// ---------------------------------------------------------------------------
// Delay line: reading

// A signal made of 128-sample pieces, each a cubic polynomial with its own
// random coefficients in x = (t − centre) / 16. Every chunk of 64 samples is
// read (before being written) at per-sample fractional delays whose four taps
// all lie inside one earlier piece, at delays across the whole ring (through
// the wrap and the guard); each output must equal that piece's polynomial at
// D + 65 samples before the write position of the same sample.
TEST (DelayLine, LagrangeReadIsExactOnCubicSignals)
{
    constexpr float rate = 44100.0f;
    constexpr int chunk = 64;
    constexpr int piece = 128;
    constexpr int chunks = 320;
    constexpr size_t total = static_cast<size_t> (chunk * chunks);

    std::mt19937 engine (5);
    std::uniform_real_distribution<double> coefficient (-1.0, 1.0);
    // 64 · 320 = 20,480 samples, 160 pieces of 128.
    std::vector<std::array<double, 4>> cubics (total / piece + 1);
    for (auto& p : cubics)
        p = { coefficient (engine), coefficient (engine), coefficient (engine), coefficient (engine) };
    const auto cubic = [&cubics] (size_t k, double t)
    {
        // x counts 16-sample units from the piece's centre k·128 + 64, so it stays within about ±4
        // over the piece.
        const double x = (t - static_cast<double> (k * piece + piece / 2)) / 16.0;
        const auto& p = cubics[k];
        return p[0] + x * (p[1] + x * (p[2] + x * p[3]));
    };
    std::vector<float> signal (total);
    // Each sample is its own piece's cubic rounded to float; four taps from one piece lie on one
    // cubic, which a 4-point Lagrange interpolant reproduces up to that rounding.
    for (size_t t = 0; t < total; ++t)
        signal[t] = static_cast<float> (cubic (t / piece, static_cast<double> (t)));

    for (const auto isa : supportedIsas())
    {
        IsaScope scope (isa);
        SCOPED_TRACE (isaName (isa));

        DelayLine line (38.0f);
        line.prepare (1, rate);
        const int h = line.rings[0].ringLength;
        // 44.1 kHz and 38 ms give the same 1740 as the ring-length test.
        ASSERT_EQ (h, 1740);

        std::mt19937 choose (9);
        // Taps lie within two samples of the target, so ±24 around the centre keeps all four
        // inside the 128-sample piece.
        std::uniform_real_distribution<float> spread (-24.0f, 24.0f);
        std::vector<float> seconds (chunk);
        double worst = 0.0;
        double worstLinear = 0.0;
        int checked = 0, guardReads = 0, wrappedReads = 0;

        for (int m = 0; m < chunks; ++m)
        {
            // S is the global index of the chunk's first sample.
            const int S = m * chunk;
            // Pieces whose centre ± 24 keeps D within [66, h − 70] for every sample of the chunk.
            const int lowest = std::max (0, (S - h + 28 + piece - 1) / piece);
            const int highest = (S - 219) / piece;
            // Integer division truncates toward zero, so for S = 192 (S − 219) / 128 is 0 rather
            // than −1; requiring S ≥ 256 keeps such chunks out.
            const bool check = S >= 256 && highest >= lowest;
            const int k = check ? std::uniform_int_distribution<int> (lowest, highest) (choose) : 0;

            std::vector<float> targets (chunk);
            for (int n = 0; n < chunk; ++n)
            {
                targets[static_cast<size_t> (n)] = check ? static_cast<float> (k * piece + piece / 2) + spread (choose) : 0.0f;
                // Unchecked chunks read at the 64-sample minimum just to keep the reader in step.
                const double D = check ? S + n - 65 - static_cast<double> (targets[static_cast<size_t> (n)]) : 64.0;
                seconds[static_cast<size_t> (n)] = static_cast<float> (D / static_cast<double> (rate));
            }

            const int counterBefore = line.readers[0].counter;
            // Read first, then write the same 64 samples, so the read sees only earlier samples.
            DelayLine::read (line.readers[0], seconds.data(), line.delayedBuffer.data(), line.rings[0], chunk);
            line.write (signal.data() + S, chunk, 0);
            // After every read-write pair the counter equals the write index modulo the ring
            // length.
            ASSERT_EQ (line.readers[0].counter, line.rings[0].writeIndex % h);

            if (! check)
                continue;
            for (int n = 0; n < chunk; ++n)
            {
                // seconds · rate in float can differ from the double D above, so the expectation
                // is built from this value.
                const float D = seconds[static_cast<size_t> (n)] * rate; // as the reader computes it
                ASSERT_GE (D, 65.5f);
                ASSERT_LE (D, static_cast<float> (h) - 69.5f);
                // The time the read should land on: G − 65 − D with G = S + n.
                const double when = S + n - 65 - static_cast<double> (D);
                const double expected = cubic (static_cast<size_t> (k), when);
                const double got = line.delayedBuffer[static_cast<size_t> (n)];
                worst = std::max (worst, std::abs (got - expected));

                // Linear interpolation between the same two middle taps misses the curvature.
                const long long I = static_cast<long long> (D);
                const double f = static_cast<double> (D) - static_cast<double> (I);
                const long long t1 = S + n - 65 - I;
                const double linear = (1 - f) * signal[static_cast<size_t> (t1)] + f * signal[static_cast<size_t> (t1 - 1)];
                // worstLinear must end above 1e-3, showing the curvature is large enough that only
                // a cubic-exact read stays under 2e-6.
                worstLinear = std::max (worstLinear, std::abs (linear - expected));

                // Storage index of y0 = 4 + (t mod h): indices 4 … 6 put later taps in the guard.
                const int p0 = 4 + static_cast<int> ((t1 + 1) % h);
                guardReads += p0 <= 6 ? 1 : 0;
                // The read start taken from the counter falls below index 4 and has to wrap back
                // by h.
                wrappedReads += counterBefore + n - 64 - static_cast<int> (I) < 4 ? 1 : 0;
                ++checked;
            }
        }

        // The lower bounds confirm the checked, guard and wrapped paths were all reached.
        EXPECT_GT (checked, 15000);
        EXPECT_GT (guardReads, 10);
        EXPECT_GT (wrappedReads, 1000);
        EXPECT_LT (worst, 2.0e-6);
        EXPECT_GT (worstLinear, 1.0e-3);
    }
}

// With a power-of-two rate and delays of k / rate seconds the delay in samples
// is a whole number, f = 0 and the read is a bit-exact copy: output sample t is
// input sample t − D − 65, and zero for the first D + 65 samples.
TEST (DelayLine, IntegerDelayHasLatencyOfDelayPlus65)
{
    // 65536 is a power of two, so D / rate is exact in float and seconds · rate gives D back
    // exactly, with f = 0.
    constexpr float rate = 65536.0f;
    DelayLine line (38.0f);
    line.prepare (1, rate);
    const int h = line.rings[0].ringLength;
    // 65536 × 38 ms is about 2490.4: 2490, rounded up to 2492, plus 64.
    ASSERT_EQ (h, 2556);

    // 64 is the lower clamp; h − 67 lies just under the top, h − 64, that a 64-sample read allows.
    for (const int D : { 64, 100, 777, h - 67 })
    {
        SCOPED_TRACE (D);
        // Preparing again for each D starts ring and reader from silence.
        line.prepare (1, rate);
        // Three ring lengths, so the write wraps more than once.
        const size_t total = static_cast<size_t> (3 * h);
        const auto x = noise (total, static_cast<uint32_t> (D));
        std::vector<float> y (total);
        const std::vector<float> seconds (64, static_cast<float> (D) / rate);
        for (size_t p = 0; p < total; p += 64)
        {
            const int n = static_cast<int> (std::min<size_t> (64, total - p));
            DelayLine::read (line.readers[0], seconds.data(), y.data() + p, line.rings[0], n);
            line.write (x.data() + p, n, 0);
        }
        // For D = 100 the first nonzero output is at t = 165 and equals x[0].
        const size_t latency = static_cast<size_t> (D + 65);
        for (size_t t = 0; t < total; ++t)
            ASSERT_EQ (y[t], t < latency ? 0.0f : x[t - latency]) << "t = " << t;
    }
}

// Delays in samples are clamped to [64, ringLength − count]: anything longer
// reads exactly like ringLength − count, anything shorter like 64.
TEST (DelayLine, DelaysOutsideTheUsableRangeAreClamped)
{
    constexpr float rate = 65536.0f;
    for (const int count : { 64, 16 })
    {
        SCOPED_TRACE (count);
        DelayLine line (38.0f);
        // Three channels act as three identical copies: each gets the same input and the same
        // reads, so they stay in step and differ only in the delay asked below.
        line.prepare (3, rate);
        const int h = line.rings[0].ringLength;
        // 100 samples, inside the range, while the ring fills.
        const std::vector<float> history (64, 100.0f / rate);
        const auto x = noise (static_cast<size_t> (3 * h), 81);
        for (size_t p = 0; p + 64 <= x.size(); p += 64)
            for (size_t ch = 0; ch < 3; ++ch)
            {
                DelayLine::read (line.readers[ch], history.data(), line.delayedBuffer.data(), line.rings[ch], 64);
                line.write (x.data() + p, 64, ch);
            }

        // h − count is the upper clamp for a read of count samples; 10 s and −1 s lie far outside
        // the range.
        const std::vector<float> longest (64, static_cast<float> (h - count) / rate);
        const std::vector<float> tooLong (64, 10.0f);
        const std::vector<float> tooShort (64, -1.0f);
        const std::vector<float> shortest (64, 64.0f / rate);
        std::vector<float> out[3];
        for (auto& o : out)
            o.assign (static_cast<size_t> (count), 0.0f);
        DelayLine::read (line.readers[0], longest.data(), out[0].data(), line.rings[0], count);
        DelayLine::read (line.readers[1], tooLong.data(), out[1].data(), line.rings[1], count);
        DelayLine::read (line.readers[2], tooShort.data(), out[2].data(), line.rings[2], count);
        EXPECT_EQ (out[0], out[1]);
        // −1 s clamps to 64 samples, so it must differ from the longest read.
        EXPECT_NE (out[0], out[2]);
        // Readers 0 and 1 have had the same reads so far, so 64 samples and −1 s must give the
        // same output.
        DelayLine::read (line.readers[0], shortest.data(), out[0].data(), line.rings[0], count);
        DelayLine::read (line.readers[1], tooShort.data(), out[1].data(), line.rings[1], count);
        EXPECT_EQ (out[0], out[1]);
        // The ring holds noise by now, so a zero output would mean the read reached unwritten
        // samples.
        for (float v : out[0])
            EXPECT_NE (v, 0.0f);
    }
}

TEST (DelayLine, ShortestEffectiveDelayIs129Samples)
{
    constexpr double rate = 64000.0;
    // 1 × 0.001 × 64000 comes out exactly 64 in float.
    ASSERT_EQ (1.0f * 0.001f * static_cast<float> (rate), 64.0f); // 1 ms is exactly 64 samples

    const auto x = noise (2000, 21);
    // Block lengths of 64, 37 and 1 show the latency does not depend on block size or alignment.
    for (const size_t block : { size_t (64), size_t (37), size_t (1) })
    {
        SCOPED_TRACE (block);
        DelayLineParameters zero;
        // 0 ms clamps to the 64-sample minimum, giving the same 64 + 65 = 129 as 1 ms.
        zero.delayMs = 0.0f;
        DelayLineParameters sixtyFour;
        sixtyFour.delayMs = 1.0f;
        DelayLine a (38.0f), b (38.0f);
        a.prepare (1, rate);
        b.prepare (1, rate);
        const auto ya = processAll (a, x, block, zero);
        const auto yb = processAll (b, x, block, sixtyFour);
        EXPECT_EQ (ya, yb);
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_EQ (ya[t], t < 129 ? 0.0f : x[t - 129]) << "t = " << t;

        // An impulse comes out exactly 129 samples later, alone.
        std::vector<float> impulse (400, 0.0f);
        impulse[0] = 1.0f;
        DelayLine c (38.0f);
        c.prepare (1, rate);
        const auto yc = processAll (c, impulse, block, zero);
        for (size_t t = 0; t < yc.size(); ++t)
            ASSERT_EQ (yc[t], t == 129 ? 1.0f : 0.0f) << "t = " << t;
    }
}

TEST (DelayLine, ResetSilencesTheLineAndKeepsItsTiming)
{
    DelayLine line (38.0f);
    line.prepare (2, 64000.0);
    DelayLineParameters parameters;
    parameters.delayMs = 1.0f; // 64 samples: latency 129
    processAll (line, noise (13 * 64, 31), 64, parameters);

    const int writeIndex = line.rings[0].writeIndex;
    const int counter = line.readers[0].counter;
    // reset zeroes every ring's storage but keeps the write index and the counter.
    line.reset();
    for (const auto& ring : line.rings)
        for (float s : ring.storage)
            ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (line.rings[0].writeIndex, writeIndex);
    EXPECT_EQ (line.readers[0].counter, counter);
    EXPECT_EQ (line.rings[1].writeIndex, 4); // the other channel was never written

    std::vector<float> x (6 * 64, 0.0f);
    x[5] = 1.0f;
    // The impulse at 5 comes out alone at 134, so nothing from the earlier noise survives.
    const auto y = processAll (line, x, 64, parameters);
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_EQ (y[t], t == 5 + 129 ? 1.0f : 0.0f) << "t = " << t;
}

// ---------------------------------------------------------------------------
// Delay line: process

TEST (DelayLine, ProcessWithoutWritingPassesInputOrDelayedSignal)
{
    constexpr double rate = 48000.0;
    DelayLineParameters writing;
    writing.delayMs = 5.0f;
    DelayLine a (38.0f), b (38.0f), c (38.0f);
    // The same seed gives the three lines identical history, so their reads below start from the
    // same state.
    for (auto* line : { &a, &b, &c })
    {
        line->prepare (1, rate);
        processAll (*line, noise (40 * 64, 41), 64, writing);
    }

    // No write, no feedback: the input passes unchanged and the ring is left alone.
    DelayLineParameters dry = writing;
    dry.writeEnabled = false;
    const auto y = noise (64, 42);
    const auto before = a.rings[0].storage;
    const int writeIndex = a.rings[0].writeIndex;
    // All three lines take the dry pass, so a, b and c remain in step with one another.
    for (auto* line : { &a, &b, &c })
        EXPECT_EQ (processAll (*line, y, 64, dry), y);
    EXPECT_EQ (a.rings[0].storage, before);
    EXPECT_EQ (a.rings[0].writeIndex, writeIndex);

    // The same read three ways: recirculate without writing, plain writing
    // (outputs the delayed signal), and a feedback gain without writing.
    const auto z = noise (64, 43);
    DelayLineParameters recirculating = dry;
    recirculating.recirculate = true;
    DelayLineParameters gained = dry;
    gained.feedback = 0.5f;
    const auto za = processAll (a, z, 64, recirculating);
    const auto zb = processAll (b, z, 64, writing);
    const auto zc = processAll (c, z, 64, gained);
    // Recirculating without writing outputs the same delayed samples as plain writing.
    EXPECT_EQ (za, zb);
    EXPECT_NE (za, z);
    for (size_t i = 0; i < z.size(); ++i)
    {
        // The product is rounded to float before the input is added: the gain path outputs delayed
        // · g + input.
        const float scaled = zb[i] * 0.5f;
        ASSERT_EQ (zc[i], scaled + z[i]);
    }
}

TEST (DelayLine, RecirculateWithZeroGainRepeatsTheRing)
{
    DelayLine line (38.0f);
    line.prepare (1, 64000.0);
    DelayLineParameters parameters;
    parameters.delayMs = 1.0f; // latency 129

    std::vector<float> first (64, 0.0f);
    first[3] = 1.0f;
    const auto y0 = processAll (line, first, 64, parameters);
    // The delayed signal goes back into the ring in place of the input, so with no gain the
    // impulse returns every 129 samples, at 132, 261, 390, 519 and 648.
    parameters.recirculate = true; // from now on the input is ignored
    const auto y1 = processAll (line, noise (640, 51), 64, parameters);
    for (size_t t = 0; t < y1.size(); ++t)
    {
        // y1 starts after the first 64-sample block.
        const size_t global = t + 64;
        const bool pulse = global >= 3 + 129 && (global - 3) % 129 == 0;
        ASSERT_EQ (y1[t], pulse ? 1.0f : 0.0f) << "t = " << global;
    }
    // A latency of 129 exceeds the 64-sample first block, so y0 is silent.
    for (float v : y0)
        EXPECT_EQ (v, 0.0f);
}

TEST (DelayLine, ConstantDelayFeedbackMatchesAReferenceComb)
{
    constexpr double rate = 64000.0;
    const auto x = noise (40 * 64, 61);

    for (const float delayMs : { 2.0f, 3.7f })
    {
        SCOPED_TRACE (delayMs);
        // 2 ms gives D = 128; 3.7 ms gives 236.8, a fractional delay.
        const float D = delayMs * 0.001f * static_cast<float> (rate);
        const std::vector<float> delays (x.size(), D);

        DelayLineParameters parameters;
        parameters.delayMs = delayMs;
        parameters.feedback = 0.7f;
        CountingDelayLine line (38.0f);
        line.prepare (1, rate);
        const auto y = processAll (line, x, 64, parameters);
        // One hook call per 64-sample block: 40 blocks, 40 calls.
        EXPECT_EQ (line.hookCalls, 40);
        const auto expected = referenceComb (x, delays, std::vector<float> (x.size(), 0.7f));
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR (y[t], expected[t], 1.0e-4) << "t = " << t;

        // The gain from the first element of the feedback buffer instead.
        const std::vector<float> gains { 0.7f, 99.0f, -3.0f };
        DelayLineParameters fromBuffer = parameters;
        fromBuffer.feedback = -5.0f;
        // processAll leaves this pointer alone, so every block reads the same three entries;
        // matching y means only element 0 (0.7) counts, not the −5 constant nor the later entries.
        fromBuffer.feedbackBuffer = gains.data();
        fromBuffer.useFeedbackBuffer = true;
        CountingDelayLine second (38.0f);
        second.prepare (1, rate);
        EXPECT_EQ (processAll (second, x, 64, fromBuffer), y);

        // The hook colours the feedback path before the gain.
        CountingDelayLine halving (38.0f);
        halving.hookScale = 0.5f;
        halving.prepare (1, rate);
        // Hook 0.5 before gain 0.7 acts as a gain of 0.35.
        const auto yh = processAll (halving, x, 64, parameters);
        const auto expectedHalf = referenceComb (x, delays, std::vector<float> (x.size(), 0.35f));
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR (yh[t], expectedHalf[t], 1.0e-4) << "t = " << t;

        // Gain exactly 0: no hook, a plain delay.
        CountingDelayLine plain (38.0f);
        plain.prepare (1, rate);
        DelayLineParameters noFeedback = parameters;
        noFeedback.feedback = 0.0f;
        const auto yp = processAll (plain, x, 64, noFeedback);
        // With a gain of exactly 0 the hook is never called.
        EXPECT_EQ (plain.hookCalls, 0);
        const auto expectedPlain = referenceComb (x, delays, std::vector<float> (x.size(), 0.0f));
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR (yp[t], expectedPlain[t], 1.0e-5) << "t = " << t;
    }
}

TEST (DelayLine, PerSampleBufferPathMatchesTheReference)
{
    constexpr double rate = 48000.0;
    const size_t total = 50 * 64;
    const auto x = noise (total, 71);
    std::vector<float> delayMs (total), gains (total), delaySamples (total);
    for (size_t t = 0; t < total; ++t)
    {
        const double phase = static_cast<double> (t) / 700.0;
        delayMs[t] = static_cast<float> (12.0 + 9.0 * std::sin (phase));  // 3 … 21 ms
        gains[t] = static_cast<float> (0.1 + 0.75 * std::cos (phase * 1.3)); // −0.65 … 0.85
        const float seconds = delayMs[t] * 0.001f;
        // Computed as the reader does, float seconds times rate, so the reference uses the same
        // delays.
        delaySamples[t] = seconds * static_cast<float> (rate);
    }

    DelayLineParameters parameters;
    parameters.useDelayMsBuffer = true;
    parameters.delayMs = 30.0f;   // ignored
    parameters.feedback = 0.99f;  // ignored
    parameters.useFeedbackBuffer = false; // not consulted in this path

    // The sweep moves the whole delay on every few samples at its fastest and
    // holds it for dozens near its turns: the read takes its per-lane and its
    // contiguous way to the taps, on each instruction set.
    for (const auto isa : supportedIsas())
        for (const size_t block : { size_t (64), size_t (29) })
        {
            IsaScope scope (isa);
            SCOPED_TRACE (std::to_string (block) + " " + isaName (isa));
            CountingDelayLine line (38.0f);
            line.prepare (1, rate);
            // processAll moves both buffer pointers per block, giving per-sample delay and
            // feedback gain.
            const auto y = processAll (line, x, block, parameters, delayMs.data(), gains.data());
            EXPECT_GT (line.hookCalls, 0);
            const auto expected = referenceComb (x, delaySamples, gains);
            for (size_t t = 0; t < total; ++t)
                ASSERT_NEAR (y[t], expected[t], 1.0e-4) << "t = " << t;

            // Without a feedback buffer: a plain modulated delay.
            DelayLine plain (38.0f);
            plain.prepare (1, rate);
            // With no feedback buffer the reference uses gain 0: a plain modulated delay.
            const auto yp = processAll (plain, x, block, parameters, delayMs.data(), nullptr);
            const auto expectedPlain = referenceComb (x, delaySamples, std::vector<float> (total, 0.0f));
            for (size_t t = 0; t < total; ++t)
                ASSERT_NEAR (yp[t], expectedPlain[t], 1.0e-5) << "t = " << t;
        }
}

// Several lines on both channels run together in one call give each line
// exactly what reading it and then writing it on its own gives: the same
// delayed samples, rings and positions, with and without feedback, across
// random chunk lengths that wrap the ring at varied offsets and delays beyond
// both clamps.
TEST (DelayLine, RunChunkOfSeveralLinesMatchesEachLineOnItsOwn)
{
    constexpr float rate = 48000.0f;
    constexpr size_t lineCount = 3, channels = 2;
    for (const vec::Isa isa : supportedIsas())
        for (const bool withFeedback : { false, true })
        {
            SCOPED_TRACE (std::string (isaName (isa)) + (withFeedback ? ", feedback" : ", no feedback"));
            IsaScope scope (isa);
            std::vector<std::unique_ptr<DelayLine>> together, alone;
            std::vector<DelayLine*> togetherList;
            for (size_t j = 0; j < lineCount; ++j)
            {
                together.push_back (std::make_unique<DelayLine> (38.0f));
                alone.push_back (std::make_unique<DelayLine> (38.0f));
                together.back()->prepare (int (channels), rate);
                alone.back()->prepare (int (channels), rate);
                togetherList.push_back (together.back().get());
            }
            const int h = together[0]->rings[0].ringLength;

            // 4h samples per channel wrap each ring several times.
            const std::vector<float> input[channels] { noise (size_t (4 * h), 31), noise (size_t (4 * h), 34) };
            // One gain sequence, within ±0.9, shared by every line and channel.
            const auto feedback = noise (size_t (4 * h), 32, 0.9f);
            std::mt19937 choose (33);
            std::uniform_int_distribution<int> lengths (1, 64);
            // From below the shortest delay to beyond the longest.
            std::uniform_real_distribution<float> delays (0.0f, 0.045f);
            size_t at = 0;
            // Every chunk of up to 64 samples fits in the input.
            while (at + 64 <= input[0].size())
            {
                const int count = lengths (choose);
                std::array<std::vector<float>, lineCount * channels> tapsTogether, tapsAlone;
                // taps hold delays in seconds going in; runChunk replaces them with delayed
                // samples, as the lone path does by reading tap into tap.
                float* taps[lineCount * channels] {};
                for (size_t k = 0; k < lineCount * channels; ++k)
                {
                    tapsTogether[k].resize (size_t (count));
                    for (auto& d : tapsTogether[k])
                        d = delays (choose);
                    tapsAlone[k] = tapsTogether[k];
                    taps[k] = tapsTogether[k].data();
                }
                const float* gains = withFeedback ? feedback.data() + at : nullptr;
                const float* inputs[channels] { input[0].data() + at, input[1].data() + at };
                const float* ringInputs[lineCount * channels];
                for (size_t k = 0; k < lineCount * channels; ++k)
                    ringInputs[k] = inputs[k / lineCount];
                DelayLine::runChunk (DelayLine::gather (togetherList.data(), lineCount, channels), taps, ringInputs, gains,
                                     count);

                for (size_t ch = 0; ch < channels; ++ch)
                    for (size_t j = 0; j < lineCount; ++j)
                    {
                        DelayLine& line = *alone[j];
                        float* tap = tapsAlone[ch * lineCount + j].data();
                        // Read in place, then write input plus gain times the line's own delayed
                        // output.
                        DelayLine::read (line.readers[ch], tap, tap, line.rings[ch], count);
                        std::vector<float> written (inputs[ch], inputs[ch] + count);
                        if (withFeedback)
                            vec::multiplyAdd (tap, gains, inputs[ch], written.data(), size_t (count));
                        line.write (written.data(), count, ch);
                        ASSERT_EQ (tapsTogether[ch * lineCount + j], tapsAlone[ch * lineCount + j])
                            << "line " << j << ", channel " << ch << " at " << at;
                    }
                at += size_t (count);
            }
            for (size_t j = 0; j < lineCount; ++j)
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    // After the last chunk the rings, write indices and counters must match as
                    // well.
                    EXPECT_EQ (together[j]->rings[ch].storage, alone[j]->rings[ch].storage);
                    EXPECT_EQ (together[j]->rings[ch].writeIndex, alone[j]->rings[ch].writeIndex);
                    EXPECT_EQ (together[j]->readers[ch].counter, alone[j]->readers[ch].counter);
                }
        }

    // Lines without the channels asked for give nothing to run.
    DelayLine mono (38.0f), stereo (38.0f);
    mono.prepare (1, rate);
    stereo.prepare (2, rate);
    DelayLine* mixed[] { &stereo, &mono };
    // One mono line empties the two-channel request for the whole set, while one channel, which
    // both lines have, yields 2.
    EXPECT_EQ (DelayLine::gather (mixed, 2, 2).size, 0u);
    EXPECT_EQ (DelayLine::gather (mixed, 2, 1).size, 2u);
}
