#pragma once

#include "ui/framework/ContainerBuilder.h"

// The chorus's views: the input filter's response and the animated delay lines.
class ChorusContainerBuilder : public ContainerBuilder
{
protected:
    std::unique_ptr<XYControlView> createFilterView() override;
    std::unique_ptr<juce::Component> createCurvesView() override;
};
