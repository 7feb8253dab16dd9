#include "dsp/ParameterRamp.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ParameterRamp::ParameterRamp (bool roundTargets) : roundToInteger (roundTargets)
{
    buffer = static_cast<float*> (vec::allocate (capacity * sizeof (float)));
    vec::zero (buffer, capacity);
}

ParameterRamp::~ParameterRamp()
{
    vec::release (buffer);
}

void ParameterRamp::requestTarget (float x, uint64_t rampSamples)
{
    if (! std::isfinite (x))
        return;
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const uint64_t length = std::min<uint64_t> (rampSamples, 0x7fffffff);
    requestedTarget.store (x, std::memory_order_relaxed);
    pendingRequest.store (validBit | (length << 32) | bits, std::memory_order_release);
    if (requestCounter != nullptr)
        requestCounter->fetch_add (1, std::memory_order_release);
}

void ParameterRamp::takePendingRequest()
{
    // A plain load first: most blocks find no request, and the exchange is a
    // locked instruction on every parameter of every block.
    if ((pendingRequest.load (std::memory_order_relaxed) & validBit) == 0)
        return;
    const uint64_t request = pendingRequest.exchange (0, std::memory_order_acquire);
    if ((request & validBit) == 0)
        return;

    const auto bits = static_cast<uint32_t> (request);
    float x;
    std::memcpy (&x, &bits, sizeof x);
    retarget (x, (request & ~validBit) >> 32);
}

void ParameterRamp::retarget (float x, uint64_t n)
{
    if (roundToInteger)
        x = static_cast<float> (static_cast<int> (std::round (x)));

    // Start from wherever the previous glide had got to; a glide that has
    // somehow lost its way jumps to the new target instead.
    const float reached = currentValue();
    if (! std::isfinite (reached))
        n = 0;
    if (n > 0)
    {
        step = (reached - x) / static_cast<float> (n);
    }
    else
    {
        step = 0.0f;
        constantFilled = false;
    }
    end = x;
    remaining = n;
    heldLength = 0;
}

bool ParameterRamp::refill (size_t numSamples)
{
    takePendingRequest();
    numSamples = std::min (numSamples, capacity);

    if (remaining > 0)
    {
        const float start = currentValue();
        vec::slope (start, -step, buffer, numSamples);
        // The slope must never run past the end value within the block.
        vec::clampBelow (buffer, std::min (start, end), buffer, numSamples);
        vec::clampAbove (buffer, std::max (start, end), buffer, numSamples);
        remaining = remaining > numSamples ? remaining - numSamples : 0;
        constantFilled = false;
        heldLength = 0;
        return true;
    }

    // A held value written for a longer block already covers a shorter one.
    if (! constantFilled || lastFillLength < numSamples)
    {
        vec::set (end, buffer, numSamples);
        constantFilled = true;
        lastFillLength = numSamples;
        heldLength = numSamples;
        return true;
    }
    return false;
}

void ParameterRamp::snap()
{
    takePendingRequest();
    end = target();
    if (roundToInteger)
        end = static_cast<float> (static_cast<int> (std::round (end)));
    step = 0.0f;
    remaining = 0;
    constantFilled = false;
    heldLength = 0;
    if (requestCounter != nullptr)
        requestCounter->fetch_add (1, std::memory_order_release);
}

ParameterValueState::ParameterValueState (bool smoothed, bool roundToIntegerTargets)
    : roundToInteger (roundToIntegerTargets),
      ramp (smoothed ? new ParameterRamp (roundToIntegerTargets) : nullptr)
{
}
