#include "plugin/HostParameters.h"

#include "parameters/TypedValue.h"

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
    const auto typed = readTypedValue (p, text.toStdString());
    return typed.isValue() ? limitToRange (p, typed.value).value : std::numeric_limits<float>::quiet_NaN();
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
                    [p] (const juce::String& text) { return plainValueFromText (*p, text); }));
                break;
            default:
            {
                auto attributes = juce::AudioParameterFloatAttributes()
                                      .withLabel (juce::String::fromUTF8 (parameterUnit (p->displayType).c_str()))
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
