#pragma once

#include "ui/lookandfeel/CommonLookAndFeel.h"

#include <optional>

// A small vector icon: a path to stroke and dots to fill.
struct IconShape
{
    juce::Path path;
    juce::Path dots;
};

// The waveform, filter and routing icon of the given name for a c x f area,
// in coordinates measured from (0, 0); nothing for an unknown name.
std::optional<IconShape> iconPath (const juce::String& name, float c, float f);

// Toggle buttons (text or icon) and text buttons of the UI containers.
class ButtonLookAndFeel : public CommonLookAndFeel
{
public:
    ButtonLookAndFeel() = default;
    ~ButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::String onText { "ON" };
    juce::String offText { "OFF" };
    bool useCustomColours = false;
    juce::Colour textColourOn { 0xff000000 };
    juce::Colour textColourOff { 0xff000000 };
    juce::Colour backgroundColourOn { 0xff000000 };
    juce::Colour backgroundColourOff { 0xff000000 };
    bool squareArea = false;
    bool iconMode = false;
    bool drawOutline = true;
    bool gradientFill = false;
    bool largeText = false;
};
