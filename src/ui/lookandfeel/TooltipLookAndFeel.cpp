/*
 * Sizes a tooltip from its text and places it next to describedBounds rather than at the pointer,
 * then paints it as a bordered panel with centred text. getTooltipBounds measures with font(), so
 * fontHeight and describedBounds must both be current before each tip is shown. placeBeside is
 * static and uses no state, so it can be called on its own.
 */
#include "ui/lookandfeel/TooltipLookAndFeel.h"

#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>

namespace
{
const juce::Colour panel { 0xf21d1d1d };
const juce::Colour outline { 0xff808080 };
} // namespace

juce::Font TooltipLookAndFeel::font() const
{
    return lightFont (fontHeight);
}

juce::Rectangle<int> TooltipLookAndFeel::placeBeside (juce::Rectangle<int> control, juce::Point<int> size,
                                                      juce::Rectangle<int> area)
{
    const int gap = 4;
    // The order sets the preference: below, above, left, right, each gap pixels off the control
    // and centred on it. For example, control (100,100,50,20) and size (60,24) give the first
    // candidate (95,124,60,24).
    const juce::Rectangle<int> candidates[] = {
        { control.getCentreX() - size.x / 2, control.getBottom() + gap, size.x, size.y },
        { control.getCentreX() - size.x / 2, control.getY() - gap - size.y, size.x, size.y },
        { control.getX() - gap - size.x, control.getCentreY() - size.y / 2, size.x, size.y },
        { control.getRight() + gap, control.getCentreY() - size.y / 2, size.x, size.y },
    };
    // Moved along the control's side into the area; the first that then lies
    // inside it clear of the control, else the one that covers least of it.
    juce::Rectangle<int> best;
    int leastCovered = -1;
    for (auto candidate : candidates)
    {
        candidate = candidate.constrainedWithin (area);
        // The overlap area with the control. constrainedWithin can push a candidate back over the
        // control when the area is tight, so every candidate is checked after the move.
        const int covered = candidate.getIntersection (control).getWidth() * candidate.getIntersection (control).getHeight();
        if (covered == 0)
            return candidate;
        if (leastCovered < 0 || covered < leastCovered)
        {
            best = candidate;
            leastCovered = covered;
        }
    }
    return best;
}

juce::Rectangle<int> TooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int>,
                                                           juce::Rectangle<int> parentArea)
{
    const auto f = font();
    // Padding is added on both sides horizontally but only once vertically, where the centred text
    // splits it. The screenPos argument is ignored.
    const int padding = juce::roundToInt (0.5f * fontHeight);
    const juce::Point<int> size { static_cast<int> (std::ceil (f.getStringWidthFloat (tipText))) + 2 * padding,
                                  static_cast<int> (std::ceil (f.getHeight())) + padding };
    return placeBeside (describedBounds, size, parentArea);
}

void TooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (panel);
    g.fillRect (bounds);
    g.setColour (outline);
    g.drawRect (bounds, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font());
    g.drawText (text, bounds, juce::Justification::centred, false);
}
