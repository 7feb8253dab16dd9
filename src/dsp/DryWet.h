#pragma once

#include "dsp/ProcessBlock.h"
#include "dsp/vector/VectorOps.h"

#include <cstddef>
#include <vector>

namespace VelmorDSP
{
// Mixes a dry and a wet signal under a per-sample mix percentage.
class DryWet : public ProcessBlock
{
public:
    static constexpr size_t capacity = 4096;

    DryWet();
    ~DryWet() override;

    void reset() override {}

    // out[i] = dry[i] × dry gain + wet[i] × wet gain for `count` (at most
    // 4096) samples. `out` may be the same array as `dry` or `wet`: every
    // input sample is read before any output sample is written. A null
    // `mixPercent` counts as 0 % (dry only).
    void process (const float* dry, const float* wet, float* out, size_t count, const float* mixPercent);

    // `process` in two steps, so that several channels share one set of
    // gains: computeGains for the block, then apply once per channel with the
    // same `count`.
    // With `mixIsConstant` (every sample of `mixPercent` the same) the gains
    // are worked out for one sample, and only when that mix or the curve
    // settings changed since the last such block.
    void computeGains (size_t count, const float* mixPercent, bool mixIsConstant = false);
    void apply (const float* dry, const float* wet, float* out, size_t count);
    // The gains of the last computeGains, for a caller that mixes in a pass
    // of its own: constants when the mix held, else per-sample arrays.
    vec::MixGains gains() const
    {
        if (useConstantGains)
            return { nullptr, nullptr, constantGains.dry, constantGains.wet };
        return { dryGainBuffer.data(), wetGainBuffer.data(), 0.0f, 0.0f };
    }

    std::vector<float> mixBuffer;
    std::vector<float> dryGainBuffer;
    std::vector<float> wetGainBuffer;
    std::vector<float> curveBuffer;
    // Both signals at full level at 50 %, each falling off towards its end.
    bool doubleSlope = true;
    // Raise the double-slope gains to the power 1.5.
    bool curveEnabled = true;

private:
    // The gains of the last constant mix, and what they were computed for.
    struct ConstantGains
    {
        bool valid = false;
        float mixPercent = 0.0f;
        bool doubleSlope = false;
        bool curveEnabled = false;
        float dry = 0.0f;
        float wet = 0.0f;
    };
    ConstantGains constantGains;
    bool useConstantGains = false;
};
} // namespace VelmorDSP
