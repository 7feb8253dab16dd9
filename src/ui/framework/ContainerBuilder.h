#pragma once

#include "ui/framework/Containers.h"

// Turns one layout entry into a container. Views that belong to a product
// (the filter display, animated curves) come from the view factories a
// product may override; without them the filter kind holds the plain XY pad
// and the curves kind an empty placeholder.
class ContainerBuilder
{
public:
    virtual ~ContainerBuilder() = default;

    // Null for kinds it does not know.
    virtual std::unique_ptr<UIContainer> build (ParameterBase* parameter, const juce::String& title, int kind,
                                                const std::vector<ParameterBase*>& extraParameters,
                                                const juce::StringArray& labels, const std::vector<float>& values);

protected:
    virtual std::unique_ptr<XYControlView> createFilterView();
    virtual std::unique_ptr<juce::Component> createCurvesView();
};
