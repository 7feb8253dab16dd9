#include "ui/framework/Overlay.h"

#include <algorithm>

Overlay::Overlay()
{
    setOpaque (false);
}

void Overlay::resized()
{
    const int width = getWidth(), height = getHeight();
    const int c = static_cast<int> (0.02f * static_cast<float> (width));
    const int d = static_cast<int> (0.01f * static_cast<float> (height));
    contentBounds = { c, d, std::max (0, width - 2 * c), std::max (0, height - 2 * d) };
}

void Overlay::paint (juce::Graphics& g)
{
    const auto alpha = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (opacity * 255.0f)));
    g.setColour (OverlayColours::background.withAlpha (alpha));
    g.fillRoundedRectangle (contentBounds.toFloat(), panelCorner (static_cast<float> (contentBounds.getHeight())));
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    if (! contentBounds.contains (event.getPosition()))
        setVisible (false);
}

void styleOverlayButton (juce::Button& button, juce::Colour outline)
{
    button.setColour (juce::TextButton::buttonColourId, OverlayColours::raised);
    button.setColour (juce::TextButton::buttonOnColourId, OverlayColours::background);
    button.setColour (juce::TextButton::textColourOnId, outline);
}

void styleOverlayField (juce::TextEditor& field, juce::Colour outline)
{
    field.setColour (juce::TextEditor::backgroundColourId, OverlayColours::raised);
    field.setColour (juce::TextEditor::outlineColourId, outline);
    field.setColour (juce::TextEditor::focusedOutlineColourId, OverlayColours::accent);
    // The text in the middle of the field's height, not on its lower edge.
    field.setJustification (juce::Justification::centredLeft);
    field.setIndents (4, 0);
}
