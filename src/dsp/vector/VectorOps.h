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

void multiplyConstant (const float* a, float k, float* out, size_t count);
void addConstant (const float* a, float k, float* out, size_t count);
void divideConstant (const float* a, float k, float* out, size_t count);

void multiply (const float* a, const float* b, float* out, size_t count);
void add (const float* a, const float* b, float* out, size_t count);
// out = b - a (operands in the order (a, b)).
void subtract (const float* a, const float* b, float* out, size_t count);
void square (float* inOut, size_t count);
void minimum (const float* a, const float* b, float* out, size_t count);

// out[n] = offset + slope * n
void slope (float offset, float slope, float* out, size_t count);

// Values above (below) `level` become `level`.
void clampAbove (const float* in, float level, float* out, size_t count);
void clampBelow (const float* in, float level, float* out, size_t count);
// Values above (below) `level` become `value`.
void replaceAbove (const float* in, float level, float value, float* out, size_t count);
void replaceBelow (const float* in, float level, float value, float* out, size_t count);

void exp (const float* in, float* out, size_t count);
void log (const float* in, float* out, size_t count);
void sin (const float* in, float* out, size_t count);
void tanh (const float* in, float* out, size_t count);
// out = base ^ exponent, element-wise.
void power (const float* base, const float* exponent, float* out, size_t count);

// x - trunc(x) and trunc(x).
void fractionalPart (const float* in, float* out, size_t count);
void truncate (const float* in, float* out, size_t count);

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
} // namespace vec
