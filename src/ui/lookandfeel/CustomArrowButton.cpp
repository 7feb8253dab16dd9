/*
 * Paints a triangular arrow button. The constructor builds a unit triangle pointing right and
 * turns it by direction. Each paint scales a copy into a square, draws a drop shadow, then fills
 * the arrow; pressing shifts it one pixel and tightens the shadow.
 */
#include "ui/lookandfeel/CustomArrowButton.h"

CustomArrowButton::CustomArrowButton (const juce::String& name, float direction, juce::Colour arrowColour)
    : juce::ArrowButton (name, direction, arrowColour), colour (arrowColour)
{
    path.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    // Rotating about (0.5, 0.5) turns the triangle in place, so direction 0.5 gives an arrow
    // pointing left.
    path.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * direction, 0.5f, 0.5f));
}

CustomArrowButton::~CustomArrowButton() = default;

void CustomArrowButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto offset = shouldDrawButtonAsDown ? 1.0f : 0.0f;
    const auto side = static_cast<float> (getWidth() - 10);
    // A square of the width less 5 pixels each side, centred vertically.
    const juce::Rectangle<float> target (5.0f + offset, (static_cast<float> (getHeight()) - side) / 2.0f + offset, side, side);

    auto arrow = path;
    // Transforming a copy leaves the stored unit path unchanged between paints; false lets the fit
    // stretch the triangle to fill the square.
    arrow.applyTransform (arrow.getTransformToScaleToFit (target, false));

    // The shadow is drawn first so the fill covers it; its radius drops from 4 to 2 when pressed.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x4c), shouldDrawButtonAsDown ? 2 : 4, {})
        .drawForPath (g, arrow);
    g.setColour (colour);
    g.fillPath (arrow);
}
