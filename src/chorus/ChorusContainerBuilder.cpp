/*
 * Supplies the chorus's two views, a FilterView and a MultiCurvesComponent, each call returning a
 * new instance the caller owns.
 */
#include "chorus/ChorusContainerBuilder.h"

#include "ui/views/FilterView.h"
#include "ui/views/MultiCurvesComponent.h"

std::unique_ptr<XYControlView> ChorusContainerBuilder::createFilterView()
{
    return std::make_unique<FilterView>();
}

std::unique_ptr<juce::Component> ChorusContainerBuilder::createCurvesView()
{
    return std::make_unique<MultiCurvesComponent>();
}
