#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Parameter;

// What the look-and-feels of the UI containers share: the container's colour,
// its dimmed state and where slider value texts come from.
class CommonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CommonLookAndFeel() = default;
    ~CommonLookAndFeel() override;

    juce::Colour accentColour { 0xff00b8f8 };
    const Parameter* valueTextSource = nullptr;
    bool inactive = false;

    static constexpr juce::uint8 inactiveAlpha = 0x66;
};
