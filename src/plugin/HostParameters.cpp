#include "plugin/HostParameters.h"

#include <cmath>

namespace
{
constexpr int hostVersionHint = 1;

// Custom-mapped parameters step in thousandths of the normalised range.
float toThousandths (float normalised)
{
    return std::round (normalised * 1000.0f) / 1000.0f;
}

juce::NormalisableRange<float> hostRange (const Parameter& p)
{
    if (! p.hasCustomMapping())
        return { p.minimum, p.maximum };

    const auto toPlain = p.toPlain;
    const auto toNormalised = p.toNormalised;
    return { p.minimum, p.maximum,
             [toPlain] (float start, float end, float normalised)
             {
                 float v = toThousandths (normalised);
                 toPlain (start, end, &v, 1);
                 return v;
             },
             [toNormalised] (float start, float end, float plain)
             {
                 float v = plain;
                 toNormalised (start, end, &v, 1);
                 return toThousandths (v);
             } };
}
} // namespace

float plainValueFromText (const Parameter& p, const juce::String& text)
{
    const auto trimmed = text.trim().toLowerCase();
    float value = trimmed.getFloatValue();
    const bool seconds = trimmed.endsWith ("s") && ! trimmed.endsWith ("ms");

    if (p.displayType == Milliseconds && seconds)
        value *= 1000.0f;
    else if (p.displayType == Frequency && trimmed.containsChar ('k'))
        value *= 1000.0f;
    else if (p.displayType == Rate && ! p.hasFlag (ParameterFlags::rateInHertz) && value > 0.0f)
        value = 1000.0f / (seconds ? value * 1000.0f : value);
    return value;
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
            {
                auto attributes = juce::AudioParameterIntAttributes()
                                      .withStringFromValueFunction (
                                          [p] (int value, int maximumLength)
                                          {
                                              const auto v = static_cast<float> (value);
                                              return juce::String (p->textFunction != nullptr
                                                                       ? p->textFunction (value, v, maximumLength)
                                                                       : p->getText (v, maximumLength));
                                          })
                                      .withValueFromStringFunction ([p] (const juce::String& text)
                                                                    { return juce::roundToInt (plainValueFromText (*p, text)); });
                layout.add (std::make_unique<juce::AudioParameterInt> (id, name, static_cast<int> (p->minimum),
                                                                       static_cast<int> (p->maximum),
                                                                       static_cast<int> (p->defaultValue), attributes));
                break;
            }
            case OnOff:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, name, p->defaultValue != 0.0f));
                break;
            default:
            {
                auto attributes = juce::AudioParameterFloatAttributes()
                                      .withStringFromValueFunction ([p] (float value, int maximumLength)
                                                                    { return juce::String (p->getText (value, maximumLength)); })
                                      .withValueFromStringFunction ([p] (const juce::String& text)
                                                                    { return plainValueFromText (*p, text); });
                layout.add (std::make_unique<juce::AudioParameterFloat> (id, name, hostRange (*p), p->defaultValue,
                                                                         attributes));
                break;
            }
        }
    }
    return layout;
}
