#pragma once

#include "dsp/ProcessBlock.h"

#include <array>
#include <cstddef>
#include <vector>

// The delay line's parameter structure, filled by the owning kernel.
struct DelayLineParameters
{
    // Delay time in ms when no buffer is used.
    float delayMs = 0.0f;
    // Per-sample delay times in ms.
    const float* delayMsBuffer = nullptr;
    // Take delay times per sample; in that path `feedbackBuffer`, when not
    // null, gives the feedback gain per sample (the feedback flag is ignored).
    // A set flag with a null `delayMsBuffer` falls back to the constant path.
    bool useDelayMsBuffer = false;
    // Feedback gain when no buffer is used.
    float feedback = 0.0f;
    // Per-sample feedback gains.
    const float* feedbackBuffer = nullptr;
    // Constant-delay path only: the gain is feedbackBuffer[0] (when the
    // pointer is not null; otherwise `feedback`).
    bool useFeedbackBuffer = false;
    // Write into the ring and output the delayed signal.
    bool writeEnabled = true;
    // With zero feedback, write the delayed signal instead of the input.
    bool recirculate = false;
};

// One channel's ring buffer. storage[4 … ringLength + 3] is the ring proper;
// storage[0 … 3] is a guard that mirrors storage[ringLength … ringLength + 3]
// once refreshed, so that the interpolator can read three samples before
// index 4 without wrapping.
struct DelayRing
{
    // trunc(sampleRate × maxDelayMs × 0.001) in single precision (at least 1),
    // brought up to a multiple of 4, plus 64. 38 ms: 1740 at 44100 Hz,
    // 1888 at 48000 Hz, 3712 at 96000 Hz.
    static int lengthFor (float sampleRate, float maxDelayMs);

    float sampleRate = 44100.0f;
    float maxDelayMs = 0.0f;
    int ringLength = 0;
    std::vector<float> storage; // ringLength + 4 floats
    int writeIndex = 4;         // where the next written sample goes: 4 … ringLength + 4
    int allocatedLength = 0;    // ringLength + 4
    bool allocated = false;
};

// One channel's reader: its ramp and the read-side position.
class DelayReader
{
public:
    static constexpr size_t capacity = 4096;

    // rampVector filled with 64 − n.
    DelayReader();

    const float* rampVector() const { return ramp.data(); }

    std::vector<float> ramp; // capacity floats
    int counter = 4;            // read-side image of the write index, 0 … ringLength − 1
    int interpolation = 2;      // 2 = 4-point Lagrange, the only kind
    float sampleRate = 44100.0f;
    float minimumDelay = 64.0f; // samples
};

// A multi-channel fractional delay line with 4-point Lagrange interpolation
// and an optional feedback path. The chorus kernel drives `read`
// and `write` directly in chunks of at most 64 samples, read first.
class DelayLine : public MultiChannelProcessBlock<DelayLineParameters>
{
public:
    static constexpr size_t capacity = 4096;

    explicit DelayLine (float maxDelayMs);
    ~DelayLine() override;

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    // Rebuilds one ring and one reader per channel: all zero, write index and
    // counter 4.
    void prepare (int newChannelCount, double newSampleRate) override;
    // Zeroes the stored audio of every allocated ring; positions are kept.
    void reset() override;
    // Reads the delayed signal, feeds input (+ gain × delayed) into the ring
    // when writing is enabled, and overwrites `samples` with the result.
    // `count` is at most 4096 (longer calls are split).
    void process (float* samples, size_t count, size_t channel, const DelayLineParameters& parameters) override;
    // Called on the delayed signal just before it is scaled by the feedback
    // gain; does nothing here.
    virtual void feedbackHook (float* signal, size_t count, size_t channel);

    // Appends `count` samples (at most ringLength) to the channel's ring.
    void write (const float* samples, int count, size_t channel);
    // For each of `count` (at most 4096) samples fetches the ring signal
    // delaySeconds[n] × sampleRate + 65 samples before the position where
    // input sample n of the same chunk is (or will be) written. The delay in
    // samples is clamped to [64, ringLength − count]. Advances the reader's
    // counter by `count`. `out` may be `delaySeconds`.
    static void read (DelayReader& reader, const float* delaySeconds, float* out, const DelayRing& ring, int count);
    // The rings of several lines on their first channels, gathered to be run
    // together by `runChunk`: ring k = ch × lineCount + j is line j's ring of
    // channel ch. Valid until any of the lines is prepared again.
    struct RingSet
    {
        static constexpr size_t most = 8;
        size_t lineCount = 0;
        size_t channels = 0;
        size_t size = 0; // lineCount × channels; 0 when the lines lack those channels
        std::array<float*, most> storages {};
        std::array<DelayRing*, most> rings {};
        std::array<DelayReader*, most> readers {};
    };
    // At most 8 rings; an empty set when a line lacks one of the channels.
    static RingSet gather (DelayLine* const* lines, size_t lineCount, size_t channels);
    // `read`, then `write`, for one chunk of `count` samples on every ring of
    // `set` at once, with one set-up for all: ring k's delayed signal replaces
    // its delays in taps[k], then the ring takes inputs[k] + feedback ×
    // delayed (the input alone when `feedback` is null). The lines must have
    // been prepared alike and only ever run together, so that all their rings
    // share their positions.
    static void runChunk (const RingSet& set, float* const* taps, const float* const* inputs, const float* feedback,
                          int count);

    float maxDelayMs;
    std::vector<DelayRing> rings;
    std::vector<DelayReader> readers;
    std::vector<float> delayedBuffer; // output of the reader in `process`
    std::vector<float> workBuffer;    // delay times, then the signal to be written

private:
    void processChunk (float* samples, size_t count, size_t channel, const DelayLineParameters& parameters);
    void writeWithinRing (const float* samples, int count, DelayRing& ring);
};
