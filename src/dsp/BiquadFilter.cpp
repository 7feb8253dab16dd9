/*
 * Biquad filtering in three layers. BiquadCoefficients::compute turns a frequency, a resonance in
 * dB and a gain into coefficients normalised to a0 = 1 for eight response types. VectorBiquadState
 * wraps one vector-library section, rebuilding it only when its taps change and carrying its delay
 * line across rebuilds. BiquadFilter owns channelCount × stagesPerChannel sections, stored so a
 * section's index is channel + stage × channelCount; it caches the last coefficients and runs each
 * channel's stages in series. prepare must run first, since it creates the sections.
 */
#include "dsp/BiquadFilter.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Coefficients. Single precision unless stated. For the shelves, the terms
// with sqrt(2) (a double square root) and the normalisation are evaluated in
// double and converted to float, K * K staying a float product; sqrt(2V) is
// a float square root.

void BiquadCoefficients::compute (float frequency, float resonanceDb, float gainDb, unsigned int filterType)
{
    // Types above AllPass leave the previous coefficients as they were.
    if (filterType > BiquadFilterType::AllPass)
        return;

    constexpr double pi = 3.14159265358979323846;
    // Bilinear pre-warp, K = tan(π f / fs): at fs = 48000 and f = 12000 it is tan(π/4) = 1.
    const float K = std::tan (static_cast<float> (static_cast<double> (frequency) * pi / static_cast<double> (sampleRate)));
    // Resonance in dB becomes Q = 10^(dB/20): 0 dB gives Q = 1, and -3 dB gives about 0.708.
    const float Q = static_cast<float> (std::pow (10.0, static_cast<double> (resonanceDb) * 0.05));
    // Only Peak takes gainDb; the shelves take their gain from resonanceDb and never use Q, so for
    // them resonance sets the shelf level.
    const float gain = filterType == BiquadFilterType::Peak ? gainDb : resonanceDb;
    const float V = std::pow (10.0f, std::fabs (gain) / 20.0f);
    // 0 dB counts as a boost, and with V = 1 the Peak and shelf boost forms reduce to b = a, a
    // flat response.
    const bool boost = gain >= 0.0f;

    const float KK = K * K;
    const float KQ = K / Q;

    switch (filterType)
    {
        case BiquadFilterType::LowPass:
        {
            // n divides every term by a0. With K = 1 and Q = 1, n = 1/3 and b = 1/3, 2/3, 1/3, a1
            // = 0, a2 = 1/3, so the DC gain (b0+b1+b2)/(1+a1+a2) is exactly 1.
            const float n = 1.0f / (1.0f + KQ + KK);
            b0 = KK * n;
            b1 = 2.0f * b0;
            b2 = b0;
            a1 = 2.0f * (KK - 1.0f) * n;
            a2 = (1.0f - KQ + KK) * n;
            break;
        }
        case BiquadFilterType::HighPass:
        {
            const float n = 1.0f / (1.0f + KQ + KK);
            // The numerator 1, -2, 1 has a double zero at z = 1, so DC is fully removed.
            b0 = n;
            b1 = -2.0f * n;
            b2 = n;
            a1 = 2.0f * (KK - 1.0f) * n;
            a2 = (1.0f - KQ + KK) * n;
            break;
        }
        case BiquadFilterType::BandPass:
        {
            const float n = 1.0f / (1.0f + KQ + KK);
            // b1 = 0 and b2 = -b0 put zeros at z = 1 and z = -1, so neither DC nor Nyquist passes.
            b0 = KQ * n;
            b1 = 0.0f;
            b2 = -b0;
            a1 = 2.0f * (KK - 1.0f) * n;
            a2 = (1.0f - KQ + KK) * n;
            break;
        }
        case BiquadFilterType::Notch:
        {
            const float n = 1.0f / (1.0f + KQ + KK);
            // b0 = b2 puts the zeros on the unit circle, at the angle 2·atan(K) = 2π f / fs, the
            // set frequency; a1 = b1, and only the K/Q term of a2 differs.
            b0 = (1.0f + KK) * n;
            b1 = 2.0f * (KK - 1.0f) * n;
            b2 = b0;
            a1 = b1;
            a2 = (1.0f - KQ + KK) * n;
            break;
        }
        case BiquadFilterType::Peak:
        {
            // The cut branch moves V·K/Q into the denominator, so its response is the exact
            // reciprocal of a boost by the same number of dB.
            const float VKQ = V * K / Q;
            if (boost)
            {
                const float n = 1.0f / (1.0f + KQ + KK);
                b0 = (1.0f + VKQ + KK) * n;
                b1 = 2.0f * (KK - 1.0f) * n;
                b2 = (1.0f - VKQ + KK) * n;
                a1 = b1;
                a2 = (1.0f - KQ + KK) * n;
            }
            else
            {
                const float n = 1.0f / (1.0f + VKQ + KK);
                b0 = (1.0f + KQ + KK) * n;
                b1 = 2.0f * (KK - 1.0f) * n;
                b2 = (1.0f - KQ + KK) * n;
                a1 = b1;
                a2 = (1.0f - VKQ + KK) * n;
            }
            break;
        }
        case BiquadFilterType::LowShelf:
        {
            // For a boost the gain works out to V at DC and 1 at Nyquist: the b terms sum to
            // 4·V·K²·n against 4·K²·n for 1 + a1 + a2.
            const double sqrt2K = std::sqrt (2.0) * K;
            const float sqrt2VK = std::sqrt (2.0f * V) * K;
            if (boost)
            {
                const float n = static_cast<float> (1.0 / (1.0 + sqrt2K + KK));
                b0 = (1.0f + sqrt2VK + V * KK) * n;
                b1 = 2.0f * (V * KK - 1.0f) * n;
                b2 = (1.0f - sqrt2VK + V * KK) * n;
                a1 = 2.0f * (KK - 1.0f) * n;
                a2 = static_cast<float> ((1.0 - sqrt2K + KK) * n);
            }
            else
            {
                // The cut swaps the boost's numerator and denominator, giving 1/V at DC: -3 dB
                // gives V ≈ 1.413 and a DC gain of about 0.708.
                const float n = static_cast<float> (1.0 / static_cast<double> (1.0f + sqrt2VK + V * KK));
                b0 = static_cast<float> ((1.0 + sqrt2K + KK) * n);
                b1 = 2.0f * (KK - 1.0f) * n;
                b2 = static_cast<float> ((1.0 - sqrt2K + KK) * n);
                a1 = 2.0f * (V * KK - 1.0f) * n;
                a2 = (1.0f - sqrt2VK + V * KK) * n;
            }
            break;
        }
        case BiquadFilterType::HighShelf:
        {
            // The mirror of the low shelf: gain 1 at DC, and V at Nyquist for a boost or 1/V for a
            // cut.
            const double sqrt2K = std::sqrt (2.0) * K;
            const float sqrt2VK = std::sqrt (2.0f * V) * K;
            if (boost)
            {
                const float n = static_cast<float> (1.0 / (1.0 + sqrt2K + KK));
                b0 = (V + sqrt2VK + KK) * n;
                b1 = 2.0f * (KK - V) * n;
                b2 = (V - sqrt2VK + KK) * n;
                a1 = 2.0f * (KK - 1.0f) * n;
                a2 = static_cast<float> ((1.0 - sqrt2K + KK) * n);
            }
            else
            {
                const float n = static_cast<float> (1.0 / static_cast<double> (V + sqrt2VK + KK));
                b0 = static_cast<float> ((1.0 + sqrt2K + KK) * n);
                b1 = 2.0f * (KK - 1.0f) * n;
                b2 = static_cast<float> ((1.0 - sqrt2K + KK) * n);
                a1 = 2.0f * (KK - V) * n;
                a2 = (V - sqrt2VK + KK) * n;
            }
            break;
        }
        case BiquadFilterType::AllPass:
        {
            // The numerator is the denominator reversed (b0 = a2, b1 = a1, b2 = a0 = 1), so the
            // magnitude is 1 at every frequency and only the phase changes.
            const float n = 1.0f / (1.0f + KQ + KK);
            b0 = (1.0f - KQ + KK) * n;
            b1 = 2.0f * (KK - 1.0f) * n;
            b2 = (1.0f + KQ + KK) * n;
            a1 = b1;
            a2 = b0;
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------

VectorBiquadState::VectorBiquadState()
    : stateMemory (vec::allocate (vec::biquadStateSize()))
{
}

// Releases the vector-library block that every build of this section reused.
VectorBiquadState::~VectorBiquadState()
{
    vec::release (stateMemory);
}

// Builds the section in the block allocated at construction. It reads the old section's two delay
// values first, so a change of coefficients carries the filter's memory on instead of restarting
// from zero. With no section yet (first run or after clearMemory) it starts from zeros.
void VectorBiquadState::rebuild (const float taps[6])
{
    // The same taps build the same section: keep it (and skip five divisions).
    // Compared as bytes: three word compares where a float compare loop costs
    // more than the filter of a short block; -0 against +0 merely rebuilds.
    if (iirState != nullptr && std::memcmp (taps, builtTaps, sizeof builtTaps) == 0)
        return;
    std::copy (taps, taps + 6, builtTaps);

    float delayLine[2] { 0.0f, 0.0f };
    if (iirState != nullptr)
        vec::biquadDelayLine (iirState, delayLine);
    iirState = vec::biquadInitialise (stateMemory, taps, delayLine);
}

void VectorBiquadState::run (const float taps[6], float* samples, size_t count)
{
    rebuild (taps);
    vec::biquadFilter (iirState, samples, count);
}

// Both sections get the same taps but keep their own delay lines; the vector call filters the two
// buffers together, in place.
void VectorBiquadState::runPair (const float taps[6], VectorBiquadState& first, float* firstSamples,
                                 VectorBiquadState& second, float* secondSamples, size_t count)
{
    first.rebuild (taps);
    second.rebuild (taps);
    vec::biquadFilterPair (first.iirState, firstSamples, second.iirState, secondSamples, count);
}

// Like runPair but reading separate inputs and scaling by gain; the returned bool is passed on as
// processStereo's result.
bool VectorBiquadState::runPairFrom (const float taps[6], VectorBiquadState& first, const float* firstIn, float* firstOut,
                                     VectorBiquadState& second, const float* secondIn, float* secondOut, float gain,
                                     size_t count)
{
    first.rebuild (taps);
    second.rebuild (taps);
    return vec::biquadFilterPairFrom (first.iirState, firstIn, firstOut, second.iirState, secondIn, secondOut, gain, count);
}

// ---------------------------------------------------------------------------

BiquadFilter::BiquadFilter (unsigned int type)
    : filterType (type)
{
}

BiquadFilter::~BiquadFilter() = default;

// A changed sample rate marks the coefficients dirty, so they are recomputed even when every
// parameter matches the cache.
void BiquadFilter::prepare (int newChannelCount, double newSampleRate)
{
    ProcessBlock::prepare (newChannelCount, newSampleRate);
    if (newSampleRate != static_cast<double> (coefficients.sampleRate))
        coefficientsDirty = true;
    coefficients.sampleRate = static_cast<float> (newSampleRate);

    // Every section is replaced, discarding its delay line, and negative counts give none. Two
    // channels of three stages make six sections, with channel 1's at indices 1, 3 and 5.
    states.clear();
    const int count = std::max (newChannelCount, 0) * std::max (stagesPerChannel, 0);
    states.reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        states.push_back (std::make_unique<VectorBiquadState>());
}

void BiquadFilter::reset()
{
    for (auto& state : states)
        state->resetHook();
}

void BiquadFilter::clearMemory()
{
    // A section without state is rebuilt from a zero delay line at its next run.
    for (auto& state : states)
        state->iirState = nullptr;
}

// A buffer is read at index t only when its flag is set and its pointer is non-null. Coefficients
// are recomputed, and counted in computations, only when a value or the type differs from the
// cache or prepare left them dirty.
void BiquadFilter::updateCoefficients (const BiquadFilterParameters& parameters, size_t t)
{
    const float frequency = parameters.useFrequencyBuffer && parameters.frequencyBuffer != nullptr
                                ? parameters.frequencyBuffer[t]
                                : parameters.frequency;
    const float resonanceDb = parameters.useResonanceDbBuffer && parameters.resonanceDbBuffer != nullptr
                                  ? parameters.resonanceDbBuffer[t]
                                  : parameters.resonanceDb;
    const float gainDb = parameters.useGainDbBuffer && parameters.gainDbBuffer != nullptr ? parameters.gainDbBuffer[t]
                                                                                            : parameters.gainDb;

    if (coefficientsDirty || frequency != cachedFrequency || resonanceDb != cachedResonanceDb || gainDb != cachedGainDb
        || static_cast<int> (filterType) != cachedType)
    {
        coefficients.compute (frequency, resonanceDb, gainDb, filterType);
        cachedFrequency = frequency;
        cachedResonanceDb = resonanceDb;
        cachedGainDb = gainDb;
        cachedType = static_cast<int> (filterType);
        coefficientsDirty = false;
        ++computations;
    }
}

// Sub-blocks are used only when both the frequency and resonance buffers are active, and a gain
// buffer alone is read just at t = 0. With updateInterval 64, a block of 256 runs four pieces of
// 64 and a block of 100 runs 64 then 36. An interval of 0 clamps to 1, and a count of 0 runs
// nothing.
template <typename Body>
void BiquadFilter::forEachSubBlock (size_t count, const BiquadFilterParameters& parameters, Body&& body)
{
    const bool split = parameters.useFrequencyBuffer && parameters.frequencyBuffer != nullptr
                       && parameters.useResonanceDbBuffer && parameters.resonanceDbBuffer != nullptr;
    const size_t subBlock = split ? static_cast<size_t> (std::clamp<uint64_t> (updateInterval, 1, count > 0 ? count : 1))
                                  : count;

    for (size_t t = 0; t < count; t += subBlock)
    {
        updateCoefficients (parameters, t);
        // a0 is fixed at 1 because compute normalises every type to it.
        const float taps[6] { coefficients.b0, coefficients.b1, coefficients.b2, 1.0f, coefficients.a1, coefficients.a2 };
        body (t, std::min (subBlock, count - t), taps);
    }
}

void BiquadFilter::process (float* samples, size_t count, size_t channel, const BiquadFilterParameters& parameters)
{
    const size_t channels = static_cast<size_t> (std::max (channelCount, 0));
    // The highest index this channel needs is channel + (stages − 1) × channels: with 2 channels
    // and 3 stages, channel 1 needs index 5, within six sections.
    const size_t stages = static_cast<size_t> (std::clamp (stagesUsed, 0, stagesPerChannel));
    // A channel without a state is a caller error; leave its samples alone.
    if (channel >= channels || channel + (stages > 0 ? stages - 1 : 0) * channels >= states.size())
        return;

    forEachSubBlock (count, parameters, [&] (size_t t, size_t length, const float* taps)
    {
        // Stages run in series and in place, each filtering what the previous stage wrote.
        for (size_t s = 0; s < stages; ++s)
        {
            VectorBiquadState& state = *states[channel + s * channels];
            state.run (taps, samples + t, length);
            state.afterProcessHook();
        }
    });
}

void BiquadFilter::processStereo (float* left, float* right, size_t count, const BiquadFilterParameters& parameters)
{
    const size_t channels = static_cast<size_t> (std::max (channelCount, 0));
    const size_t stages = static_cast<size_t> (std::clamp (stagesUsed, 0, stagesPerChannel));
    // Only channels 0 and 1 are filtered, and this check requires channel 1's last section to
    // exist.
    if (channels < 2 || 1 + (stages > 0 ? stages - 1 : 0) * channels >= states.size())
        return;

    const bool split = parameters.useFrequencyBuffer && parameters.frequencyBuffer != nullptr
                       && parameters.useResonanceDbBuffer && parameters.resonanceDbBuffer != nullptr;
    if (stages == 1 && ! split)
    {
        // One section per channel with one set of coefficients: the usual
        // case, and for short blocks the set-up below would cost more than
        // the filter itself.
        updateCoefficients (parameters, 0);
        const float taps[6] { coefficients.b0, coefficients.b1, coefficients.b2, 1.0f, coefficients.a1, coefficients.a2 };
        VectorBiquadState& first = *states[0];
        VectorBiquadState& second = *states[1];
        VectorBiquadState::runPair (taps, first, left, second, right, count);
        first.afterProcessHook();
        second.afterProcessHook();
        return;
    }

    // For each sub-block, every stage filters both channels before the next stage starts.
    forEachSubBlock (count, parameters, [&] (size_t t, size_t length, const float* taps)
    {
        for (size_t s = 0; s < stages; ++s)
        {
            VectorBiquadState& first = *states[s * channels];
            VectorBiquadState& second = *states[1 + s * channels];
            VectorBiquadState::runPair (taps, first, left + t, second, right + t, length);
            first.afterProcessHook();
            second.afterProcessHook();
        }
    });
}

bool BiquadFilter::processStereo (const float* leftIn, const float* rightIn, float* left, float* right, size_t count,
                                  const BiquadFilterParameters& parameters, float gain)
{
    const size_t channels = static_cast<size_t> (std::max (channelCount, 0));
    const bool split = parameters.useFrequencyBuffer && parameters.frequencyBuffer != nullptr
                       && parameters.useResonanceDbBuffer && parameters.resonanceDbBuffer != nullptr;
    // Matches the in-place fast path, with runPairFrom reading the inputs and applying the gain
    // itself.
    if (channels >= 2 && states.size() >= 2 && std::clamp (stagesUsed, 0, stagesPerChannel) == 1 && ! split)
    {
        updateCoefficients (parameters, 0);
        const float taps[6] { coefficients.b0, coefficients.b1, coefficients.b2, 1.0f, coefficients.a1, coefficients.a2 };
        VectorBiquadState& first = *states[0];
        VectorBiquadState& second = *states[1];
        const bool replaced = VectorBiquadState::runPairFrom (taps, first, leftIn, left, second, rightIn, right, gain, count);
        first.afterProcessHook();
        second.afterProcessHook();
        return replaced;
    }

    // Step by step otherwise, with the same arithmetic.
    bool replaced = vec::copySignal (leftIn, left, count);
    // The copy call comes first, so short-circuiting never skips the right channel's copy;
    // replaced is true if either copy reports it.
    replaced = vec::copySignal (rightIn, right, count) || replaced;
    if (gain != 1.0f)
    {
        vec::multiplyConstant (left, gain, left, count);
        vec::multiplyConstant (right, gain, right, count);
    }
    // If processStereo's checks fail, the outputs stay as the scaled, unfiltered copies.
    processStereo (left, right, count, parameters);
    return replaced;
}
