#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A filled triangular arrow with a soft drop shadow that sinks when pressed.
class CustomArrowButton : public juce::ArrowButton
{
public:
    // direction: 0 points right, 0.5 left (fractions of a full turn).
    CustomArrowButton (const juce::String& name, float direction, juce::Colour colour);
    ~CustomArrowButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path path;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomArrowButton)
};
