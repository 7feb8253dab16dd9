#include "dsp/BiquadFilter.h"
#include "dsp/vector/VectorOps.h"
#include "support/IsaScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

struct Setting
{
    unsigned int type;
    float frequency;
    float resonanceDb;
    float gainDb;
};

BiquadCoefficients coefficientsFor (const Setting& s, float sampleRate)
{
    BiquadCoefficients c;
    c.sampleRate = sampleRate;
    c.compute (s.frequency, s.resonanceDb, s.gainDb, s.type);
    return c;
}

// H(e^jw) of the section, in double.
Complex response (const BiquadCoefficients& c, double frequency)
{
    const Complex z1 = std::polar (1.0, -2.0 * pi * frequency / c.sampleRate);
    const Complex z2 = z1 * z1;
    return (double (c.b0) + double (c.b1) * z1 + double (c.b2) * z2) / (1.0 + double (c.a1) * z1 + double (c.a2) * z2);
}

// First-order effect of rounding every coefficient (and K) by a few float
// epsilon on H(e^jw): large only near poles close to the unit circle.
double roundingTolerance (const BiquadCoefficients& c, double frequency)
{
    const Complex z1 = std::polar (1.0, -2.0 * pi * frequency / c.sampleRate);
    const double denominator = std::abs (1.0 + double (c.a1) * z1 + double (c.a2) * z1 * z1);
    const double numeratorSize = std::fabs (c.b0) + std::fabs (c.b1) + std::fabs (c.b2);
    const double denominatorSize = 1.0 + std::fabs (c.a1) + std::fabs (c.a2);
    return 4.0 * FLT_EPSILON * (numeratorSize + std::abs (response (c, frequency)) * denominatorSize) / denominator;
}

double decibels (double magnitude) { return 20.0 * std::log10 (magnitude); }

// The analogue prototype H(s) whose bilinear transform the table is, at
// s = j tan(pi f / fs) / tan(pi f0 / fs): the digital response equals it
// exactly (phase included) for every f below Nyquist.
Complex prototype (const Setting& s, double sampleRate, double frequency)
{
    const Complex p (0.0, std::tan (pi * frequency / sampleRate) / std::tan (pi * s.frequency / sampleRate));
    const Complex pp = p * p;
    const double Q = std::pow (10.0, s.resonanceDb / 20.0);
    const double gainDb = s.type == BiquadFilterType::Peak ? s.gainDb : s.resonanceDb;
    const double V = std::pow (10.0, std::fabs (gainDb) / 20.0);
    const bool boost = gainDb >= 0.0;
    const double r2 = std::sqrt (2.0), r2V = std::sqrt (2.0 * V);
    const Complex resonant = pp + p / Q + 1.0;
    switch (s.type)
    {
        case BiquadFilterType::LowPass: return 1.0 / resonant;
        case BiquadFilterType::HighPass: return pp / resonant;
        case BiquadFilterType::BandPass: return (p / Q) / resonant;
        case BiquadFilterType::Notch: return (pp + 1.0) / resonant;
        case BiquadFilterType::Peak:
            return boost ? (pp + V * p / Q + 1.0) / resonant : resonant / (pp + V * p / Q + 1.0);
        case BiquadFilterType::LowShelf:
            return boost ? (pp + r2V * p + V) / (pp + r2 * p + 1.0) : (pp + r2 * p + 1.0) / (pp + r2V * p + V);
        case BiquadFilterType::HighShelf:
            return boost ? (V * pp + r2V * p + 1.0) / (pp + r2 * p + 1.0) : (pp + r2 * p + 1.0) / (V * pp + r2V * p + 1.0);
        case BiquadFilterType::AllPass: return (pp - p / Q + 1.0) / resonant;
        default: return 0.0;
    }
}

// Every type, the boost and cut forms where they differ, several corners and resonances.
std::vector<Setting> allSettings()
{
    std::vector<Setting> settings;
    for (unsigned int type = 0; type < 8; ++type)
        for (const float frequency : { 400.0f, 2500.0f, 9000.0f })
            for (const float resonanceDb : { -6.0f, -3.0f, 0.0f, 4.5f })
                for (const float gainDb : { -9.0f, 6.0f })
                    settings.push_back ({ type, frequency, resonanceDb, gainDb });
    return settings;
}

const double probeFrequencies[] { 30.0, 200.0, 400.0, 1000.0, 2500.0, 6000.0, 9000.0, 15000.0, 21000.0 };

// y = TDF-II recursion in double over float coefficients, as the vector section keeps its delay line.
struct ReferenceSection
{
    double s1 = 0.0, s2 = 0.0;

    void run (const BiquadCoefficients& c, float* samples, size_t count)
    {
        for (size_t n = 0; n < count; ++n)
        {
            const double x = samples[n];
            const double y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            samples[n] = static_cast<float> (y);
        }
    }
};

std::vector<float> noise (size_t count, unsigned seed)
{
    std::vector<float> out (count);
    uint32_t state = seed;
    for (auto& v : out)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

BiquadFilterParameters constants (float frequency, float resonanceDb, float gainDb = 0.0f)
{
    BiquadFilterParameters p;
    p.frequency = frequency;
    p.resonanceDb = resonanceDb;
    p.gainDb = gainDb;
    return p;
}

// Runs `signal` through `filter` channel 0 in blocks of at most 4096.
void processInBlocks (BiquadFilter& filter, std::vector<float>& signal, const BiquadFilterParameters& p, size_t channel = 0)
{
    for (size_t done = 0; done < signal.size(); done += 4096)
        filter.process (signal.data() + done, std::min<size_t> (4096, signal.size() - done), channel, p);
}

class BiquadFilterTest : public ::testing::Test
{
protected:
    void SetUp() override { vec::initialise(); }
};
} // namespace

TEST_F (BiquadFilterTest, ResponseOfEveryTypeMatchesItsAnaloguePrototype)
{
    for (const float sampleRate : { 44100.0f, 96000.0f })
        for (const Setting& s : allSettings())
        {
            const BiquadCoefficients c = coefficientsFor (s, sampleRate);
            for (const double f : probeFrequencies)
            {
                const Complex expected = prototype (s, sampleRate, f);
                const Complex actual = response (c, f);
                EXPECT_LT (std::abs (actual - expected), roundingTolerance (c, f))
                    << "type " << s.type << " f0 " << s.frequency << " res " << s.resonanceDb << " gain " << s.gainDb
                    << " fs " << sampleRate << " at " << f << " Hz: " << actual << " vs " << expected;
            }
        }
}

TEST_F (BiquadFilterTest, NamedResponses)
{
    // The chorus default: low shelf at 400 Hz, -3 dB. H(1) and H(-1) in closed form.
    BiquadCoefficients shelf = coefficientsFor ({ BiquadFilterType::LowShelf, 400.0f, -3.0f, 0.0f }, 44100.0f);
    const double dc = (shelf.b0 + double (shelf.b1) + shelf.b2) / (1.0 + shelf.a1 + shelf.a2);
    const double nyquist = (shelf.b0 - double (shelf.b1) + shelf.b2) / (1.0 - shelf.a1 + shelf.a2);
    EXPECT_NEAR (decibels (dc), -3.0, 1e-3);
    EXPECT_NEAR (decibels (nyquist), 0.0, 1e-4);
    EXPECT_NEAR (decibels (std::abs (response (shelf, 10.0))), -3.0, 0.01);
    EXPECT_NEAR (decibels (std::abs (response (shelf, 15000.0))), 0.0, 0.01);
    // The same with +3 dB is the mirror image.
    shelf = coefficientsFor ({ BiquadFilterType::LowShelf, 400.0f, 3.0f, 0.0f }, 44100.0f);
    EXPECT_NEAR (decibels (std::abs (response (shelf, 10.0))), 3.0, 0.01);
    EXPECT_NEAR (decibels (std::abs (response (shelf, 15000.0))), 0.0, 0.01);

    // High-pass with -3 dB resonance: Q = 10^-0.15 = 0.708, which is |H| at the
    // corner (-3.00 dB; a true Butterworth Q of 0.7071 would give -3.01 dB).
    const BiquadCoefficients highPass = coefficientsFor ({ BiquadFilterType::HighPass, 1000.0f, -3.0f, 0.0f }, 44100.0f);
    EXPECT_NEAR (std::abs (response (highPass, 1000.0)), 0.708, 5e-4);
    EXPECT_NEAR (decibels (std::abs (response (highPass, 1000.0))), -3.0, 1e-3);
    EXPECT_NEAR (decibels (std::abs (response (highPass, 10.0))), -80.0, 0.1); // 12 dB per octave
    EXPECT_NEAR (std::abs (response (highPass, 15000.0)), 1.0, 1e-3);
    // Butterworth-like: Q a hair above 1/sqrt(2) leaves a bump of 3e-6 at most.
    for (double f = 1000.0; f < 22000.0; f += 250.0)
        EXPECT_LE (std::abs (response (highPass, f)), 1.0 + 1e-5) << f;

    // Peak with 0 dB gain: b0 = 1, b1 = a1, b2 = a2, flat.
    for (const float resonanceDb : { -6.0f, 0.0f, 12.0f })
    {
        const BiquadCoefficients peak = coefficientsFor ({ BiquadFilterType::Peak, 1500.0f, resonanceDb, 0.0f }, 44100.0f);
        EXPECT_NEAR (peak.b0, 1.0f, 1.2e-7f); // x * (1 / x) in float: within one rounding
        EXPECT_EQ (peak.b1, peak.a1);
        EXPECT_EQ (peak.b2, peak.a2);
        for (const double f : probeFrequencies)
            EXPECT_NEAR (std::abs (response (peak, f)), 1.0, 1e-5) << f;
    }
    // Peak gain is reached at the centre, boost and cut.
    for (const float gainDb : { -12.0f, 9.0f })
    {
        const BiquadCoefficients peak = coefficientsFor ({ BiquadFilterType::Peak, 3000.0f, 2.0f, gainDb }, 44100.0f);
        EXPECT_NEAR (decibels (std::abs (response (peak, 3000.0))), gainDb, 1e-3);
    }

    // All-pass: unit magnitude everywhere, phase -180 degrees at the corner.
    for (const float resonanceDb : { -6.0f, 0.0f, 10.0f })
    {
        const BiquadCoefficients allPass = coefficientsFor ({ BiquadFilterType::AllPass, 2000.0f, resonanceDb, 0.0f }, 44100.0f);
        for (double f = 5.0; f < 22050.0; f += 97.0)
            EXPECT_NEAR (std::abs (response (allPass, f)), 1.0, 1e-6) << f;
        EXPECT_NEAR (std::abs (std::arg (response (allPass, 2000.0))), pi, 1e-4);
    }

    // Notch: a zero on the unit circle at the centre; band-pass: unity there.
    const BiquadCoefficients notch = coefficientsFor ({ BiquadFilterType::Notch, 1000.0f, 0.0f, 0.0f }, 44100.0f);
    EXPECT_EQ (notch.b0, notch.b2);
    EXPECT_LT (std::abs (response (notch, 1000.0)), 1e-4);
    EXPECT_NEAR (std::abs (response (notch, 20.0)), 1.0, 1e-3);
    const BiquadCoefficients bandPass = coefficientsFor ({ BiquadFilterType::BandPass, 1000.0f, 6.0f, 0.0f }, 44100.0f);
    EXPECT_NEAR (std::abs (response (bandPass, 1000.0)), 1.0, 1e-4);

    // High shelf: the gain (from the resonance input) above, 0 dB below.
    const BiquadCoefficients highShelf = coefficientsFor ({ BiquadFilterType::HighShelf, 2000.0f, -6.0f, 20.0f }, 44100.0f);
    EXPECT_NEAR (decibels (std::abs (response (highShelf, 20.0))), 0.0, 0.01);
    EXPECT_NEAR (decibels (std::abs (response (highShelf, 22000.0))), -6.0, 0.01);
}

TEST_F (BiquadFilterTest, TypeAboveSevenLeavesCoefficientsUnchanged)
{
    BiquadCoefficients c = coefficientsFor ({ BiquadFilterType::LowPass, 1000.0f, 0.0f, 0.0f }, 44100.0f);
    const BiquadCoefficients before = c;
    c.compute (3000.0f, 6.0f, 3.0f, 8);
    EXPECT_EQ (c.b0, before.b0);
    EXPECT_EQ (c.b1, before.b1);
    EXPECT_EQ (c.b2, before.b2);
    EXPECT_EQ (c.a1, before.a1);
    EXPECT_EQ (c.a2, before.a2);
}

// The block's output for a sine, after settling, is the section's H(e^jw) in
// amplitude and phase. Frequencies are multiples of 10 Hz at 48 kHz, so the
// 4,800-sample window holds whole periods and the projection is exact.
TEST_F (BiquadFilterTest, SteadyStateSineMatchesResponse)
{
    const float sampleRate = 48000.0f;
    const size_t settle = 24000, window = 4800;
    for (unsigned int type = 0; type < 8; ++type)
    {
        const Setting s { type, 1200.0f, type == BiquadFilterType::Peak ? 3.0f : -3.0f, -8.0f };
        BiquadFilter filter (type);
        filter.prepare (2, sampleRate);
        const BiquadCoefficients c = coefficientsFor (s, sampleRate);
        for (const double f : { 100.0, 600.0, 1200.0, 3000.0, 9000.0, 20000.0 })
        {
            filter.prepare (2, sampleRate); // fresh memory for every tone
            std::vector<float> signal (settle + window);
            for (size_t n = 0; n < signal.size(); ++n)
                signal[n] = static_cast<float> (std::sin (2.0 * pi * f * double (n) / sampleRate));
            processInBlocks (filter, signal, constants (s.frequency, s.resonanceDb, s.gainDb));

            double inPhase = 0.0, quadrature = 0.0;
            for (size_t n = settle; n < signal.size(); ++n)
            {
                const double w = 2.0 * pi * f * double (n) / sampleRate;
                inPhase += signal[n] * std::sin (w);
                quadrature += signal[n] * std::cos (w);
            }
            const Complex measured (2.0 * inPhase / window, 2.0 * quadrature / window);
            const Complex expected = response (c, f);
            EXPECT_LT (std::abs (measured - expected), 2e-4)
                << "type " << type << " at " << f << " Hz: " << measured << " vs " << expected;
            EXPECT_LT (std::abs (expected - prototype (s, sampleRate, f)), roundingTolerance (c, f));
        }
    }
}

TEST_F (BiquadFilterTest, RecomputesOnlyWhenAnInputChanges)
{
    BiquadFilter filter (BiquadFilterType::LowShelf);
    filter.prepare (2, 44100.0);
    std::vector<float> block (512, 0.25f);
    const BiquadFilterParameters p = constants (400.0f, -3.0f);

    filter.process (block.data(), block.size(), 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 1u);
    filter.process (block.data(), block.size(), 1, p);
    filter.process (block.data(), block.size(), 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 1u);

    // Exact comparison: the smallest change counts.
    filter.process (block.data(), block.size(), 0, constants (std::nextafter (400.0f, 500.0f), -3.0f));
    EXPECT_EQ (filter.coefficientComputations(), 2u);
    filter.process (block.data(), block.size(), 0, constants (std::nextafter (400.0f, 500.0f), -2.0f));
    EXPECT_EQ (filter.coefficientComputations(), 3u);
    // The gain is compared too, even for a type that ignores it.
    filter.process (block.data(), block.size(), 0, constants (std::nextafter (400.0f, 500.0f), -2.0f, 1.0f));
    EXPECT_EQ (filter.coefficientComputations(), 4u);
    // A type change takes effect at the next call.
    filter.filterType = BiquadFilterType::HighPass;
    filter.process (block.data(), block.size(), 0, constants (std::nextafter (400.0f, 500.0f), -2.0f, 1.0f));
    EXPECT_EQ (filter.coefficientComputations(), 5u);
    EXPECT_EQ (filter.cachedType, int (BiquadFilterType::HighPass));
    // A zero-length call and reset compute nothing.
    filter.reset();
    filter.process (block.data(), 0, 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 5u);
}

TEST_F (BiquadFilterTest, NewSampleRateForcesRecomputation)
{
    BiquadFilter filter (BiquadFilterType::HighPass);
    filter.prepare (2, 44100.0);
    std::vector<float> block (256, 0.5f);
    const BiquadFilterParameters p = constants (1000.0f, -3.0f);
    filter.process (block.data(), block.size(), 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 1u);

    filter.prepare (2, 44100.0); // same rate: nothing to redo
    filter.process (block.data(), block.size(), 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 1u);

    filter.prepare (1, 96000.0);
    EXPECT_TRUE (filter.coefficientsDirty);
    EXPECT_EQ (filter.coefficients.sampleRate, 96000.0f);
    filter.process (block.data(), block.size(), 0, p);
    EXPECT_EQ (filter.coefficientComputations(), 2u);
    EXPECT_FALSE (filter.coefficientsDirty);
    const BiquadCoefficients expected = coefficientsFor ({ BiquadFilterType::HighPass, 1000.0f, -3.0f, 0.0f }, 96000.0f);
    EXPECT_EQ (filter.coefficients.b0, expected.b0);
    EXPECT_EQ (filter.coefficients.a1, expected.a1);
    EXPECT_EQ (filter.coefficients.a2, expected.a2);
    EXPECT_EQ (filter.states.size(), 1u);
}

// One call of N samples equals two calls of N/2; channels keep separate
// memory; reset leaves the memory alone; prepare starts it from zero.
TEST_F (BiquadFilterTest, MemoryCarriesAcrossCallsPerChannel)
{
    const std::vector<float> input = noise (2048, 7);
    const BiquadFilterParameters p = constants (700.0f, 6.0f);

    BiquadFilter whole (BiquadFilterType::LowPass);
    whole.prepare (2, 44100.0);
    std::vector<float> expected (input);
    whole.process (expected.data(), expected.size(), 0, p);

    BiquadFilter split (BiquadFilterType::LowPass);
    split.prepare (2, 44100.0);
    std::vector<float> actual (input);
    std::vector<float> other = noise (1024, 99);
    split.process (actual.data(), 1024, 0, p);
    split.process (other.data(), other.size(), 1, p); // the other channel in between
    split.reset();                                    // does not clear the memory
    split.process (actual.data() + 1024, 1024, 0, p);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ (actual[n], expected[n]) << n;

    // prepare again: memory from zero, so the first call repeats exactly.
    split.prepare (2, 44100.0);
    std::vector<float> again (input.begin(), input.begin() + 1024);
    split.process (again.data(), again.size(), 0, p);
    for (size_t n = 0; n < again.size(); ++n)
        ASSERT_EQ (again[n], expected[n]) << n;
}

// A change of coefficients (frequency, then type with the kernel's reset)
// keeps the delay line: matches a double recursion that only swaps taps.
TEST_F (BiquadFilterTest, MemoryCarriesAcrossCoefficientChanges)
{
    const float sampleRate = 44100.0f;
    const std::vector<float> input = noise (3000, 3);
    const Setting first { BiquadFilterType::LowShelf, 400.0f, -3.0f, 0.0f };
    const Setting second { BiquadFilterType::LowShelf, 2000.0f, 5.0f, 0.0f };
    const Setting third { BiquadFilterType::HighPass, 2000.0f, 5.0f, 0.0f };

    BiquadFilter filter (BiquadFilterType::LowShelf);
    filter.prepare (2, sampleRate);
    std::vector<float> actual (input);
    filter.process (actual.data(), 1000, 0, constants (first.frequency, first.resonanceDb));
    filter.process (actual.data() + 1000, 1000, 0, constants (second.frequency, second.resonanceDb));
    filter.filterType = BiquadFilterType::HighPass;
    filter.reset();
    filter.process (actual.data() + 2000, 1000, 0, constants (third.frequency, third.resonanceDb));
    EXPECT_EQ (filter.coefficientComputations(), 3u);

    ReferenceSection reference;
    std::vector<float> expected (input);
    reference.run (coefficientsFor (first, sampleRate), expected.data(), 1000);
    reference.run (coefficientsFor (second, sampleRate), expected.data() + 1000, 1000);
    reference.run (coefficientsFor (third, sampleRate), expected.data() + 2000, 1000);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (actual[n], expected[n], 1e-5) << n;

    // The carried memory matters: restarting from zero at a change differs.
    std::vector<float> restarted (input.begin() + 2000, input.end());
    ReferenceSection fresh;
    fresh.run (coefficientsFor (third, sampleRate), restarted.data(), 4);
    EXPECT_GT (std::abs (restarted[0] - expected[2000]), 1e-3);
}

// With frequency and resonance buffers the coefficients follow sample t of
// every updateInterval sub-block; with only one of them (or a gain buffer)
// the call is one sub-block read at its first sample.
TEST_F (BiquadFilterTest, PerSampleBuffersUpdateEveryInterval)
{
    const float sampleRate = 48000.0f;
    const size_t count = 300;
    const std::vector<float> input = noise (count, 11);
    std::vector<float> frequency (count), resonance (count), gain (count);
    for (size_t n = 0; n < count; ++n)
    {
        frequency[n] = 500.0f + 10.0f * float (n);
        resonance[n] = -3.0f + 0.02f * float (n);
        gain[n] = -6.0f + 0.05f * float (n);
    }

    BiquadFilterParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.resonanceDbBuffer = resonance.data();
    p.useResonanceDbBuffer = true;
    p.gainDbBuffer = gain.data();
    p.useGainDbBuffer = true;

    BiquadFilter filter (BiquadFilterType::Peak);
    filter.updateInterval = 64;
    filter.prepare (2, sampleRate);
    std::vector<float> actual (input);
    filter.process (actual.data(), count, 1, p);
    EXPECT_EQ (filter.coefficientComputations(), 5u); // 64 + 64 + 64 + 64 + 44

    ReferenceSection reference;
    std::vector<float> expected (input);
    for (size_t t = 0; t < count; t += 64)
    {
        const Setting s { BiquadFilterType::Peak, frequency[t], resonance[t], gain[t] };
        reference.run (coefficientsFor (s, sampleRate), expected.data() + t, std::min<size_t> (64, count - t));
    }
    for (size_t n = 0; n < count; ++n)
        ASSERT_NEAR (actual[n], expected[n], 1e-5) << n;
    EXPECT_EQ (filter.cachedFrequency, frequency[256]);

    // Only the frequency buffer (the gain buffer alone never splits): one sub-block.
    p.useResonanceDbBuffer = false;
    p.resonanceDb = 1.0f;
    BiquadFilter single (BiquadFilterType::Peak);
    single.updateInterval = 64;
    single.prepare (1, sampleRate);
    std::vector<float> one (input);
    single.process (one.data(), count, 0, p);
    EXPECT_EQ (single.coefficientComputations(), 1u);
    ReferenceSection singleReference;
    std::vector<float> oneExpected (input);
    singleReference.run (coefficientsFor ({ BiquadFilterType::Peak, frequency[0], 1.0f, gain[0] }, sampleRate), oneExpected.data(), count);
    for (size_t n = 0; n < count; ++n)
        ASSERT_NEAR (one[n], oneExpected[n], 1e-5) << n;

    // updateInterval 4096 (the chorus input filter): one update per block.
    p.useResonanceDbBuffer = true;
    BiquadFilter chorusLike (BiquadFilterType::LowShelf);
    chorusLike.updateInterval = 4096;
    chorusLike.prepare (2, sampleRate);
    std::vector<float> block (input);
    chorusLike.process (block.data(), count, 0, p);
    EXPECT_EQ (chorusLike.coefficientComputations(), 1u);
}

TEST_F (BiquadFilterTest, StagesRunInSeries)
{
    const std::vector<float> input = noise (1000, 5);
    const BiquadFilterParameters p = constants (3000.0f, 3.0f);

    BiquadFilter twoStage (BiquadFilterType::LowPass);
    twoStage.stagesPerChannel = 2;
    twoStage.stagesUsed = 2;
    twoStage.prepare (2, 44100.0);
    EXPECT_EQ (twoStage.states.size(), 4u);
    std::vector<float> actual (input);
    twoStage.process (actual.data(), 500, 1, p);
    twoStage.process (actual.data() + 500, 500, 1, p);

    BiquadFilter first (BiquadFilterType::LowPass), second (BiquadFilterType::LowPass);
    first.prepare (1, 44100.0);
    second.prepare (1, 44100.0);
    std::vector<float> expected (input);
    first.process (expected.data(), 500, 0, p);
    second.process (expected.data(), 500, 0, p);
    first.process (expected.data() + 500, 500, 0, p);
    second.process (expected.data() + 500, 500, 0, p);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ (actual[n], expected[n]) << n;
}

// The stereo pass is the per-channel pass run on two channels at once: the
// same samples bit for bit, over per-sample buffers split into sub-blocks,
// two stages and memory carried across calls.
TEST_F (BiquadFilterTest, StereoPassEqualsOneCallPerChannel)
{
    const size_t count = 300;
    const std::vector<float> left = noise (count, 21), right = noise (count, 22);
    std::vector<float> frequency (count), resonance (count);
    for (size_t n = 0; n < count; ++n)
    {
        frequency[n] = 800.0f + 7.0f * float (n);
        resonance[n] = 4.0f - 0.03f * float (n);
    }
    BiquadFilterParameters p;
    p.frequencyBuffer = frequency.data();
    p.useFrequencyBuffer = true;
    p.resonanceDbBuffer = resonance.data();
    p.useResonanceDbBuffer = true;
    p.gainDb = 9.0f;

    auto make = []
    {
        auto filter = std::make_unique<BiquadFilter> (BiquadFilterType::Peak);
        filter->updateInterval = 64;
        filter->stagesPerChannel = filter->stagesUsed = 2;
        filter->prepare (2, 48000.0);
        return filter;
    };
    auto stereo = make(), perChannel = make();
    std::vector<float> l1 (left), r1 (right), l2 (left), r2 (right);
    for (size_t start : { size_t (0), size_t (170) })
    {
        const size_t length = start == 0 ? 170 : count - 170;
        stereo->processStereo (l1.data() + start, r1.data() + start, length, p);
        perChannel->process (l2.data() + start, length, 0, p);
        perChannel->process (r2.data() + start, length, 1, p);
    }
    for (size_t n = 0; n < count; ++n)
    {
        ASSERT_EQ (l1[n], l2[n]) << n;
        ASSERT_EQ (r1[n], r2[n]) << n;
    }
    EXPECT_NE (l1, left);

    // A filter with one channel has no second state: both signals stay as they are.
    BiquadFilter mono (BiquadFilterType::Peak);
    mono.prepare (1, 48000.0);
    std::vector<float> l3 (left), r3 (right);
    mono.processStereo (l3.data(), r3.data(), count, p);
    EXPECT_EQ (l3, left);
    EXPECT_EQ (r3, right);
}

// The stereo pass from separate inputs: NaN, infinity and absurd values as 0, then the gain,
// then the filter, bit for bit as those steps one after the other, on both
// instruction sets, in the single-pass case (one section, coefficients taken
// once) and the stepwise one (two stages over per-sample buffers).
TEST_F (BiquadFilterTest, StereoPassFromInputsCleansScalesAndFilters)
{
    const size_t count = 300;
    std::vector<float> left = noise (count, 23), right = noise (count, 24);
    left[5] = std::numeric_limits<float>::quiet_NaN();
    right[171] = -std::numeric_limits<float>::infinity();
    left[200] = 1.0e30f;
    right[7] = -1.0e7f;
    std::vector<float> resonance (count);
    for (size_t n = 0; n < count; ++n)
        resonance[n] = 4.0f - 0.03f * float (n);

    for (const vec::Isa isa : supportedIsas())
        for (const bool singlePass : { true, false })
            for (const float gain : { 1.0f, 0.5f })
            {
                SCOPED_TRACE (std::string (isaName (isa)) + (singlePass ? ", single pass" : ", stepwise") + ", gain "
                              + std::to_string (gain));
                IsaScope scope (isa);
                BiquadFilterParameters p;
                p.frequency = 900.0f;
                p.resonanceDbBuffer = resonance.data();
                p.useResonanceDbBuffer = true;
                std::vector<float> frequency (count, 1200.0f);
                if (! singlePass)
                {
                    p.frequencyBuffer = frequency.data();
                    p.useFrequencyBuffer = true;
                }
                auto make = [singlePass]
                {
                    auto filter = std::make_unique<BiquadFilter> (BiquadFilterType::LowShelf);
                    filter->updateInterval = 64;
                    filter->stagesPerChannel = filter->stagesUsed = singlePass ? 1 : 2;
                    filter->prepare (2, 48000.0);
                    return filter;
                };
                auto fused = make(), stepwise = make();
                std::vector<float> l1 (count, 7.0f), r1 (count, 7.0f), l2 (left), r2 (right);
                for (size_t start : { size_t (0), size_t (170) })
                {
                    const size_t length = start == 0 ? 170 : count - 170;
                    const bool replaced = fused->processStereo (left.data() + start, right.data() + start, l1.data() + start,
                                                                r1.data() + start, length, p, gain);
                    EXPECT_TRUE (replaced);
                    vec::copySignal (l2.data() + start, l2.data() + start, length);
                    vec::copySignal (r2.data() + start, r2.data() + start, length);
                    vec::multiplyConstant (l2.data() + start, gain, l2.data() + start, length);
                    vec::multiplyConstant (r2.data() + start, gain, r2.data() + start, length);
                    stepwise->processStereo (l2.data() + start, r2.data() + start, length, p);
                }
                for (size_t n = 0; n < count; ++n)
                {
                    ASSERT_EQ (l1[n], l2[n]) << n;
                    ASSERT_EQ (r1[n], r2[n]) << n;
                }
                // Clean input reports nothing replaced.
                EXPECT_FALSE (fused->processStereo (l2.data(), r2.data(), l1.data(), r1.data(), count, p, gain));
            }
}
