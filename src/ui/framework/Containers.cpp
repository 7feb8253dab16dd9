/*
 * Builds the on-screen controls for parameters: a slider or knob bound through a JUCE attachment,
 * an on/off button, a radio group and an XY pad, plus a curves view. attach() ties each control to
 * the AudioProcessorValueTreeState. The listening kinds receive parameterChanged, which may run
 * off the message thread, store the value in atomics and raise a changed flag. update() then moves
 * the value into the widgets. User edits are wrapped in beginUndoStep/finishUndoStep and a host
 * change gesture, so that one action makes one history step.
 */
#include "ui/framework/Containers.h"

#include "dsp/DSPKernel.h"
#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>

namespace
{
// Null for a null entry or for an id the state does not hold. Callers use it to leave a control
// unbound rather than attach to a missing parameter.
juce::RangedAudioParameter* stateParameterFor (juce::AudioProcessorValueTreeState& state, const ParameterBase* entry)
{
    return entry != nullptr ? state.getParameter (juce::String (entry->id)) : nullptr;
}
} // namespace

void CustomSlider::mouseDown (const juce::MouseEvent& event)
{
    // Right-clicks never reach the slider, so they cannot start a drag or move the value.
    if (event.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDown (event);
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Two quick right-clicks are two value entries, not a reset to the default.
    if (event.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick (event);
}

void CustomSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // JUCE's own wheel handling would start a transaction of the history on
    // every notch (through the attachment), which would split a burst.
    if (state == nullptr || hostParameter == nullptr || ! isEnabled())
    {
        // Without a state, a host parameter or while disabled, JUCE's own wheel handling runs
        // instead.
        juce::Slider::mouseWheelMove (event, wheel);
        return;
    }
    // Some systems deliver a notch twice, with the same time.
    if (event.mods.isAnyMouseButtonDown() || event.eventTime == lastWheelTime)
        return;
    lastWheelTime = event.eventTime;
    // Whichever axis moved more gives the amount. The horizontal one is negated, and a reversed
    // wheel flips the sign.
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    if (amount == 0.0f || ! std::isfinite (amount))
        return;
    // 15 % of the travel for a whole unit of wheel movement, as JUCE's sliders
    // turn; a stepped value moves by one step at least.
    const double value = getValue();
    // Example: at proportion 0.5 with amount 1, the target proportion is 0.65. The result is
    // limited to 0..1 before being turned back into a value.
    double next = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + 0.15 * amount));
    // Example: with interval 1, value 3 and a computed next of 3.2, the difference is under 1, so
    // next becomes 4.
    if (const double interval = getInterval(); interval > 0.0 && std::abs (next - value) < interval)
        next = value + (amount > 0.0f ? interval : -interval);
    // The interval step above can leave the range, so the value is snapped and then clamped again.
    next = juce::jlimit (getMinimum(), getMaximum(), snapValue (next, notDragging));
    // At either end of the range the value cannot move, and returning here avoids an empty history
    // step and gesture.
    if (next == value)
        return;
    // The history step is opened with this slider and the event time before the gesture, and
    // finished after it. setValue notifies synchronously, so the attachment's write to the
    // parameter lands inside both.
    beginWheelStep (*state, this, event.eventTime);
    hostParameter->beginChangeGesture();
    setValue (next, juce::sendNotificationSync);
    hostParameter->endChangeGesture();
    finishUndoStep (*state);
}

// Maps a key to a target value without setting it. Any modifier, or a key not listed here, returns
// the current value, which keyPressed treats as no change.
double CustomSlider::valueAfterKey (const juce::KeyPress& key)
{
    const double value = getValue();
    if (key.getModifiers().isAnyModifierKeyDown())
        return value;
    if (key == juce::KeyPress::homeKey)
        return getMinimum();
    if (key == juce::KeyPress::endKey)
        return getMaximum();

    double step = 0.0;
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
        step = 0.01;
    else if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
        step = -0.01;
    else if (key == juce::KeyPress::pageUpKey)
        step = 0.1;
    else if (key == juce::KeyPress::pageDownKey)
        step = -0.1;
    if (step == 0.0)
        return value;

    // Steps along the knob's travel (its skew), so that they feel alike across the range.
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + step);
    const double interval = getInterval();
    auto legal = [this, interval] (double v)
    {
        if (interval > 0.0)
            v = getMinimum() + interval * std::round ((v - getMinimum()) / interval);
        return juce::jlimit (getMinimum(), getMaximum(), v);
    };
    double next = legal (proportionOfLengthToValue (proportion));
    // A step smaller than the interval of a stepped parameter still moves it by one.
    if (next == value && interval > 0.0)
        next = legal (value + (step > 0.0 ? interval : -interval));
    return next;
}

bool CustomSlider::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets Return and modified keys go on to other key listeners.
    if (key == juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    const double next = valueAfterKey (key);
    // This list repeats the keys valueAfterKey knows. A listed key at its limit still counts as
    // handled and is not passed on, even though nothing changes.
    const bool handled = key == juce::KeyPress::homeKey || key == juce::KeyPress::endKey || key == juce::KeyPress::upKey
                         || key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey
                         || key == juce::KeyPress::pageUpKey || key == juce::KeyPress::pageDownKey;
    if (handled && next != getValue())
    {
        // The scoped notification calls startedDragging and stoppedDragging around the write, so a
        // key press opens and finishes one history step the way a drag does.
        const ScopedDragNotification gesture (*this);
        setValue (next, juce::sendNotificationSync);
    }
    return handled;
}

// Pairs with stoppedDragging. Before attach there is no state, so no step is opened or finished.
void CustomSlider::startedDragging()
{
    if (state != nullptr)
        beginUndoStep (*state);
}

void CustomSlider::stoppedDragging()
{
    if (state != nullptr)
        finishUndoStep (*state);
}

bool ParameterButtonKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Key listener shared by a container's buttons. It only takes Return, which asks the container
    // for value entry; everything else returns false.
    auto* button = dynamic_cast<juce::Button*> (origin);
    // Space goes on to the editor, which presses any focused button.
    if (button == nullptr || ! button->isEnabled() || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key == juce::KeyPress::returnKey)
    {
        container.requestValueEntry();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

SliderContainer::SliderContainer (Parameter* entry, juce::String containerTitle, const juce::StringArray& labels,
                                  juce::Slider::SliderStyle style)
    : UIContainer (entry, std::move (containerTitle))
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 78, 30);
    lookAndFeel.accentColour = juce::Colour (colour);
    lookAndFeel.valueNames = labels;
    lookAndFeel.valueTextSource = entry;
    // The slider points at the member look-and-feel, and the destructor clears that pointer again.
    slider.setLookAndFeel (&lookAndFeel);
    // A linear slider follows the drag from where it is, as a knob does: a
    // click alone never changes the sound.
    slider.setSliderSnapsToMousePosition (false);
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (title);
    addAndMakeVisible (slider);
}

SliderContainer::~SliderContainer()
{
    // Released explicitly so that the attachment detaches from the slider before any member is
    // destroyed, whatever their declaration order. The slider then drops its pointer to the member
    // look-and-feel.
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}

void SliderContainer::attach (juce::AudioProcessorValueTreeState& state, DSPKernel& dspKernel)
{
    // Without the parameter in the state there is no attachment and hostParameter stays null. The
    // wheel then falls back to JUCE's handling.
    if (stateParameterFor (state, parameter) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            state, juce::String (parameter->id), slider);
    slider.state = &state;
    slider.hostParameter = stateParameterFor (state, parameter);
    // Screen readers read the value as the knob shows it, unit included.
    slider.textFromValueFunction = [this] (double value)
    {
        const auto text = lookAndFeel.valueTextFor (value);
        // Falls back to the number with two decimals when the look-and-feel gives no text.
        return text.isNotEmpty() ? text : juce::String (value, 2);
    };
    kernel = &dspKernel;
    const auto index = static_cast<size_t> (parameter->index);
    // needsUpdate is raised only when the kernel has a UI buffer at this parameter's index, so
    // update() is only wanted for parameters the kernel reports values for.
    if (index < kernel->uiBuffers.size() && kernel->uiBuffers[index] != nullptr)
        needsUpdate = true;
}

void SliderContainer::update()
{
    if (kernel == nullptr)
        return;
    const auto index = static_cast<size_t> (parameter->index);
    if (index >= kernel->uiBuffers.size() || kernel->uiBuffers[index] == nullptr || kernel->uiFlags[index] == nullptr)
        return;
    // Only the buffer's first value is read. An unchanged value skips the repaint, so polling does
    // nothing while the value holds still.
    const float value = kernel->uiBuffers[index][0].load();
    if (value == lastUiValue)
        return;
    lastUiValue = value;
    // The kernel's flag decides whether the value is drawn. clearPaths drops cached paths so that
    // the next paint rebuilds them with the new value.
    lookAndFeel.modulationVisible = kernel->uiFlags[index]->load();
    lookAndFeel.modulationValue = value;
    lookAndFeel.clearPaths();
    slider.repaint();
}

void SliderContainer::setColour (juce::uint32 newColour)
{
    UIContainer::setColour (newColour);
    lookAndFeel.accentColour = juce::Colour (newColour);
    slider.repaint();
}

void SliderContainer::setSpokenTitles (const juce::StringArray& titles)
{
    // An out-of-range index of a juce::StringArray gives an empty string, so missing or empty
    // titles keep the current one.
    if (titles[0].isNotEmpty())
        slider.setTitle (titles[0]);
}

void SliderContainer::setInactive (bool shouldBeInactive)
{
    UIContainer::setInactive (shouldBeInactive);
    lookAndFeel.inactive = shouldBeInactive;
    lookAndFeel.clearPaths();
    slider.repaint();
}

void SliderContainer::resized()
{
    UIContainer::resized();
    // Knob styles fill the whole box; only the two linear styles keep the margins.
    const bool knob = slider.getSliderStyle() != juce::Slider::LinearVertical
                      && slider.getSliderStyle() != juce::Slider::LinearHorizontal;
    const float left = knob ? 0.0f : leftMargin(), right = knob ? 0.0f : rightMargin();
    const float top = knob ? 0.0f : topMargin(), bottom = knob ? 0.0f : bottomMargin();
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());

    int sliderWidth = static_cast<int> (width - left - right);
    // Example: with a width of 100 and labelHeight 20, a narrow slider is 100 - 20 + 6 = 86 wide.
    if (narrow)
        sliderWidth = static_cast<int> (static_cast<float> (sliderWidth) - labelHeight + 6.0f);
    // The inner int cast truncates before the label is taken off. Example: height 100 with margins
    // of 10.5 gives 89, minus labelHeight 20 gives 69.
    const int sliderHeight = static_cast<int> (static_cast<float> (static_cast<int> (height - top - bottom)) - labelHeight);
    // Centred horizontally, and placed below the label row and top margin.
    slider.setBounds ((getWidth() - sliderWidth) / 2, static_cast<int> (labelHeight + top), sliderWidth, sliderHeight);
}

KnobContainer::KnobContainer (Parameter* entry, juce::String containerTitle, const juce::StringArray& labels)
    : SliderContainer (entry, std::move (containerTitle), labels, juce::Slider::RotaryHorizontalVerticalDrag)
{
}

// ---------------------------------------------------------------------------

StateListeningContainer::~StateListeningContainer()
{
    // Listeners must be removed before the container goes; otherwise the state would call back
    // into a destroyed object.
    stopListening();
}

void StateListeningContainer::stopListening()
{
    // Every listened id is removed from the state last passed to listenTo.
    if (state != nullptr)
        for (const auto& id : listenedIds)
            state->removeParameterListener (id, this);
    listenedIds.clear();
}

void StateListeningContainer::listenTo (juce::AudioProcessorValueTreeState& newState, const juce::String& id)
{
    state = &newState;
    listenedIds.add (id);
    state->addParameterListener (id, this);
    // The current value is delivered at once, so the control shows it before any change arrives.
    if (auto* value = state->getRawParameterValue (id))
        parameterChanged (id, value->load());
}

void StateListeningContainer::setPlainValue (juce::RangedAudioParameter* target, float plainValue)
{
    if (target == nullptr)
        return;
    // One history step and one host gesture wrap the single write, so one click is one undo step.
    // The plain value is converted to 0..1 for the host.
    if (state != nullptr)
        beginUndoStep (*state);
    target->beginChangeGesture();
    target->setValueNotifyingHost (target->convertTo0to1 (plainValue));
    target->endChangeGesture();
    if (state != nullptr)
        finishUndoStep (*state);
}

// ---------------------------------------------------------------------------

OnOffContainer::OnOffContainer (Parameter* entry, juce::String containerTitle, const juce::StringArray& labels)
    : StateListeningContainer (entry, std::move (containerTitle))
{
    // Drawn pressed from the start when the parameter is on by default.
    on = entry->defaultValue != 0.0f;
    button.setToggleState (on.load(), juce::dontSendNotification);
    // Two or more labels give the on text and then the off text; a single label serves for both.
    if (labels.size() >= 2)
    {
        lookAndFeel.onText = labels[0];
        lookAndFeel.offText = labels[1];
    }
    else if (labels.size() == 1)
    {
        lookAndFeel.onText = lookAndFeel.offText = labels[0];
    }
    lookAndFeel.accentColour = juce::Colour (colour);
    lookAndFeel.inactive = inactive;
    button.setLookAndFeel (&lookAndFeel);
    button.onClick = [this] { toggle(); };
    button.setTitle (title);
    button.addKeyListener (&keys);
    addAndMakeVisible (button);
    // Set so that update() is called to move listened changes into the button.
    needsUpdate = true;
}

OnOffContainer::~OnOffContainer()
{
    // Called here as well as in the base destructor, so that listening stops while the members
    // that parameterChanged writes still exist.
    stopListening();
    button.removeKeyListener (&keys);
    button.setLookAndFeel (nullptr);
}

void OnOffContainer::setSpokenTitles (const juce::StringArray& titles)
{
    if (titles[0].isNotEmpty())
        button.setTitle (titles[0]);
}

void OnOffContainer::attach (juce::AudioProcessorValueTreeState& newState, DSPKernel&)
{
    stateParameter = stateParameterFor (newState, parameter);
    listenTo (newState, juce::String (parameter->id));
}

void OnOffContainer::parameterChanged (const juce::String&, float value)
{
    // Rounds the value, so 0.4 reads as off and 0.6 as on. The changed flag is consumed by
    // update().
    on = std::lround (value) != 0;
    changed = true;
}

void OnOffContainer::update()
{
    // exchange clears the flag as it reads it, so a change that arrives afterwards raises it again
    // for the next update.
    if (changed.exchange (false))
        button.setToggleState (on.load(), juce::dontSendNotification);
}

void OnOffContainer::toggle()
{
    // The button's own click toggled its state; the parameter decides.
    const bool next = ! on.load();
    // on itself is not changed here; it follows when the parameter reports back through
    // parameterChanged.
    button.setToggleState (next, juce::dontSendNotification);
    setPlainValue (stateParameter, next ? 1.0f : 0.0f);
}

void OnOffContainer::setColour (juce::uint32 newColour)
{
    UIContainer::setColour (newColour);
    lookAndFeel.accentColour = juce::Colour (newColour);
    button.repaint();
}

void OnOffContainer::setInactive (bool shouldBeInactive)
{
    UIContainer::setInactive (shouldBeInactive);
    lookAndFeel.inactive = shouldBeInactive;
    button.repaint();
}

void OnOffContainer::resized()
{
    UIContainer::resized();
    const auto width = static_cast<float> (getWidth());
    const float areaH = static_cast<float> (getHeight()) - labelHeight;
    // boxWidth and boxHeight are fractions of the width, and zero or less means the whole width or
    // area height. Example: a width of 100 with boxHeight 0.5 gives a box 50 tall.
    const float boxW = boxWidth > 0.0f ? width * boxWidth : width;
    const float boxH = boxHeight > 0.0f ? width * boxHeight : areaH;
    const float left = leftMargin(), right = rightMargin(), top = topMargin(), bottom = bottomMargin();
    // The box is centred in the area below the label, and the margins are taken off its size.
    button.setBounds (static_cast<int> (left + (width - boxW) / 2.0f),
                      static_cast<int> (top + (areaH - boxH) / 2.0f + labelHeight),
                      static_cast<int> (boxW - (left + right)), static_cast<int> (boxH - (top + bottom)));
}

// ---------------------------------------------------------------------------

RadioContainer::RadioContainer (Parameter* entry, juce::String containerTitle, const juce::StringArray& labels)
    : StateListeningContainer (entry, std::move (containerTitle))
{
    juce::StringArray options = labels;
    // Without labels there is one option per whole number from minimum to maximum, named by the
    // parameter's text of up to 64 characters. Example: minimum 0 and maximum 3 give four buttons.
    if (options.isEmpty())
        for (int i = static_cast<int> (entry->minimum); i <= static_cast<int> (entry->maximum); ++i)
            options.add (entry->getText (static_cast<float> (i), 64));

    lookAndFeel.accentColour = juce::Colour (colour);
    lookAndFeel.inactive = inactive;
    lookAndFeel.squareArea = false;
    for (int i = 0; i < options.size(); ++i)
    {
        auto button = std::make_unique<juce::ToggleButton> (options[i]);
        button->setLookAndFeel (&lookAndFeel);
        // JUCE groups radio buttons among siblings with the same id, so the fixed id 1 only groups
        // this container's buttons.
        button->setRadioGroupId (1);
        button->setClickingTogglesState (true);
        // The button's index is captured by value, so each button reports its own position.
        button->onClick = [this, i] { clicked (static_cast<size_t> (i)); };
        button->addKeyListener (&keys);
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
    needsUpdate = true;
}

RadioContainer::~RadioContainer()
{
    // Listening stops before the buttons, which parameterChanged counts, are destroyed.
    stopListening();
    for (auto& button : buttons)
    {
        button->removeKeyListener (&keys);
        button->setLookAndFeel (nullptr);
    }
}

std::unique_ptr<juce::AccessibilityHandler> RadioContainer::createAccessibilityHandler()
{
    // Exposed as a group, so that a screen reader presents the buttons under the container's
    // title.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void RadioContainer::setSpokenTitles (const juce::StringArray& titles)
{
    // The buttons are grouped under the container, which a screen reader names.
    setFocusContainerType (FocusContainerType::focusContainer);
    setTitle (titles[0].isNotEmpty() ? titles[0] : title);
    // Title i + 1 names button i; missing or empty titles keep the button's label.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (const auto& name = titles[static_cast<int> (i) + 1]; name.isNotEmpty())
            buttons[i]->setTitle (name);
}

void RadioContainer::attach (juce::AudioProcessorValueTreeState& newState, DSPKernel&)
{
    stateParameter = stateParameterFor (newState, parameter);
    listenTo (newState, juce::String (parameter->id));
}

void RadioContainer::parameterChanged (const juce::String&, float value)
{
    const auto count = static_cast<int> (buttons.size());
    // With normalised values, 0..1 is scaled by count - 1: with four buttons, 0.67 gives
    // lround(2.01) = 2. Plain values are truncated, so 2.9 gives 2.
    selectedIndex = normalisedValues ? static_cast<int> (std::lround ((count - 1) * value)) : static_cast<int> (value);
    changed = true;
}

void RadioContainer::clicked (size_t index)
{
    auto& button = *buttons[index];
    // The group switches the other buttons off, which notifies them too:
    // only the button switched on acts, whether by pointer, key or screen reader.
    if (! button.getToggleState())
    {
        // A screen reader's toggle may switch the chosen option off: it stays chosen.
        const bool noneOn = std::none_of (buttons.begin(), buttons.end(), [] (const auto& b) { return b->getToggleState(); });
        if (noneOn && static_cast<int> (index) == selectedIndex.load())
            button.setToggleState (true, juce::dontSendNotification);
        return;
    }
    const auto count = static_cast<float> (buttons.size());
    // The inverse of parameterChanged's mapping. Example: index 2 of four buttons gives 2/3 when
    // normalised, and 2 otherwise.
    const float value = normalisedValues ? static_cast<float> (index) / (count - 1.0f) : static_cast<float> (index);
    // A click on the option already chosen, while the parameter still matches it within 1e-6,
    // writes nothing and so makes no history step.
    if (stateParameter != nullptr && static_cast<int> (index) == selectedIndex.load()
        && std::abs (stateParameter->convertFrom0to1 (stateParameter->getValue()) - value) < 1e-6f)
        return;
    setPlainValue (stateParameter, value);
}

void RadioContainer::update()
{
    if (! changed.exchange (false))
        return;
    const int index = selectedIndex.load();
    // An out-of-range index leaves the buttons as they are. Switching one button on lets the radio
    // group switch the others off.
    if (index >= 0 && index < static_cast<int> (buttons.size()))
        buttons[static_cast<size_t> (index)]->setToggleState (true, juce::dontSendNotification);
}

void RadioContainer::setColour (juce::uint32 newColour)
{
    UIContainer::setColour (newColour);
    lookAndFeel.accentColour = juce::Colour (newColour);
    repaint();
}

void RadioContainer::setInactive (bool shouldBeInactive)
{
    UIContainer::setInactive (shouldBeInactive);
    lookAndFeel.inactive = shouldBeInactive;
    repaint();
}

void RadioContainer::resized()
{
    UIContainer::resized();
    const float g = 0.5f * lineWidth();
    const auto n = static_cast<float> (buttons.size());
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const float left = leftMargin(), right = rightMargin(), top = topMargin(), bottom = bottomMargin();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto fi = static_cast<float> (i);
        if (! horizontal)
        {
            float w = width - (left + right);
            if (squareButtons)
                w = juce::jmin (w, height - labelHeight);
            // Example: height 120, labelHeight 20, no margins, four buttons and a gap of 1 give
            // (100 - 3) / 4 = 24.25 per button.
            const float h = (height - labelHeight - (top + bottom) - (n - 1.0f) * g) / n;
            buttons[i]->setBounds (static_cast<int> ((width - w) / 2.0f), static_cast<int> (top + labelHeight + fi * (h + g)),
                                   static_cast<int> (w), static_cast<int> (h));
        }
        else
        {
            // The same split across the width: n buttons share what is left after n - 1 gaps.
            const float w = (width - (left + right) - (n - 1.0f) * g) / n;
            const float h = height - labelHeight - (top + bottom);
            buttons[i]->setBounds (static_cast<int> (fi * (w + g) + left), static_cast<int> (top + labelHeight),
                                   static_cast<int> (w), static_cast<int> (h));
        }
    }
}

// ---------------------------------------------------------------------------

XYControlContainer::XYControlContainer (Parameter* xParameter, Parameter* yParameter, juce::String containerTitle,
                                        std::unique_ptr<XYControlView> xyView)
    : StateListeningContainer (xParameter, std::move (containerTitle)), view (std::move (xyView))
{
    xRange = { xParameter->minimum, xParameter->maximum, juce::String (xParameter->id) };
    yRange = { yParameter->minimum, yParameter->maximum, juce::String (yParameter->id) };
    // The view points at the container's ranges, which is why the destructor releases the view
    // explicitly.
    view->xRange = &xRange;
    view->yRange = &yRange;
    view->xParameter = xParameter;
    view->yParameter = yParameter;
    addAndMakeVisible (*view);
    needsUpdate = true;
}

XYControlContainer::~XYControlContainer()
{
    stopListening();
    // Reset explicitly so that the view, which holds pointers into xRange and yRange, goes before
    // they do.
    view.reset();
}

void XYControlContainer::attach (juce::AudioProcessorValueTreeState& newState, DSPKernel& kernel)
{
    view->xStateParameter = newState.getParameter (xRange.id);
    view->yStateParameter = newState.getParameter (yRange.id);
    // Positions are read before listening starts, and listenTo then delivers each axis's current
    // value as well.
    view->readPositions();
    listenTo (newState, xRange.id);
    listenTo (newState, yRange.id);
    view->state = &newState;

    // Gives null for an axis whose index lies beyond the kernel's buffers.
    auto uiValueOf = [&kernel] (const Parameter* axis) -> const std::atomic<float>*
    {
        const auto index = static_cast<size_t> (axis->index);
        return index < kernel.uiBuffers.size() ? kernel.uiBuffers[index].get() : nullptr;
    };
    view->xUiValue = uiValueOf (view->xParameter);
    view->yUiValue = uiValueOf (view->yParameter);
}

void XYControlContainer::parameterChanged (const juce::String& id, float value)
{
    // The id chooses the axis. dirty leaves the repaint to the view's own update.
    if (id == xRange.id)
        view->x = view->positionFromValue (value, &xRange);
    else if (id == yRange.id)
        view->y = view->positionFromValue (value, &yRange);
    view->dirty = true;
}

void XYControlContainer::setColour (juce::uint32 newColour)
{
    UIContainer::setColour (newColour);
    view->colour = newColour;
    view->repaint();
}

void XYControlContainer::setInactive (bool shouldBeInactive)
{
    UIContainer::setInactive (shouldBeInactive);
    view->inactive = shouldBeInactive;
    view->repaint();
}

void XYControlContainer::update()
{
    view->update();
}

void XYControlContainer::setSpokenTitles (const juce::StringArray& titles)
{
    // Title 0 names the whole pad, falling back to the container title; titles 1 and 2 name the
    // two axes.
    view->setSpokenTitles (titles[0].isNotEmpty() ? titles[0] : title, titles[1], titles[2]);
}

void XYControlContainer::requestValueEntry()
{
    if (delegate == nullptr)
        return;
    ControlInfo xInfo, yInfo;
    // Each axis name prefers the spoken name and otherwise falls back to the display name of its
    // id. Without a delegate, nothing is edited.
    xInfo.displayName = spokenNames[1].isNotEmpty() ? spokenNames[1] : displayNameFor (xRange.id);
    xInfo.parameter = view->xParameter;
    yInfo.displayName = spokenNames[2].isNotEmpty() ? spokenNames[2] : displayNameFor (yRange.id);
    yInfo.parameter = view->yParameter;
    delegate->editControls ({ xInfo, yInfo });
}

void XYControlContainer::resized()
{
    UIContainer::resized();
    const float left = leftMargin(), right = rightMargin(), top = topMargin(), bottom = bottomMargin();
    view->setBounds (static_cast<int> (left), static_cast<int> (labelHeight + top),
                     static_cast<int> (static_cast<float> (getWidth()) - (left + right)),
                     static_cast<int> (static_cast<float> (getHeight()) - (top + bottom) - labelHeight));
}

// ---------------------------------------------------------------------------

MultiOscilloscopeContainer::MultiOscilloscopeContainer (ParameterUI* entry, juce::String containerTitle,
                                                        std::unique_ptr<juce::Component> curvesView)
    : UIContainer (entry, std::move (containerTitle)), view (std::move (curvesView))
{
    addAndMakeVisible (*view);
    needsUpdate = true;
}

void MultiOscilloscopeContainer::setSpokenTitles (const juce::StringArray& titles)
{
    view->setTitle (titles[0]);
}

void MultiOscilloscopeContainer::update()
{
    // Repaints at most once per update however many requests arrived, and clears the request as it
    // reads it.
    if (repaintRequested.exchange (false))
        repaint();
}

void MultiOscilloscopeContainer::resized()
{
    // No label row here: the view starts at the top margin.
    const float left = leftMargin(), top = topMargin(), bottom = bottomMargin();
    view->setBounds (static_cast<int> (left), static_cast<int> (top),
                     static_cast<int> (static_cast<float> (getWidth()) - top - left),
                     static_cast<int> (static_cast<float> (getHeight()) - top - bottom));
}
