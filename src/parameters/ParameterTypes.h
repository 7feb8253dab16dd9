#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a parameter's value is shown, and which kind of host parameter it becomes.
enum ParameterDisplayType
{
    Generic = 0,
    Integer = 1,
    OnOff = 2,
    Percent = 3,
    Seconds = 4,
    Milliseconds = 5,
    Degrees = 6,
    Rate = 7,
    Frequency = 8,
    Decimal = 9,
    Decibels = 10
};

namespace ParameterFlags
{
enum : int
{
    noSmoothing = 2,
    linearFrequencySmoothing = 4,
    rateInHertz = 16,
    presetValueAsText = 32
};
}

// Converts `count` values in place between the normalised 0…1 range and the
// plain range minimum…maximum.
using ConversionFunction = void (*) (float minimum, float maximum, float* values, size_t count);

// Custom value text: (rounded value, value, maximum length) -> text.
using TextFunction = std::string (*) (int roundedValue, float value, int maximumLength);

// A tempo-synchronised rate choice: the cycle lasts numerator / denominator bars.
struct SyncRateOption
{
    std::string name;
    int numerator = 1;
    int denominator = 1;
};

using SyncRateOptions = std::vector<SyncRateOption>;
