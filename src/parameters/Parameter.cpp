/*
 * Builds parameters from a shared template and turns plain values into the text that hosts and the
 * editor show. The constructor copies every template field, and builds the value state with
 * smoothing unless the noSmoothing flag is set, and with target rounding for integers that have no
 * value list. getText tries the following in order: choice names, then a custom text function,
 * then value-list entries, then a display-type format. It gets its decimal count from decimalsAt,
 * which measures a 1 % step of the control's travel around the value.
 */
#include "parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
bool roundsTargets (const ParameterTemplate& t)
{
    // Only integers without a value list move in whole steps of the plain value, so only they ask
    // the value state to round its targets.
    return t.displayType == Integer && t.valueList.empty();
}

std::string trimmedDecimals (float value)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.6f", static_cast<double> (value));
    std::string s (text);
    while (! s.empty() && s.back() == '0')
        s.pop_back();
    if (! s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}
} // namespace

std::string formatNumber (double value, int decimals)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.*f", decimals, value);
    std::string s (text);
    // A value that rounds to zero reads as zero, whatever its sign.
    if (s[0] == '-' && s.find_first_not_of ("-0.") == std::string::npos)
        s.erase (0, 1);
    return s;
}

Parameter::Parameter (int slotIndex, std::string identifier, const ParameterTemplate& t, float defaultPlainValue)
    : ParameterBase (slotIndex, std::move (identifier)),
      minimum (t.minimum),
      maximum (t.maximum),
      defaultValue (defaultPlainValue),
      displayType (t.displayType),
      flags (t.flags),
      scale (t.scale),
      valueList (t.valueList),
      choiceNames (t.choiceNames),
      stepNames (t.stepNames),
      syncOptions (t.syncOptions),
      toPlain (t.toPlain),
      toNormalised (t.toNormalised),
      textFunction (t.textFunction),
      valueState ((t.flags & ParameterFlags::noSmoothing) == 0, roundsTargets (t))
{
}

int Parameter::decimalsAt (float value) const
{
    // Stepped and on/off values only ever show whole steps or names.
    if (displayType == Integer || displayType == OnOff || ! valueList.empty() || ! choiceNames.empty())
        return 0;
    double step = 0.01 * (static_cast<double> (maximum) - static_cast<double> (minimum));
    // With a custom mapping, a 1 % step is found by converting the value to its normalised
    // position, moving 0.01 each way and mapping both ends back. At the minimum, the lower end
    // equals the value and is skipped because its distance is zero.
    if (hasCustomMapping())
    {
        float position = std::clamp (value, minimum, maximum);
        toNormalised (minimum, maximum, &position, 1);
        // The smaller of the steps up and down, where there is one.
        float ends[2] = { std::min (1.0f, position + 0.01f), std::max (0.0f, position - 0.01f) };
        toPlain (minimum, maximum, ends, 2);
        step = 0.0;
        for (const float end : ends)
            if (const double d = std::abs (static_cast<double> (end) - static_cast<double> (value)); d > 0.0)
                step = step > 0.0 ? std::min (step, d) : d;
    }
    // A zero range, or a mapping that returns the same value or a non-finite one, leaves no usable
    // step.
    if (! (step > 0.0) || ! std::isfinite (step))
        return 0;
    // 10^-decimals no larger than the step; the margin keeps a step of exactly 0.01 at two.
    return std::clamp (static_cast<int> (std::ceil (-std::log10 (step) - 1.0e-9)), 0, 3);
}

std::string Parameter::getText (float value, int maximumLength) const
{
    // One rounded index serves choice names, value lists, the text function and on/off.
    const int rounded = static_cast<int> (std::lround (value));
    // Out-of-range indices are a caller error; show the nearest entry rather than fail.
    auto entry = [rounded] (size_t size) { return static_cast<size_t> (std::clamp (rounded, 0, static_cast<int> (size) - 1)); };
    if (! choiceNames.empty())
        return choiceNames[entry (choiceNames.size())];
    if (textFunction != nullptr)
        return textFunction (rounded, value, maximumLength);

    auto number = [] (double v, int decimals) { return formatNumber (v, decimals); };
    const int decimals = decimalsAt (value);

    if (! valueList.empty())
        return trimmedDecimals (valueList[entry (valueList.size())]);

    const double v = value;
    switch (displayType)
    {
        case Integer: return number (v, 0);
        case OnOff: return rounded == 1 ? "On" : "Off";
        case Percent: return number (v, decimals) + "%";
        case Seconds: return number (v, decimals) + "s";
        // Values of one second or more switch to seconds with one decimal: 1500 shows "1.5s".
        case Milliseconds: return v >= 1000.0 ? number (v / 1000.0, 1) + "s" : number (v, decimals) + "ms";
        case Degrees: return number (v, decimals) + "\xc2\xb0";
        case Rate:
        {
            if (hasFlag (ParameterFlags::rateInHertz))
                return number (v, decimals) + "Hz";
            // A rate not shown in Hz is shown as its period: 4 Hz gives 250 ms, and 0.5 Hz gives
            // 2000 ms, shown as "2.0s".
            const double period = 1000.0 / v;
            return period >= 1000.0 ? number (period / 1000.0, 1) + "s" : number (period, 0) + "ms";
        }
        case Frequency: return number (v, decimals) + "Hz";
        case Decibels: return number (v, decimals) + "dB";
        case Generic:
        case Decimal:
        default: return number (v, decimals);
    }
}

std::string parameterUnit (ParameterDisplayType type)
{
    switch (type)
    {
        case Decibels: return "dB";
        case Frequency:
        case Rate: return "Hz";
        case Milliseconds: return "ms";
        case Seconds: return "s";
        case Percent: return "%";
        case Degrees: return "\xc2\xb0";
        case Generic:
        case Integer:
        case OnOff:
        case Decimal:
        default: return {};
    }
}

float SyncRateParameter::selectedRatio (float value) const
{
    // Without options, the ratio is 1.
    if (syncOptions == nullptr || syncOptions->empty())
        return 1.0f;
    const auto last = static_cast<long> (syncOptions->size()) - 1;
    // The value is rounded and clamped to an option index; an option of 1/4 gives 0.25.
    const auto& option = (*syncOptions)[static_cast<size_t> (std::clamp (std::lround (value), 0L, last))];
    return static_cast<float> (option.numerator) / static_cast<float> (option.denominator);
}
