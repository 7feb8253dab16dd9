#pragma once

#include "dsp/ProcessBlock.h"

#include <cstddef>
#include <vector>

struct GainParameters
{
    // Level in dB; the buffer, when selected, gives one level per sample.
    float gainDb = 0.0f;
    const float* gainDbBuffer = nullptr;
    bool useGainDbBuffer = false;
    // The buffer holds one level throughout: its gain is computed once.
    bool gainDbBufferIsConstant = false;
};

// A level stage in decibels: samples ×= 10^(dB / 20), in place. No smoothing
// of its own: a gliding level arrives as a per-sample dB buffer.
class Gain : public MonoProcessBlock<GainParameters>
{
public:
    static constexpr size_t capacity = 4096;

    Gain();
    ~Gain() override;

    void reset() override {}
    // `count` is at most 4096.
    void process (float* samples, size_t count, const GainParameters& parameters) override;
    // The same levels on each of `channelCount` channels; the gains are
    // computed once for all of them.
    void processChannels (float* const* channels, size_t channelCount, size_t count, const GainParameters& parameters);

    // The gain of a constant level, as `processChannels` applies it.
    float constantGainOf (float db);

    std::vector<float> workBuffer;

private:
    // The gain of the last constant level, kept until the level changes.
    bool constantValid = false;
    float constantDb = 0.0f;
    float constantGain = 1.0f;
};
