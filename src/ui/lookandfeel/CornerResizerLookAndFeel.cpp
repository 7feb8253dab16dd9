/*
 * Draws the editor's corner resizer as three parallel diagonal strokes. Their alpha rises with
 * hover and drag.
 */
#include "ui/lookandfeel/CornerResizerLookAndFeel.h"

#include "ui/lookandfeel/DrawingFunctions.h"

void CornerResizerLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Sizing from the shorter side keeps the strokes inside a non-square corner.
    const auto size = static_cast<float> (juce::jmin (w, h));
    const float inset = 0.15f * size;
    const float stroke = juce::jmax (1.0f, lineWidth());
    g.setColour (colour.withAlpha (isMouseDragging ? 1.0f : isMouseOver ? 0.85f : 0.55f));
    // Strokes from the right edge to the bottom edge, 0.25 of the size apart.
    const float right = static_cast<float> (w) - inset, bottom = static_cast<float> (h) - inset;
    for (float reach : { 0.25f, 0.5f, 0.75f })
    {
        // For a 20 by 20 corner, inset is 3 and the strokes run 4.25, 8.5 and 12.75 back from (17,
        // 17).
        const float d = reach * (size - inset);
        g.drawLine (right - d, bottom, right, bottom - d, stroke);
    }
}
