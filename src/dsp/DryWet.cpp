/*
 * Mixes a dry and a wet signal sample by sample. computeGains turns the mix percentage into dry
 * and wet gains, either as per-sample arrays or, for a constant mix, as one cached pair, and apply
 * combines the two signals with whichever it chose; process runs both steps for one channel. The
 * gain buffers and useConstantGains are state shared between the two steps, so apply must come
 * after a computeGains for at least the same count.
 */
#include "dsp/DryWet.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cassert>

namespace VelmorDSP
{
DryWet::DryWet()
    : mixBuffer (capacity, 0.0f), dryGainBuffer (capacity, 0.0f), wetGainBuffer (capacity, 0.0f), curveBuffer (capacity, 1.5f)
{
}

DryWet::~DryWet() = default;

void DryWet::process (const float* dry, const float* wet, float* out, size_t count, const float* mixPercent)
{
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (dry == nullptr || wet == nullptr || out == nullptr || count == 0)
        return;
    computeGains (count, mixPercent);
    apply (dry, wet, out, count);
}

void DryWet::computeGains (size_t count, const float* mixPercent, bool mixIsConstant)
{
    count = std::min (count, capacity);
    // A null mix or a zero count always takes the per-sample path, even when the mix is marked
    // constant.
    useConstantGains = mixIsConstant && mixPercent != nullptr && count > 0;
    if (useConstantGains)
    {
        auto& c = constantGains;
        // Matching mix and settings reuse the stored gains untouched; otherwise only the first
        // sample is worked out.
        if (c.valid && c.mixPercent == mixPercent[0] && c.doubleSlope == doubleSlope && c.curveEnabled == curveEnabled)
            return;
        count = 1;
    }
    float* m = mixBuffer.data();
    float* dryGain = dryGainBuffer.data();
    float* wetGain = wetGainBuffer.data();

    if (mixPercent != nullptr)
    {
        vec::multiplyConstant (mixPercent, 0.01f, m, count);
        // The mix is clamped to 0 … 1, so 150 % acts as 100 % and −20 % as 0 %.
        vec::clampBelow (m, 0.0f, m, count);
        vec::clampAbove (m, 1.0f, m, count);
    }
    else
    {
        vec::zero (m, count);
    }

    if (doubleSlope)
    {
        // wet = min(2m, 1), dry = min(2 − 2m, 1); m is already within 0 … 1.
        vec::multiplyConstant (m, 2.0f, wetGain, count);
        vec::clampAbove (wetGain, 1.0f, wetGain, count);
        vec::multiplyConstant (m, -2.0f, dryGain, count);
        vec::addConstant (dryGain, 2.0f, dryGain, count);
        vec::clampAbove (dryGain, 1.0f, dryGain, count);
        if (curveEnabled)
        {
            vec::power (wetGain, curveBuffer.data(), wetGain, count);
            vec::power (dryGain, curveBuffer.data(), dryGain, count);
        }
    }
    else
    {
        vec::copy (m, wetGain, count);
        vec::multiplyConstant (m, -1.0f, dryGain, count);
        vec::addConstant (dryGain, 1.0f, dryGain, count);
    }

    if (useConstantGains)
        constantGains = { true, mixPercent[0], doubleSlope, curveEnabled, dryGain[0], wetGain[0] };
}

void DryWet::apply (const float* dry, const float* wet, float* out, size_t count)
{
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (dry == nullptr || wet == nullptr || out == nullptr)
        return;

    // Each output sample is computed from the dry and wet samples at its own
    // position only, so `out` may alias either input; the gain buffers stay
    // intact for the next channel.
    if (useConstantGains)
    {
        const float dryGain = constantGains.dry, wetGain = constantGains.wet;
        for (size_t i = 0; i < count; ++i)
        {
            const float d = dry[i] * dryGain;
            const float w = wet[i] * wetGain;
            out[i] = d + w;
        }
        return;
    }

    const float* dryGain = dryGainBuffer.data();
    const float* wetGain = wetGainBuffer.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float d = dry[i] * dryGain[i];
        const float w = wet[i] * wetGain[i];
        out[i] = d + w;
    }
}
} // namespace VelmorDSP
