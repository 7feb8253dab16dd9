/*
 * Implements the element-wise multiply-add, scale-add and clamped linear table lookup declared in
 * the header, choosing between the vector routines and a scalar loop by whether the addend is the
 * output array.
 */
#include "dsp/BufferFunctions.h"

#include "dsp/vector/VectorOps.h"

#include <cmath>

void multiplyAdd (const float* a, const float* b, const float* c, float* out, size_t count)
{
    if (c != out)
    {
        vec::multiply (a, b, out, count);
        vec::add (out, c, out, count);
        return;
    }

    for (size_t i = 0; i < count; ++i)
    {
        const float product = a[i] * b[i];
        out[i] = product + c[i];
    }
}

void scaleAdd (const float* a, float k, const float* c, float* out, size_t count)
{
    if (c != out)
    {
        vec::multiplyConstant (a, k, out, count);
        vec::add (out, c, out, count);
        return;
    }

    for (size_t i = 0; i < count; ++i)
    {
        const float product = a[i] * k;
        out[i] = product + c[i];
    }
}

void lookupLinear (const float* positions, const float* table, size_t size, float* out, size_t count)
{
    if (size == 0)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = 0.0f;
        return;
    }

    // Example: size 4 gives last = 3; position 1.25 blends table[1] * 0.75 + 0.25 * table[2]; a
    // position of 3 or more, or NaN (both comparisons false), takes table[3].
    const double last = static_cast<double> (size - 1);
    for (size_t i = 0; i < count; ++i)
    {
        const double x = static_cast<double> (positions[i]);
        if (x < 0.0)
        {
            out[i] = table[0];
        }
        else if (x < last)
        {
            const double j = std::floor (x);
            // index + 1 stays inside the table because x < last keeps j at most size - 2.
            const size_t index = static_cast<size_t> (j);
            const double fraction = x - j;
            out[i] = static_cast<float> (static_cast<double> (table[index]) * (1.0 - fraction)
                                         + fraction * static_cast<double> (table[index + 1]));
        }
        else
        {
            out[i] = table[size - 1];
        }
    }
}
