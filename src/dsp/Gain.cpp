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
        const size_t levels = parameters.gainDbBufferIsConstant ? 1 : count;
        vec::multiplyConstant (parameters.gainDbBuffer, static_cast<float> (dbToLogGain), gains, levels);
        vec::exp (gains, gains, levels);
        for (size_t ch = 0; ch < channelCount; ++ch)
            if (channels[ch] != nullptr)
            {
                if (parameters.gainDbBufferIsConstant)
                    vec::multiplyConstant (channels[ch], gains[0], channels[ch], count);
                else
                    vec::multiply (channels[ch], gains, channels[ch], count);
            }
    }
    else
    {
        const auto gain = static_cast<float> (std::exp (static_cast<double> (parameters.gainDb) * dbToLogGain));
        for (size_t ch = 0; ch < channelCount; ++ch)
            if (channels[ch] != nullptr)
                vec::multiplyConstant (channels[ch], gain, channels[ch], count);
    }
}
