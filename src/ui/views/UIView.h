#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Base of the custom views that containers hold: the container passes its
// accent colour and dimmed state down to it.
class UIView : public juce::Component
{
public:
    UIView() = default;
    ~UIView() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    bool inactive = false;
    juce::uint32 colour = 0xff00b8f8;
};
