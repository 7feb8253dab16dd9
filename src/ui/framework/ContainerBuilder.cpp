/*
 * Turns one layout entry into the container of its kind. build casts the entry to the type that
 * kind needs and returns null when that cast fails, when the kind is unknown or when a required
 * second parameter is missing. The filter and curves kinds take their views from two overridable
 * factories, which here give a bare XY view and an empty component.
 */
#include "ui/framework/ContainerBuilder.h"

std::unique_ptr<XYControlView> ContainerBuilder::createFilterView()
{
    return std::make_unique<XYControlView>();
}

std::unique_ptr<juce::Component> ContainerBuilder::createCurvesView()
{
    return std::make_unique<juce::Component>();
}

std::unique_ptr<UIContainer> ContainerBuilder::build (ParameterBase* entry, const juce::String& title, int kind,
                                                      const std::vector<ParameterBase*>& extraParameters,
                                                      const juce::StringArray& labels, const std::vector<float>&)
{
    auto* parameter = dynamic_cast<Parameter*> (entry);
    switch (kind)
    {
        case ContainerKind::slider:
            return parameter != nullptr ? std::make_unique<SliderContainer> (parameter, title, labels) : nullptr;
        case ContainerKind::knob:
            return parameter != nullptr ? std::make_unique<KnobContainer> (parameter, title, labels) : nullptr;
        case ContainerKind::onOff:
            return parameter != nullptr ? std::make_unique<OnOffContainer> (parameter, title, labels) : nullptr;
        case ContainerKind::radio:
            return parameter != nullptr ? std::make_unique<RadioContainer> (parameter, title, labels) : nullptr;
        case ContainerKind::filter:
        {
            // The filter kind needs the first extra parameter as its vertical axis. Any further
            // extra parameters are ignored, and so are the labels. The trailing values are unused
            // by every kind.
            auto* yParameter = extraParameters.empty() ? nullptr : dynamic_cast<Parameter*> (extraParameters.front());
            if (parameter == nullptr || yParameter == nullptr)
                return nullptr;
            return std::make_unique<XYControlContainer> (parameter, yParameter, title, createFilterView());
        }
        case ContainerKind::multiOscilloscope:
        {
            // This kind casts to ParameterUI rather than Parameter, so it does not depend on the
            // cast made above.
            auto* entryUI = dynamic_cast<ParameterUI*> (entry);
            return entryUI != nullptr ? std::make_unique<MultiOscilloscopeContainer> (entryUI, title, createCurvesView())
                                      : nullptr;
        }
        default:
            return nullptr;
    }
}
