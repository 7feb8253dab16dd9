#pragma once

#include <cstddef>

// Whole-buffer single-precision operations that every DSP block runs on.
// Each call works on `count` floats (at most 4096 in practice). The
// implementation is chosen once per process for the running processor
// (AVX2 when present, otherwise SSE2); `initialise` makes that choice early
// and may be called any number of times from any thread.
//
// Unless an operation says otherwise, `out` may be the same array as an input
// (in-place use), but must not partially overlap it.
namespace vec
{
enum class Isa
{
    sse2,
    avx2
};

void initialise();
Isa activeIsa();
// Tests use this to run one implementation regardless of the processor;
// callers must only force an ISA the processor supports.
bool isaSupported (Isa isa);
void forceIsa (Isa isa);

// Aligned raw memory (64-byte alignment) for filter states and buffers.
void* allocate (size_t bytes);
void release (void* memory);

void set (float value, float* out, size_t count);
void zero (float* out, size_t count);
void copy (const float* in, float* out, size_t count);
// Beyond this (+120 dB above full scale) a sample is no signal but a fault
// upstream, like NaN and ±infinity.
inline constexpr float signalLimit = 1.0e6f;

// Copies a host's signal `in` with every sample beyond ±signalLimit (NaN and
// ±infinity included) replaced by 0; returns whether any sample was replaced.
bool copySignal (const float* in, float* out, size_t count);

void multiplyConstant (const float* a, float k, float* out, size_t count);
void addConstant (const float* a, float k, float* out, size_t count);
void divideConstant (const float* a, float k, float* out, size_t count);

void multiply (const float* a, const float* b, float* out, size_t count);
// out = a × b + c in one pass (fused into one rounding where the processor can).
void multiplyAdd (const float* a, const float* b, const float* c, float* out, size_t count);
void add (const float* a, const float* b, float* out, size_t count);
// out = b - a (operands in the order (a, b)).
void subtract (const float* a, const float* b, float* out, size_t count);
void square (float* inOut, size_t count);
void minimum (const float* a, const float* b, float* out, size_t count);

// out[n] = offset + slope * n
void slope (float offset, float slope, float* out, size_t count);
// The fractional part of each value of that slope, in one pass: exactly
// slope, then fractionalPart.
void phaseRamp (float offset, float slope, float* out, size_t count);

// Values above (below) `level` become `level`.
void clampAbove (const float* in, float level, float* out, size_t count);
void clampBelow (const float* in, float level, float* out, size_t count);
// Values above (below) `level` become `value`.
void replaceAbove (const float* in, float level, float value, float* out, size_t count);
void replaceBelow (const float* in, float level, float value, float* out, size_t count);

void exp (const float* in, float* out, size_t count);
void log (const float* in, float* out, size_t count);
void sin (const float* in, float* out, size_t count);
// out = scale × cos (2π × in): a cosine of a phase in cycles, for any finite
// phase (whole cycles are dropped exactly). Within 2.4e-7 of the exact value
// for |scale| ≤ 1; far cheaper than sin, which must reduce radians.
void cosTurns (const float* in, float scale, float* out, size_t count);
// out = scale × cos (2π × (a + b)), the sum rounded to float first.
void cosTurnsOfSum (const float* a, const float* b, float scale, float* out, size_t count);
// out[k] = centre + swing × cos (2π × (a + shifts[k])), element-wise, for
// `signals` (1 … 8) control signals swinging around one centre with phases
// shifted apart, in one pass.
void swingCosTurns (const float* a, const float* const* shifts, const float* swing, const float* centre, float* const* out,
                    size_t signals, size_t count);
// swingCosTurns on two channels in one pass: channel 0 from the phase `a`
// with swings[0], channel 1 from a + offsets[i] (a + `offset` where
// `offsets` is null), rounded to float, with swings[1]; both around one
// centre with the same shifts, into out[ch × signals + k]. Exactly what
// two swingCosTurns calls give.
void swingCosTurnsStereo (const float* a, const float* offsets, float offset, const float* const* shifts,
                          const float* const* swings, const float* centre, float* const* out, size_t signals, size_t count);
void tanh (const float* in, float* out, size_t count);
// out = gain × (tanh (in[0]) + tanh (in[1]) + …) over `inputs` (1 … 8)
// arrays, summed in that order, with every NaN and ±infinity replaced by 0;
// returns whether any was. `out` may be in[0].
bool tanhSum (const float* const* in, size_t inputs, float gain, float* out, size_t count);
// The gains of a dry/wet mix: per sample where the arrays are set, else the
// constants.
struct MixGains
{
    const float* dry = nullptr;
    const float* wet = nullptr;
    float dryConstant = 0.0f;
    float wetConstant = 0.0f;
};
// tanhSum, mixed with `dry` in the same pass: out = dry × dry gain + wet ×
// wet gain, wet being what tanhSum would write. `out` may be `dry` (not any
// of `in`). Returns whether any wet sample was non-finite.
bool tanhSumMix (const float* const* in, size_t inputs, float gain, const float* dry, const MixGains& gains, float* out,
                 size_t count);
// out = base ^ exponent, element-wise.
void power (const float* base, const float* exponent, float* out, size_t count);

// x - trunc(x) and trunc(x).
void fractionalPart (const float* in, float* out, size_t count);
void truncate (const float* in, float* out, size_t count);

// Fractional-delay fetch from a ring buffer with 4-point Lagrange
// interpolation. For each output sample i, in single precision:
//   D = delaySeconds[i] × rate, clamped to [shortest, longest];
//   I = trunc (D); f = D − I; g = f × (−1/6) + 1/6;
//   P = −(I + ramp[i]) + counter, plus ringLength where P < 4;
//   y0 … y3 = storage[P], storage[P − 1], storage[P − 2], storage[P − 3]
//   (P − 3 clamped to [0, storageLength − 4], so all four lie in the storage);
//   d = y2 − y1; q = ((y3 − y0) − 3d) × f; e = (2 y0 + y3) − 3 y1;
//   out[i] = (d − (q + e) × g) × f + y1,
// the polynomial through (0, y0) … (3, y3) evaluated at 1 + f.
struct RingRead
{
    const float* storage = nullptr;
    int storageLength = 0;
    int ringLength = 0;
    float counter = 0.0f;
    float rate = 0.0f;
    float shortest = 0.0f;
    float longest = 0.0f;
    const float* ramp = nullptr;
};
void ringRead (const RingRead& ring, const float* delaySeconds, float* out, size_t count);

// One chunk of `count` samples through `rings` (1 … 8) rings that share their
// geometry and positions (`read` with its storage unset, and `writeIndex`),
// each read as ringRead reads it and then written. For ring k: taps[k] holds
// the delays in seconds and receives the delayed signal; after all reads,
// inputs[k] + feedback × taps[k] (one multiplyAdd; inputs[k] alone when
// `feedback` is null) goes into storages[k] from `writeIndex` on, wrapping
// from ringLength + 4 to 4; a write that wraps refreshes the guard
// storage[0 … 3] from storage[ringLength … ringLength + 3] (DelayLine::write's
// rule). `count` is at most ringLength; the caller advances its positions.
struct RingChunk
{
    RingRead read;
    float* const* storages = nullptr;
    const float* const* inputs = nullptr;
    size_t rings = 0;
    int writeIndex = 4;
    const float* feedback = nullptr;
};
void ringChunk (const RingChunk& chunk, float* const* taps, size_t count);

// One second-order IIR section:
//   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
// kept in caller-provided memory so that it can live in memory from `allocate`.
struct BiquadSection;

size_t biquadStateSize();
// Builds a section in `memory` from taps {b0, b1, b2, a0 (= 1), a1, a2} and a
// two-value delay line (zeros when `delayLine` is null).
BiquadSection* biquadInitialise (void* memory, const float taps[6], const float* delayLine);
// Reads the section's two-value delay line into `delayLine`.
void biquadDelayLine (const BiquadSection* section, float delayLine[2]);
// Filters `count` samples in place, keeping the delay line in the section.
void biquadFilter (BiquadSection* section, float* samples, size_t count);
// Two sections over two signals at once, each with exactly the arithmetic of
// biquadFilter (on the same instruction set): the two recursions are
// independent, so they overlap in time.
void biquadFilterPair (BiquadSection* first, float* firstSamples, BiquadSection* second, float* secondSamples,
                       size_t count);
// biquadFilterPair on inputs read from `firstIn` and `secondIn` as copySignal
// reads them (beyond ±signalLimit as 0), each then multiplied by `gain`, the
// results written to `firstOut` and `secondOut` (which may be the inputs).
// Returns whether any input sample was replaced.
bool biquadFilterPairFrom (BiquadSection* first, const float* firstIn, float* firstOut, BiquadSection* second,
                           const float* secondIn, float* secondOut, float gain, size_t count);
} // namespace vec
