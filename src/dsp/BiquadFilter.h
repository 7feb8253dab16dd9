#pragma once

#include "dsp/ProcessBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vec
{
struct BiquadSection;
}

enum BiquadFilterType : unsigned int
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2,
    Notch = 3,
    Peak = 4,
    LowShelf = 5,
    HighShelf = 6,
    AllPass = 7
};

// One second-order section y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2]
// - a1 y[n-1] - a2 y[n-2] (a0 = 1). Used on its own by the editor's filter
// view to draw the response.
struct BiquadCoefficients
{
    // Sets a1 ... b2 from `sampleRate`. Q = 10^(resonanceDb / 20); the gain is
    // `gainDb` for Peak and `resonanceDb` for every other type (only the
    // shelves use it). A type above 7 leaves the coefficients unchanged.
    void compute (float frequency, float resonanceDb, float gainDb, unsigned int filterType);

    float sampleRate = 44100.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

// Each quantity: a constant, an optional per-sample buffer and a flag that
// selects the buffer (a set flag with a null buffer falls back to the constant).
struct BiquadFilterParameters
{
    float frequency = 1000.0f;
    const float* frequencyBuffer = nullptr;
    bool useFrequencyBuffer = false;
    float resonanceDb = 0.0f;
    const float* resonanceDbBuffer = nullptr;
    bool useResonanceDbBuffer = false;
    float gainDb = 0.0f;
    const float* gainDbBuffer = nullptr;
    bool useGainDbBuffer = false;
};

// Abstract memory of one section of one channel.
class BiquadState
{
public:
    virtual ~BiquadState() = default;
    // Called by BiquadFilter::reset.
    virtual void resetHook() = 0;
    // Called after every run of the section.
    virtual void afterProcessHook() = 0;
};

// Filter memory kept in a vec::BiquadSection (transposed direct form II).
// Both hooks do nothing: reset does not clear the memory.
class VectorBiquadState : public BiquadState
{
public:
    // Allocates vec::biquadStateSize() bytes; the section itself is built at the first run.
    VectorBiquadState();
    ~VectorBiquadState() override;

    VectorBiquadState (const VectorBiquadState&) = delete;
    VectorBiquadState& operator= (const VectorBiquadState&) = delete;

    void resetHook() override {}
    void afterProcessHook() override {}

    // Rebuilds the section with `taps` {b0, b1, b2, 1, a1, a2} and the delay
    // line it had so far (zeros before the first run), then filters in place.
    void run (const float taps[6], float* samples, size_t count);
    // `run` on two states and their signals at once, with the same taps.
    static void runPair (const float taps[6], VectorBiquadState& first, float* firstSamples, VectorBiquadState& second,
                         float* secondSamples, size_t count);
    // `runPair` on inputs cleaned and scaled as vec::biquadFilterPairFrom
    // does; returns whether any input sample was replaced.
    static bool runPairFrom (const float taps[6], VectorBiquadState& first, const float* firstIn, float* firstOut,
                             VectorBiquadState& second, const float* secondIn, float* secondOut, float gain, size_t count);

private:
    void rebuild (const float taps[6]);

    float builtTaps[6] {};

public:

    vec::BiquadSection* iirState = nullptr;
    void* stateMemory = nullptr;
};

class BiquadFilter : public MultiChannelProcessBlock<BiquadFilterParameters>
{
public:
    explicit BiquadFilter (unsigned int filterType);
    ~BiquadFilter() override;

    BiquadFilter (const BiquadFilter&) = delete;
    BiquadFilter& operator= (const BiquadFilter&) = delete;

    // Allocates fresh states (memory from zero); a new rate forces a
    // recomputation of the coefficients.
    void prepare (int newChannelCount, double newSampleRate) override;
    // Calls every state's resetHook; the memory is left untouched.
    void reset() override;
    // Zeroes the memory of every section (no allocation).
    void clearMemory();
    // Filters `count` samples of `channel` in place. The coefficients are
    // checked once per sub-block: sub-blocks of `updateInterval` samples when
    // both the frequency and the resonance buffers are used, else the whole call.
    void process (float* samples, size_t count, size_t channel, const BiquadFilterParameters& parameters) override;
    // `process` on channels 0 and 1 (`left` and `right`, distinct arrays) in
    // one pass, with results identical to one call per channel.
    void processStereo (float* left, float* right, size_t count, const BiquadFilterParameters& parameters);
    // `processStereo` on copies of `leftIn` and `rightIn` in `left` and
    // `right`, every NaN and ±infinity of the inputs taken as 0 and every
    // sample multiplied by `gain` first; returns whether any input sample was
    // replaced. In one pass where the filter runs as one section per channel.
    bool processStereo (const float* leftIn, const float* rightIn, float* left, float* right, size_t count,
                        const BiquadFilterParameters& parameters, float gain);

    // How many times the coefficients have been computed (for tests).
    uint64_t coefficientComputations() const { return computations; }

    // States are stage-major: channel c, stage s at c + s * channelCount.
    std::vector<std::unique_ptr<VectorBiquadState>> states;
    unsigned int filterType;
    int stagesUsed = 1;
    int stagesPerChannel = 1;
    float cachedFrequency = 0.0f;
    float cachedResonanceDb = 0.0f;
    float cachedGainDb = 0.0f;
    bool coefficientsDirty = false;
    int cachedType = 0;
    BiquadCoefficients coefficients;

private:
    // Brings the coefficients up to date for the parameters at sample `t`.
    void updateCoefficients (const BiquadFilterParameters& parameters, size_t t);
    // Runs `body (offset, length, taps)` for each sub-block of `count` samples,
    // with coefficients brought up to date for it.
    template <typename Body>
    void forEachSubBlock (size_t count, const BiquadFilterParameters& parameters, Body&& body);

    uint64_t computations = 0;
};
