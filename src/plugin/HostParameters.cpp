#include "plugin/HostParameters.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
constexpr int hostVersionHint = 1;

// A whole-number or two-state host parameter whose value is always one the
// plug-in can hold: a normalised NaN from any entry (host, state, preset,
// editor) is ignored, ±infinity is the range's end as for JUCE's float
// parameters, and every value is kept as the legal value it stands for, so
// that what a host reads back is what the plug-in uses (exactly 0 or 1 for a
// switch). Otherwise it behaves as JUCE's int and bool parameters do.
class SteppedParameter final : public juce::RangedAudioParameter
{
public:
    using ToText = std::function<juce::String (float plain, int maximumLength)>;
    using FromText = std::function<float (const juce::String& text)>;

    SteppedParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> legalRange,
                      float defaultPlain, bool twoState, ToText toTextFunction, FromText fromTextFunction)
        : RangedAudioParameter (id, name),
          range (std::move (legalRange)),
          isSwitch (twoState),
          toText (std::move (toTextFunction)),
          fromText (std::move (fromTextFunction))
    {
        defaultNormalised = legal (convertTo0to1 (defaultPlain));
        normalised.store (defaultNormalised);
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override { return normalised.load (std::memory_order_relaxed); }
    float getDefaultValue() const override { return defaultNormalised; }

    void setValue (float newValue) override
    {
        if (! std::isnan (newValue))
            normalised.store (legal (newValue), std::memory_order_relaxed);
    }

    int getNumSteps() const override { return isSwitch ? 2 : static_cast<int> (range.getRange().getLength()) + 1; }
    bool isDiscrete() const override { return isSwitch; }
    bool isBoolean() const override { return isSwitch; }

    juce::String getText (float value, int maximumLength) const override
    {
        return toText (convertFrom0to1 (legal (value)), maximumLength);
    }

    // Text that is not a value leaves the parameter where it is.
    float getValueForText (const juce::String& text) const override
    {
        const float plain = fromText (text);
        return std::isfinite (plain) ? legal (convertTo0to1 (plain)) : getValue();
    }

private:
    float legal (float value) const
    {
        return std::isnan (value) ? getValue() : convertTo0to1 (convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value)));
    }

    const juce::NormalisableRange<float> range;
    const bool isSwitch;
    const ToText toText;
    const FromText fromText;
    float defaultNormalised = 0.0f;
    std::atomic<float> normalised { 0.0f };
};

// Whole numbers, rounded to the nearest.
juce::NormalisableRange<float> wholeRange (const Parameter& p)
{
    juce::NormalisableRange<float> range {
        p.minimum, p.maximum,
        [] (float start, float end, float v) { return juce::jlimit (start, end, v * (end - start) + start); },
        [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); },
        [] (float start, float end, float v) { return static_cast<float> (juce::roundToInt (juce::jlimit (start, end, v))); }
    };
    range.interval = 1.0f;
    return range;
}

float switchFromText (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "yes" || word == "true")
        return 1.0f;
    if (word == "off" || word == "no" || word == "false")
        return 0.0f;
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

// Custom-mapped parameters step in thousandths of the normalised range.
float toThousandths (float normalised)
{
    return std::round (normalised * 1000.0f) / 1000.0f;
}

// The float parameter a range's conversions belong to, set once it exists.
struct RangeOwner
{
    const juce::AudioParameterFloat* parameter = nullptr;
};

// JUCE's float parameter keeps whatever its range makes of a value; this range
// makes NaN into the parameter's current value, so that NaN leaves the
// parameter where it is (a normalised ±infinity is clamped to the range's end
// before it gets here; a plain one, as a state may hold, is NaN's equal).
juce::NormalisableRange<float> hostRange (const Parameter& p, const std::shared_ptr<RangeOwner>& owner)
{
    const auto toPlain = p.hasCustomMapping() ? p.toPlain : nullptr;
    const auto toNormalised = p.hasCustomMapping() ? p.toNormalised : nullptr;
    return { p.minimum, p.maximum,
             [toPlain, owner] (float start, float end, float normalised)
             {
                 if (! std::isfinite (normalised))
                     return owner->parameter != nullptr ? owner->parameter->get() : start;
                 if (toPlain == nullptr)
                     return start + (end - start) * normalised;
                 float v = toThousandths (normalised);
                 toPlain (start, end, &v, 1);
                 return v;
             },
             [toNormalised, owner] (float start, float end, float plain)
             {
                 if (! std::isfinite (plain))
                     return owner->parameter != nullptr ? owner->parameter->convertTo0to1 (owner->parameter->get()) : 0.0f;
                 if (toNormalised == nullptr)
                     return (plain - start) / (end - start);
                 float v = plain;
                 toNormalised (start, end, &v, 1);
                 return toThousandths (v);
             },
             [] (float start, float end, float plain) { return juce::jlimit (start, end, plain); } };
}
} // namespace

float plainValueFromText (const Parameter& p, const juce::String& text)
{
    constexpr float invalid = std::numeric_limits<float>::quiet_NaN();
    const auto trimmed = text.trim().toLowerCase();
    if (p.displayType == OnOff && (trimmed == "on" || trimmed == "off"))
        return trimmed == "on" ? 1.0f : 0.0f;

    // The number: sign, digits with at most one point, an optional exponent.
    const auto characters = trimmed.toStdString();
    size_t end = 0;
    if (end < characters.size() && (characters[end] == '+' || characters[end] == '-'))
        ++end;
    size_t digits = 0;
    bool point = false;
    for (; end < characters.size(); ++end)
    {
        const char c = characters[end];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && ! point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return invalid;
    if (end < characters.size() && characters[end] == 'e')
    {
        size_t exponent = end + 1;
        if (exponent < characters.size() && (characters[exponent] == '+' || characters[exponent] == '-'))
            ++exponent;
        const size_t firstDigit = exponent;
        while (exponent < characters.size() && characters[exponent] >= '0' && characters[exponent] <= '9')
            ++exponent;
        if (exponent == firstDigit)
            return invalid;
        end = exponent;
    }
    const double number = std::strtod (characters.substr (0, end).c_str(), nullptr);
    const auto unit = juce::String (characters.substr (end)).trim();
    if (! std::isfinite (number))
        return invalid;

    double value = number;
    switch (p.displayType)
    {
        case Milliseconds:
            if (unit == "s")
                value = number * 1000.0;
            else if (unit.isNotEmpty() && unit != "ms")
                return invalid;
            break;
        case Seconds:
            if (unit == "ms")
                value = number / 1000.0;
            else if (unit.isNotEmpty() && unit != "s")
                return invalid;
            break;
        case Frequency:
            if (unit == "k" || unit == "khz")
                value = number * 1000.0;
            else if (unit.isNotEmpty() && unit != "hz")
                return invalid;
            break;
        case Rate:
        {
            // A rate is a frequency, or the period of one cycle; a bare number
            // is in the unit the parameter shows.
            const bool hertz = unit == "hz" || (unit.isEmpty() && p.hasFlag (ParameterFlags::rateInHertz));
            const bool milliseconds = unit == "ms" || (unit.isEmpty() && ! p.hasFlag (ParameterFlags::rateInHertz));
            if (hertz)
                value = number;
            else if (number <= 0.0)
                return invalid;
            else if (milliseconds)
                value = 1000.0 / number;
            else if (unit == "s")
                value = 1.0 / number;
            else
                return invalid;
            break;
        }
        case Decibels:
            if (unit.isNotEmpty() && unit != "db")
                return invalid;
            break;
        case Percent:
            if (unit.isNotEmpty() && unit != "%")
                return invalid;
            break;
        case Degrees:
            if (unit.isNotEmpty() && unit != juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) && unit != "deg")
                return invalid;
            break;
        default:
            if (unit.isNotEmpty())
                return invalid;
            break;
    }
    return std::isfinite (value) ? static_cast<float> (value) : invalid;
}

juce::AudioProcessorValueTreeState::ParameterLayout createHostParameterLayout (const ParameterList& list)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const Parameter* p : list.getParameters())
    {
        const juce::ParameterID id { juce::String (p->id), hostVersionHint };
        const juce::String name (p->id);

        switch (p->displayType)
        {
            case Integer:
                layout.add (std::make_unique<SteppedParameter> (
                    id, name, wholeRange (*p), p->defaultValue, false,
                    [p] (float plain, int maximumLength)
                    {
                        const int value = juce::roundToInt (plain);
                        const auto v = static_cast<float> (value);
                        return juce::String (p->textFunction != nullptr ? p->textFunction (value, v, maximumLength)
                                                                        : p->getText (v, maximumLength));
                    },
                    [p] (const juce::String& text) { return std::round (plainValueFromText (*p, text)); }));
                break;
            case OnOff:
                layout.add (std::make_unique<SteppedParameter> (
                    id, name, juce::NormalisableRange<float> { 0.0f, 1.0f, 1.0f }, p->defaultValue != 0.0f ? 1.0f : 0.0f,
                    true, [] (float plain, int) { return plain >= 0.5f ? juce::String ("On") : juce::String ("Off"); },
                    switchFromText));
                break;
            default:
            {
                auto attributes = juce::AudioParameterFloatAttributes()
                                      .withStringFromValueFunction ([p] (float value, int maximumLength)
                                                                    { return juce::String (p->getText (value, maximumLength)); })
                                      .withValueFromStringFunction ([p] (const juce::String& text)
                                                                    { return plainValueFromText (*p, text); });
                auto owner = std::make_shared<RangeOwner>();
                auto parameter = std::make_unique<juce::AudioParameterFloat> (id, name, hostRange (*p, owner),
                                                                              p->defaultValue, attributes);
                owner->parameter = parameter.get();
                layout.add (std::move (parameter));
                break;
            }
        }
    }
    return layout;
}
