/*
 * Implements the XY pad and the two invisible accessible sliders that stand for its axes. Every
 * change made through the pointer, the wheel, the keys or a screen reader goes to the axis's state
 * parameter through its AxisRange: a position 0...1 becomes a plain value, which is assigned only
 * if it differs, wrapped in a host gesture and, when a state is set, in an undo step. Drags, wheel
 * turns and keys start from the parameter's current plain value wherever a parameter is set, not
 * from the drawn x and y. paint reads x, y, hover, dragging and the inherited colour and inactive
 * flag; update() repaints once listeners have marked the pad dirty.
 */
#include "ui/views/XYControlView.h"

#include "parameters/TypedValue.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/views/UndoStep.h"

namespace
{
// Reads come from the axis's state parameter; writes go through changeAxis, so each is clamped to
// the axis range and recorded as one undo step and one gesture.
class AxisValueInterface : public juce::AccessibilityValueInterface
{
public:
    explicit AxisValueInterface (AxisValueComponent& axisComponent) : axis (axisComponent) {}

    // Read-only while the axis has no state parameter, as nothing could be changed.
    bool isReadOnly() const override { return parameter() == nullptr; }

    double getCurrentValue() const override
    {
        auto* p = parameter();
        // Reports 0 while the axis has no parameter.
        return p != nullptr ? static_cast<double> (XYControlView::plainValueOf (*p)) : 0.0;
    }

    void setValue (double value) override
    {
        const auto* range = axis.view.axisRange (axis.horizontal);
        // Non-finite values are ignored, as is any value while the axis has no range.
        if (range == nullptr || ! std::isfinite (value))
            return;
        // Clamped in plain units before conversion to a position: 150 on a 0...100 axis becomes
        // 100.
        const auto plain = juce::jlimit (range->minimum, range->maximum, static_cast<float> (value));
        axis.view.changeAxis (axis.horizontal, axis.view.axisPosition (plain, range));
    }

    juce::String getCurrentValueAsString() const override { return axis.view.valueText (axis.horizontal); }
    // Text that is no value of the axis's parameter changes nothing.
    void setValueAsString (const juce::String& text) override
    {
        // Parsing needs the axis's Parameter entry; without one the text is dropped.
        const auto* entry = axis.horizontal ? axis.view.xParameter : axis.view.yParameter;
        if (entry == nullptr)
            return;
        // Only text that readTypedValue turns into a value is applied, through setValue and so
        // clamped like any other value.
        if (const auto typed = readTypedValue (*entry, text.toStdString()); typed.isValue())
            setValue (typed.value);
    }

    juce::AccessibilityValueInterface::AccessibleValueRange getRange() const override
    {
        const auto* range = axis.view.axisRange (axis.horizontal);
        if (range == nullptr)
            return {};
        // A screen reader's step is 1 % of the axis span, e.g. 0.2 on a 0...20 axis.
        return { { range->minimum, range->maximum }, 0.01 * (range->maximum - range->minimum) };
    }

private:
    juce::RangedAudioParameter* parameter() const { return axis.view.axisParameter (axis.horizontal); }

    AxisValueComponent& axis;
};
} // namespace

AxisValueComponent::AxisValueComponent (XYControlView& owner, bool isHorizontal) : view (owner), horizontal (isHorizontal)
{
    // The component covers the pad (see resized) but lets every click through to it.
    setInterceptsMouseClicks (false, false);
}

std::unique_ptr<juce::AccessibilityHandler> AxisValueComponent::createAccessibilityHandler()
{
    // A slider with no actions: its value changes only through the value interface.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<AxisValueInterface> (*this) });
}

XYControlView::XYControlView()
{
    setWantsKeyboardFocus (true);
    // The two values are the pad's children for a screen reader; the keys go to the pad.
    setFocusContainerType (FocusContainerType::focusContainer);
    // As children they are listed under the pad's group in the accessibility tree.
    addAndMakeVisible (xValue);
    addAndMakeVisible (yValue);
}

XYControlView::~XYControlView() = default;

// A group with no value of its own; the two axis components carry the values.
std::unique_ptr<juce::AccessibilityHandler> XYControlView::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void XYControlView::setSpokenTitles (const juce::String& pad, const juce::String& xTitle, const juce::String& yTitle)
{
    setTitle (pad);
    // The description matches keyPressed: horizontal arrows move X, vertical arrows move Y.
    setDescription ("Left and right arrows: " + xTitle + "; up and down arrows: " + yTitle);
    xValue.setTitle (xTitle);
    yValue.setTitle (yTitle);
}

juce::String XYControlView::valueText (bool horizontal) const
{
    auto* p = axisParameter (horizontal);
    const auto* entry = horizontal ? xParameter : yParameter;
    // No text while the axis has no state parameter.
    if (p == nullptr)
        return {};
    const float plain = plainValueOf (*p);
    // Without a Parameter entry the plain number is shown with two decimals, e.g. 3.14159 as 3.14.
    return entry != nullptr ? juce::String (entry->getText (plain, 100)) : juce::String (plain, 2);
}

void XYControlView::changeAxis (bool horizontal, float position)
{
    auto* target = axisParameter (horizontal);
    const auto* range = axisRange (horizontal);
    // Returning before the undo step and the gesture are opened keeps both paired.
    if (target == nullptr || range == nullptr || ! std::isfinite (position))
        return;
    // The undo step encloses the gesture, so the change is recorded as one step as soon as it
    // ends.
    if (state != nullptr)
        beginUndoStep (*state);
    target->beginChangeGesture();
    // Clamping here stops key steps at the ends: Home (-2) from position 0.3 requests -1.7, which
    // becomes 0.
    setParameterFromPosition (juce::jlimit (0.0f, 1.0f, position), target, range);
    target->endChangeGesture();
    if (state != nullptr)
        finishUndoStep (*state);
}

bool XYControlView::keyPressed (const juce::KeyPress& key)
{
    // Modified keys are not consumed and go on to other handlers.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    struct Move
    {
        int keyCode;
        bool horizontal;
        float step; // of the axis; ±2 goes to an end
    };
    // Page keys move only Y and Home/End only X; steps are added to the axis position, not to the
    // plain value.
    static const Move moves[] = { { juce::KeyPress::leftKey, true, -0.01f },    { juce::KeyPress::rightKey, true, 0.01f },
                                  { juce::KeyPress::downKey, false, -0.01f },   { juce::KeyPress::upKey, false, 0.01f },
                                  { juce::KeyPress::pageDownKey, false, -0.1f }, { juce::KeyPress::pageUpKey, false, 0.1f },
                                  { juce::KeyPress::homeKey, true, -2.0f },      { juce::KeyPress::endKey, true, 2.0f } };
    for (const auto& move : moves)
    {
        if (! key.isKeyCode (move.keyCode))
            continue;
        auto* target = axisParameter (move.horizontal);
        const auto* range = axisRange (move.horizontal);
        // A listed key is consumed even when its axis cannot change, so it does not travel on to a
        // parent.
        if (target == nullptr || range == nullptr)
            return true;
        // Starts from the parameter's value: the right arrow at position 0.50 requests 0.51.
        changeAxis (move.horizontal, axisPosition (plainValueOf (*target), range) + move.step);
        return true;
    }
    return false;
}

void XYControlView::resized()
{
    // Both axis components cover the whole pad, so a screen reader locates each value on it.
    xValue.setBounds (getLocalBounds());
    yValue.setBounds (getLocalBounds());
}

void XYControlView::update()
{
    // exchange reads and clears the flag in one step, so a flag set by a listener in between is
    // not lost.
    if (dirty.exchange (false))
        repaint();
}

float XYControlView::plainValueOf (const juce::RangedAudioParameter& parameter)
{
    // A float parameter yields its plain value directly; any other is converted from its
    // normalised value.
    if (const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();
    return parameter.convertFrom0to1 (parameter.getValue());
}

void XYControlView::assignPlainValue (juce::RangedAudioParameter* target, float plainValue)
{
    // An equal value is skipped so that the host hears of no change that changes nothing.
    if (target == nullptr || plainValueOf (*target) == plainValue)
        return;
    target->setValueNotifyingHost (target->convertTo0to1 (plainValue));
}

void XYControlView::setParameterFromPosition (float position, juce::RangedAudioParameter* target, const AxisRange* axis)
{
    if (axis == nullptr)
        return;
    // Linear: position 0.25 on a 20...100 axis gives 20 + 0.25 × 80 = 40.
    assignPlainValue (target, axis->minimum + position * (axis->maximum - axis->minimum));
}

float XYControlView::positionFromValue (float value, const AxisRange* axis) const
{
    // A missing or zero-width axis gives 0 instead of a division by zero.
    if (axis == nullptr || axis->maximum == axis->minimum)
        return 0.0f;
    return (value - axis->minimum) / (axis->maximum - axis->minimum);
}

void XYControlView::readPositions()
{
    auto normalised = [] (const juce::RangedAudioParameter* p)
    {
        const auto& range = p->getNormalisableRange();
        // Snapped to a legal value first, so a stepped parameter's position lands on a step; the
        // parameter's own range is used here, not the AxisRange.
        return range.convertTo0to1 (range.snapToLegalValue (plainValueOf (*p)));
    };
    if (xStateParameter != nullptr)
        x = normalised (xStateParameter);
    if (yStateParameter != nullptr)
        y = normalised (yStateParameter);
}

void XYControlView::mouseEnter (const juce::MouseEvent&)
{
    // Only marks the pad dirty; the repaint waits for update().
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
    // The undo step and gestures opened here are closed in mouseUp, and only if dragging is still
    // set then.
    if (state != nullptr)
        beginUndoStep (*state);
    // A drag is one gesture on each axis, as the host expects of a user's change.
    for (auto* p : { xStateParameter, yStateParameter })
        if (p != nullptr)
            p->beginChangeGesture();
    dragging = true;
    // Taken from the parameters where they exist, so the drag continues from the value the host
    // holds even if x and y lag behind it.
    dragStart = { xStateParameter != nullptr ? axisPosition (plainValueOf (*xStateParameter), xRange) : x.load(),
                  yStateParameter != nullptr ? axisPosition (plainValueOf (*yStateParameter), yRange) : y.load() };
}

void XYControlView::mouseDrag (const juce::MouseEvent& event)
{
    // Right-button drags change nothing.
    if (! event.mods.isRightButtonDown())
        moveTo (event);
}

void XYControlView::mouseUp (const juce::MouseEvent& event)
{
    // Unless keepPositionOnRelease is set, a left-button release sets both axes to position 0,
    // each parameter's minimum; after a drag this happens while its gestures and undo step are
    // still open, so it joins that step.
    if (! event.mods.isRightButtonDown() && ! keepPositionOnRelease)
    {
        x = 0.0f;
        y = 0.0f;
        setParameterFromPosition (0.0f, xStateParameter, xRange);
        setParameterFromPosition (0.0f, yStateParameter, yRange);
        repaint();
    }
    if (dragging)
    {
        for (auto* p : { xStateParameter, yStateParameter })
            if (p != nullptr)
                p->endChangeGesture();
        if (state != nullptr)
            finishUndoStep (*state);
    }
    dragging = false;
}

void XYControlView::moveTo (const juce::MouseEvent& event)
{
    // Nothing moves without a drag begun in mouseDown, and an empty pad would divide by zero.
    if (! dragging || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The pad's width or height of movement is the whole axis.
    const auto moved = event.position - event.mouseDownPosition;
    // Relative to the press: the full width is the whole axis, e.g. on a 200-pixel pad a start of
    // 0.3 and 50 pixels to the right give 0.55; moving up (negative screen y) raises Y.
    x = juce::jlimit (0.0f, 1.0f, dragStart.x + moved.x / static_cast<float> (getWidth()));
    y = juce::jlimit (0.0f, 1.0f, dragStart.y - moved.y / static_cast<float> (getHeight()));
    setParameterFromPosition (x.load(), xStateParameter, xRange);
    setParameterFromPosition (y.load(), yStateParameter, yRange);
    repaint();
}

void XYControlView::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Two quick right-clicks are two value entries, not a reset.
    if (event.mods.isRightButtonDown() || xParameter == nullptr || yParameter == nullptr)
        return;
    if (state != nullptr)
        beginUndoStep (*state);
    // An axis already at its default gets no gesture; both resets share the one undo step.
    for (auto [target, entry] : { std::pair (xStateParameter, xParameter), std::pair (yStateParameter, yParameter) })
    {
        if (target == nullptr || plainValueOf (*target) == entry->defaultValue)
            continue;
        target->beginChangeGesture();
        assignPlainValue (target, entry->defaultValue);
        target->endChangeGesture();
    }
    if (state != nullptr)
        finishUndoStep (*state);
    // x and y follow the new values at once instead of waiting for the listeners.
    readPositions();
    dirty = true;
}

void XYControlView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A turn of the wheel while any button is held is ignored, so it cannot disturb a drag.
    if (event.mods.isAnyMouseButtonDown())
        return;
    const bool horizontal = ! event.mods.isShiftDown();
    auto* target = axisParameter (horizontal);
    const auto* range = axisRange (horizontal);
    // As far along the axis as a knob turns for the same notch.
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    // The larger delta counts, a horizontal one negated, and a reversed wheel is flipped back; a
    // zero or non-finite amount opens no step.
    if (target == nullptr || range == nullptr || amount == 0.0f || ! std::isfinite (amount))
        return;
    // Each unit of delta moves 0.15 of the axis from the parameter's position: deltaY 0.1 at 0.5
    // gives 0.515.
    const float position = juce::jlimit (0.0f, 1.0f, axisPosition (plainValueOf (*target), range) + 0.15f * amount);
    if (state != nullptr)
        beginWheelStep (*state, this, event.eventTime);
    target->beginChangeGesture();
    setParameterFromPosition (position, target, range);
    target->endChangeGesture();
    if (state != nullptr)
        finishUndoStep (*state);
}

void XYControlView::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto accent = juce::Colour (colour);
    const float hx = juce::jlimit (0.0f, 1.0f, x.load()) * w;
    // Y is flipped for drawing: y = 1 puts the handle on the top edge, hy = 0.
    const float hy = (1.0f - juce::jlimit (0.0f, 1.0f, y.load())) * h;
    const bool active = hover || dragging;

    // Alphas are bytes, 0x1a being about 10 %; an inactive pad uses half the usual alpha for its
    // fill, area and lines.
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x0d : 0x1a)));
    g.fillRect (0.0f, 0.0f, w, h);
    // The area the handle spans from the bottom-left corner grows with the position.
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x1a : active ? 0x4d : 0x33)));
    // Spans from the handle down and to the left: at x = y = 0.5 on a 100-pixel square, from (0,
    // 50) to (50, 100).
    g.fillRect (0.0f, hy, hx, h - hy);

    // All sizes follow lineWidth(): crosshair and outline at half of it, handle radius at three
    // times it.
    const float line = lineWidth();
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (inactive ? 0x33 : 0x66)));
    g.drawLine (hx, 0.0f, hx, h, 0.5f * line);
    g.drawLine (0.0f, hy, w, hy, 0.5f * line);

    const float radius = 3.0f * line;
    g.setColour (inactive ? accent.withAlpha (static_cast<juce::uint8> (0x66)) : accent);
    g.fillEllipse (hx - radius, hy - radius, 2.0f * radius, 2.0f * radius);
    // The white ring marks hover or a drag, never on an inactive pad.
    if (active && ! inactive)
    {
        g.setColour (juce::Colours::white);
        g.drawEllipse (hx - radius, hy - radius, 2.0f * radius, 2.0f * radius, line);
    }

    juce::Path outline;
    // The outline lies on the bounds, so half of its stroke falls outside them.
    outline.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (0.5f * line));
}
