#include "ui/views/XYControlView.h"

#include "ui/lookandfeel/DrawingFunctions.h"

XYControlView::~XYControlView() = default;

void XYControlView::update()
{
    if (dirty.exchange (false))
        repaint();
}

float XYControlView::plainValueOf (const juce::RangedAudioParameter& parameter)
{
    if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();
    return parameter.convertFrom0to1 (parameter.getValue());
}

void XYControlView::assignPlainValue (juce::RangedAudioParameter* target, float plainValue)
{
    if (target == nullptr || plainValueOf (*target) == plainValue)
        return;
    target->setValueNotifyingHost (target->convertTo0to1 (plainValue));
}

void XYControlView::setParameterFromPosition (float position, juce::RangedAudioParameter* target, const AxisRange* axis)
{
    if (axis == nullptr)
        return;
    assignPlainValue (target, axis->minimum + position * (axis->maximum - axis->minimum));
}

float XYControlView::positionFromValue (float value, const AxisRange* axis) const
{
    if (axis == nullptr || axis->maximum == axis->minimum)
        return 0.0f;
    return (value - axis->minimum) / (axis->maximum - axis->minimum);
}

void XYControlView::readPositions()
{
    auto normalised = [] (const juce::RangedAudioParameter* p)
    {
        const auto& range = p->getNormalisableRange();
        return range.convertTo0to1 (range.snapToLegalValue (plainValueOf (*p)));
    };
    if (xStateParameter != nullptr)
        x = normalised (xStateParameter);
    if (yStateParameter != nullptr)
        y = normalised (yStateParameter);
}

void XYControlView::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    dirty = true;
}

void XYControlView::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    dirty = true;
}

void XYControlView::mouseDown (const juce::MouseEvent& event)
{
    // Right-clicks belong to the container (precise value entry).
    if (event.mods.isRightButtonDown())
        return;
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    dragging = true;
    moveTo (event);
}

void XYControlView::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        moveTo (event);
}

void XYControlView::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown() && ! keepPositionOnRelease)
    {
        x = 0.0f;
        y = 0.0f;
        setParameterFromPosition (0.0f, xStateParameter, xRange);
        setParameterFromPosition (0.0f, yStateParameter, yRange);
        repaint();
    }
    dragging = false;
}

void XYControlView::moveTo (const juce::MouseEvent& event)
{
    if (! dragging || getWidth() <= 0 || getHeight() <= 0)
        return;
    x = juce::jlimit (0.0f, 1.0f, event.position.x / static_cast<float> (getWidth()));
    y = juce::jlimit (0.0f, 1.0f, 1.0f - event.position.y / static_cast<float> (getHeight()));
    setParameterFromPosition (x.load(), xStateParameter, xRange);
    setParameterFromPosition (y.load(), yStateParameter, yRange);
    repaint();
}

void XYControlView::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto accent = juce::Colour (colour);
    const float hx = juce::jlimit (0.0f, 1.0f, x.load()) * w;
    const float hy = (1.0f - juce::jlimit (0.0f, 1.0f, y.load())) * h;
    const bool active = hover || dragging;

    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x0d : 0x1a)));
    g.fillRect (0.0f, 0.0f, w, h);
    // The area the handle spans from the bottom-left corner grows with the position.
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x1a : active ? 0x4d : 0x33)));
    g.fillRect (0.0f, hy, hx, h - hy);

    const float line = lineWidth();
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x33 : 0x66)));
    g.drawLine (hx, 0.0f, hx, h, 0.5f * line);
    g.drawLine (0.0f, hy, w, hy, 0.5f * line);

    const float radius = 3.0f * line;
    g.setColour (inactive ? accent.withAlpha (static_cast<juce::uint8> (0x66)) : accent);
    g.fillEllipse (hx - radius, hy - radius, 2.0f * radius, 2.0f * radius);
    if (active && ! inactive)
    {
        g.setColour (juce::Colours::white);
        g.drawEllipse (hx - radius, hy - radius, 2.0f * radius, 2.0f * radius, line);
    }

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (0.5f * line));
}
