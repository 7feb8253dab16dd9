#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The glide of one smoothed parameter towards its latest target.
//
// Any thread may request a new target; only the audio thread moves the glide.
// A request is one 64-bit atomic word (target bits, glide length and a valid
// bit), so neither side ever blocks and a newer request simply replaces an
// older one that the audio thread has not taken yet. Taking only the newest is
// exact: between two blocks the glide does not move, so every intermediate
// retarget would have started from the same value.
class ParameterRamp
{
public:
    static constexpr size_t capacity = 4096;

    explicit ParameterRamp (bool roundToInteger);
    ~ParameterRamp();

    ParameterRamp (const ParameterRamp&) = delete;
    ParameterRamp& operator= (const ParameterRamp&) = delete;

    // Any thread. Non-finite targets are ignored.
    void requestTarget (float target, uint64_t rampSamples);
    // Every later request (and snap) also counts up `counter`, so that an
    // owner of many ramps learns with one load whether any was asked to move.
    // Set before any request.
    void countRequestsIn (std::atomic<uint32_t>* counter) { requestCounter = counter; }
    // The last requested target, before rounding.
    float target() const { return requestedTarget.load (std::memory_order_relaxed); }

    // Audio thread (or before processing starts). Takes a pending request and
    // writes this block's values into the buffer; returns whether the buffer
    // changed since the previous call.
    bool fill (size_t numSamples)
    {
        // Most blocks find the value held, already written at least this far,
        // and no request waiting: inline, so that they cost a few loads.
        if (numSamples <= heldLength && (pendingRequest.load (std::memory_order_relaxed) & validBit) == 0)
            return false;
        return refill (numSamples);
    }
    // Takes a pending request and jumps straight to its end value.
    void snap();

    const float* data() const { return buffer; }
    // Whether the last fill wrote one value throughout (no glide in it).
    bool holdsConstant() const { return constantFilled; }
    // For how many samples from the start of a block the buffer stands as it
    // is with nothing gliding (0 while it glides).
    size_t restingLength() const { return heldLength; }
    float currentValue() const { return end + static_cast<float> (remaining) * step; }
    float endValue() const { return end; }
    uint64_t remainingSamples() const { return remaining; }

private:
    bool refill (size_t numSamples);
    void takePendingRequest();
    void retarget (float x, uint64_t n);

    static constexpr uint64_t validBit = uint64_t (1) << 63;

    std::atomic<uint64_t> pendingRequest { 0 };
    // How many samples the buffer holds one value for with nothing gliding
    // (0 while it glides or before it is written): remaining == 0 and
    // constantFilled, lastFillLength; kept apart for the inline check.
    size_t heldLength = 0;
    std::atomic<float> requestedTarget { 0.0f };

    std::atomic<uint32_t>* requestCounter = nullptr;
    const bool roundToInteger;
    float end = 0.0f;
    float step = 0.0f; // current value = end + remaining * step
    uint64_t remaining = 0;
    bool constantFilled = false;
    size_t lastFillLength = 0;
    float* buffer = nullptr;
};

// Current value and glide of one parameter in the kernel.
struct ParameterValueState
{
    ParameterValueState (bool smoothed, bool roundToIntegerTargets);

    ParameterRamp* getRamp() const { return ramp.get(); }

    // Value of a parameter without glide; written by any thread.
    std::atomic<float> currentValue { 0.0f };
    const bool roundToInteger;

private:
    std::unique_ptr<ParameterRamp> ramp;
};
