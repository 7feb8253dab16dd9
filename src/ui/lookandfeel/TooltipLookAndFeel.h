#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tooltips in the design's typeface, white on the dark panel colour, placed
// beside the control they describe and never over it: below it, else above,
// else to its left or right, whichever first fits the window.
class TooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Where a tip of that size goes beside `control` inside `area` (both in
    // the same coordinates): clear of the control wherever the area allows.
    static juce::Rectangle<int> placeBeside (juce::Rectangle<int> control, juce::Point<int> size, juce::Rectangle<int> area);

    juce::Font font() const;

    // The control whose tip is shown, in the coordinates of the tooltip
    // window's parent; set before each tip is placed.
    juce::Rectangle<int> describedBounds;
    // The height of the editor's captions at its current size.
    float fontHeight = 13.0f;
};
