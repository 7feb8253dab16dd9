#pragma once

#include <cstddef>
#include <cstdint>

// Common shape of the DSP building blocks that kernels assemble. Blocks work
// on at most DSPKernel::maximumBlockSize samples per call and allocate only
// in their constructor and `prepare`.
class ProcessBlock
{
public:
    virtual ~ProcessBlock() = default;

    virtual void prepare (int newChannelCount, double newSampleRate)
    {
        channelCount = newChannelCount;
        sampleRate = newSampleRate;
    }
    virtual void reset() = 0;

    double sampleRate = 44100.0;
    int channelCount = 2;
    // Samples between coefficient updates (read by filters only).
    uint64_t updateInterval = 64;
};

// A block that works in place on one array with parameter structure P.
template <typename P>
class MonoProcessBlock : public ProcessBlock
{
public:
    virtual void process (float* samples, size_t count, const P& parameters) = 0;
};

// A block with separate state per channel; `channel` selects it.
template <typename P>
class MultiChannelProcessBlock : public ProcessBlock
{
public:
    virtual void process (float* samples, size_t count, size_t channel, const P& parameters) = 0;
};
