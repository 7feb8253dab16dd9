/*
 * Applies a decibel level to one or more channels in place, using the gain exp(dB × ln 10 / 20),
 * so −6 dB gives about 0.501. Per-sample levels become a gain array in workBuffer that every
 * channel is multiplied by; a buffer marked constant goes through constantGainOf, which keeps the
 * gain of the last level seen. process hands its single channel to processChannels. Null channel
 * pointers are skipped.
 */
#include "dsp/Gain.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// ln 10 / 20: 10^(dB / 20) = exp(dB × this).
constexpr double dbToLogGain = 0.11512925464970228420;
} // namespace

Gain::Gain() : workBuffer (capacity, 0.0f) {}

Gain::~Gain() = default;

void Gain::process (float* samples, size_t count, const GainParameters& parameters)
{
    processChannels (&samples, 1, count, parameters);
}

void Gain::processChannels (float* const* channels, size_t channelCount, size_t count, const GainParameters& parameters)
{
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (channels == nullptr || count == 0)
        return;

    if (parameters.useGainDbBuffer && parameters.gainDbBuffer != nullptr)
    {
        // The same float arithmetic either way, so a constant level gives
        // the very samples the per-sample path would.
        float* gains = workBuffer.data();
        if (parameters.gainDbBufferIsConstant)
        {
            const float gain = constantGainOf (parameters.gainDbBuffer[0]);
            // Unity leaves every sample as it is.
            if (gain == 1.0f)
                return;
            for (size_t ch = 0; ch < channelCount; ++ch)
                if (channels[ch] != nullptr)
                    vec::multiplyConstant (channels[ch], gain, channels[ch], count);
            return;
        }

        vec::multiplyConstant (parameters.gainDbBuffer, static_cast<float> (dbToLogGain), gains, count);
        vec::exp (gains, gains, count);
        for (size_t ch = 0; ch < channelCount; ++ch)
            if (channels[ch] != nullptr)
                vec::multiply (channels[ch], gains, channels[ch], count);
    }
    else
    {
        // The scalar level is converted in double precision and only then rounded to float.
        const auto gain = static_cast<float> (std::exp (static_cast<double> (parameters.gainDb) * dbToLogGain));
        for (size_t ch = 0; ch < channelCount; ++ch)
            if (channels[ch] != nullptr)
                vec::multiplyConstant (channels[ch], gain, channels[ch], count);
    }
}

float Gain::constantGainOf (float db)
{
    if (! constantValid || db != constantDb)
    {
        float gain = db;
        // Computed with the same vector calls as the per-sample path on a one-element array.
        vec::multiplyConstant (&gain, static_cast<float> (dbToLogGain), &gain, 1);
        vec::exp (&gain, &gain, 1);
        constantValid = true, constantDb = db, constantGain = gain;
    }
    return constantGain;
}
