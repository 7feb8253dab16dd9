#pragma once

#include <cstddef>

// Small whole-buffer helpers shared by the delay line and the chorus kernel.
// Counts are sample counts.

// out[i] = a[i] * b[i] + c[i]. When `c` and `out` are different arrays this is
// a vector multiply into `out` followed by an in-place vector add of `c`; when
// they are the same array it is computed element by element (so `c` is read
// before it is overwritten). Either way each element is rounded twice (product,
// then sum), so both ways give identical results. `out` may also be `a` or `b`.
void multiplyAdd (const float* a, const float* b, const float* c, float* out, size_t count);

// out[i] = a[i] * k + c[i], with the same two ways of computing as multiplyAdd.
void scaleAdd (const float* a, float k, const float* c, float* out, size_t count);

// Linear table lookup at fractional positions: x < 0 gives table[0];
// x < size - 1 gives table[j] * (1 - (x - j)) + (x - j) * table[j + 1] with
// j = floor(x), blended in double precision and stored as float; any other x
// (including NaN) gives table[size - 1]. With size 0 the output is zeroed.
void lookupLinear (const float* positions, const float* table, size_t size, float* out, size_t count);
