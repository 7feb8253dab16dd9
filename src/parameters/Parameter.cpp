#include "parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
bool roundsTargets (const ParameterTemplate& t)
{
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

std::string formatNumber (double value, int decimals, bool dropLeadingZero)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.*f", decimals, value);
    std::string s (text);
    if (dropLeadingZero)
    {
        const auto zero = s.find ("0.");
        if (zero != std::string::npos && (zero == 0 || (zero == 1 && s[0] == '-')))
            s.erase (zero, 1);
    }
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

std::string Parameter::getText (float value, int maximumLength) const
{
    const int rounded = static_cast<int> (std::lround (value));
    // Out-of-range indices are a caller error; show the nearest entry rather than fail.
    auto entry = [rounded] (size_t size) { return static_cast<size_t> (std::clamp (rounded, 0, static_cast<int> (size) - 1)); };
    if (! choiceNames.empty())
        return choiceNames[entry (choiceNames.size())];
    if (textFunction != nullptr)
        return textFunction (rounded, value, maximumLength);

    const bool insideUnit = std::abs (minimum) < 1.0f && std::abs (maximum) < 1.0f;
    auto number = [insideUnit] (double v, int decimals)
    { return insideUnit ? formatNumber (v, 2, true) : formatNumber (v, decimals, false); };

    if (! valueList.empty())
        return trimmedDecimals (valueList[entry (valueList.size())]);

    const double v = value;
    switch (displayType)
    {
        case Integer: return number (v, 0);
        case OnOff: return rounded == 1 ? "On" : "Off";
        case Percent: return number (v, 0) + "%";
        case Seconds: return number (v, 1) + "s";
        case Milliseconds: return v >= 1000.0 ? number (v / 1000.0, 1) + "s" : number (v, 0) + "ms";
        case Degrees: return number (v, 0) + "\xc2\xb0";
        case Rate:
        {
            if (hasFlag (ParameterFlags::rateInHertz))
                return number (v, 2) + "Hz";
            const double period = 1000.0 / v;
            return period >= 1000.0 ? number (period / 1000.0, 1) + "s" : number (period, 0) + "ms";
        }
        case Frequency: return number (v, (v >= 10.0 || v <= -10.0) ? 0 : 1) + "Hz";
        case Decibels: return number (v, 0) + "dB";
        case Generic:
        case Decimal:
        default: return number (v, 1);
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
    if (syncOptions == nullptr || syncOptions->empty())
        return 1.0f;
    const auto last = static_cast<long> (syncOptions->size()) - 1;
    const auto& option = (*syncOptions)[static_cast<size_t> (std::clamp (std::lround (value), 0L, last))];
    return static_cast<float> (option.numerator) / static_cast<float> (option.denominator);
}
