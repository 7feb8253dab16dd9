/*
 * Maps values in place between the normalised 0…1 range and a plain range, either pitch-linearly
 * or on a cubic curve. The pitch mapping converts both range ends to note numbers and interpolates
 * linearly between them. The cubic mapping runs each step as a whole-buffer vector operation,
 * using a fixed table of exponents built once.
 */
#include "parameters/ParameterConversions.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr size_t maximumValuesPerCall = 4096;

// The cubic mapping raises whole buffers to these exponents with one vector
// power call, so each conversion handles at most 4096 values.
struct CubicExponents
{
    // Filled with one exponent each, because the vector power call takes a separate exponent for
    // every element.
    std::array<float, maximumValuesPerCall> cube;
    std::array<float, maximumValuesPerCall> cubeRoot;

    CubicExponents()
    {
        cube.fill (3.0f);
        cubeRoot.fill (1.0f / 3.0f);
    }
};

const CubicExponents cubicExponents;

void clampAll (float* values, size_t count, float low, float high)
{
    // Raises values below low, then lowers values above high.
    vec::clampBelow (values, low, values, count);
    vec::clampAbove (values, high, values, count);
}
} // namespace

float frequencyToNote (float hertz)
{
    return hertz > 0.0f ? 17.31234f * std::log (hertz * 0.1223122f) : -1500.0f;
}

float noteToFrequency (float note)
{
    return 8.1757994f * std::exp (0.05776227f * note);
}

void logFrequencyToPlain (float minimum, float maximum, float* values, size_t count)
{
    const float low = frequencyToNote (minimum);
    // 20…20000 Hz spans about 119.6 semitones. A normalised 0.5 lands midway in notes, at the
    // geometric mean of about 632 Hz.
    const float span = frequencyToNote (maximum) - low;
    for (size_t i = 0; i < count; ++i)
        values[i] = noteToFrequency (std::clamp (values[i], 0.0f, 1.0f) * span + low);
}

void logFrequencyToNormalised (float minimum, float maximum, float* values, size_t count)
{
    const float low = frequencyToNote (minimum);
    const float span = frequencyToNote (maximum) - low;
    // Out-of-range frequencies are clamped first, so the result stays within 0…1.
    for (size_t i = 0; i < count; ++i)
        values[i] = (frequencyToNote (std::clamp (values[i], minimum, maximum)) - low) / span;
}

void cubicToPlain (float minimum, float maximum, float* values, size_t count)
{
    // Capped so that the exponent tables never run short.
    count = std::min (count, maximumValuesPerCall);
    clampAll (values, count, 0.0f, 1.0f);
    // Range 0…1000 with n = 0.5 gives 0.125, then 125. The inverse takes 125 to 0.125 and its cube
    // root back to 0.5.
    vec::power (values, cubicExponents.cube.data(), values, count);
    vec::multiplyConstant (values, maximum - minimum, values, count);
    vec::addConstant (values, minimum, values, count);
}

void cubicToNormalised (float minimum, float maximum, float* values, size_t count)
{
    count = std::min (count, maximumValuesPerCall);
    clampAll (values, count, minimum, maximum);
    vec::addConstant (values, -minimum, values, count);
    vec::divideConstant (values, maximum - minimum, values, count);
    vec::power (values, cubicExponents.cubeRoot.data(), values, count);
}
