#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Rounded buttons and labels of the header, the preset browser and the
// dialogs. Colours come from each button's own colour ids.
class PresetButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetButtonLookAndFeel() = default;
    ~PresetButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // A button's text on one line: at its font where it fits, else smaller
    // down to the editor's caption size (or half the button's height, where
    // that is more), else at that size and cut short with an ellipsis.
    struct ButtonText
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
    };
    ButtonText layOutButtonText (juce::TextButton&);
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // One line's height of text, or a line of the label's "lines" property.
    juce::Font getLabelFont (juce::Label&) override;
    static constexpr const char* linesProperty = "lines";
};
