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
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (samples == nullptr || count == 0)
        return;

    if (parameters.useGainDbBuffer && parameters.gainDbBuffer != nullptr)
    {
        float* gains = workBuffer.data();
        vec::multiplyConstant (parameters.gainDbBuffer, static_cast<float> (dbToLogGain), gains, count);
        vec::exp (gains, gains, count);
        vec::multiply (samples, gains, samples, count);
    }
    else
    {
        const double gain = std::exp (static_cast<double> (parameters.gainDb) * dbToLogGain);
        vec::multiplyConstant (samples, static_cast<float> (gain), samples, count);
    }
}
