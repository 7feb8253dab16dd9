#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's corner resizer: three short diagonal strokes in the light text
// colour, in line with the design's thin outlines; brighter under the pointer
// and while dragging.
class CornerResizerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Colour colour { 0xffeee2df };
};
