/*
 * One row of the exact-value panel: it shows a parameter's current value as text, reads back what
 * was typed and writes it to the host parameter. setEntry fills the row and shows the value
 * through fieldText, remembering the text it showed; read treats that exact text as unchanged, and
 * parses anything else as a step name, a number with a unit or a custom-range value, clamped to
 * the range. commitTogether reads every row before writing any and puts the changed values in one
 * undo step. When a row first shows a message it asks its delegate, if it has one, to make room,
 * so the rows of a panel keep equal bands.
 */
#include "ui/framework/ControlEditorParameter.h"

#include "parameters/TypedValue.h"
#include "ui/framework/FocusOutline.h"
#include "ui/framework/Overlay.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <algorithm>
#include <cmath>

namespace
{
// A number in a message: up to three decimals, without trailing zeros.
juce::String numberText (double value)
{
    // juce::String (value, 3) always writes three decimals, so 2.5 becomes "2.500" and is trimmed
    // to "2.5", and 3.0 goes "3.000", "3." and then "3".
    auto text = juce::String (value, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A small negative such as -0.0002 rounds to "-0.000", trims to "-0" and is shown as "0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String withUnit (const juce::String& number, const juce::String& unit)
{
    // With no unit the number stands alone, without a trailing space.
    if (unit.isEmpty())
        return number;
    // "50%", "90°", but "30 ms".
    const bool close = unit == "%" || unit == juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
    // Percent and the same sign that unitFor returns for Degrees attach to the number; every other
    // unit gets a space.
    return number + (close ? "" : " ") + unit;
}

// "a", "a or b", "a, b or c".
juce::String joinedWithOr (const std::vector<std::string>& words)
{
    juce::String text;
    // For {"a", "b", "c"}: i = 1 is not the last word, so ", " goes in; i = 2 is the last, so " or
    // " does. A single word gets no separator.
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (i > 0)
            text << (i + 1 == words.size() ? " or " : ", ");
        text << juce::String (juce::CharPointer_UTF8 (words[i].c_str()));
    }
    return text;
}
} // namespace

ControlEditorParameter::ControlEditorParameter()
{
    nameLabel.setColour (juce::Label::textColourId, OverlayColours::white);
    nameLabel.setJustificationType (juce::Justification::centred);
    unitLabel.setColour (juce::Label::textColourId, OverlayColours::white);
    unitLabel.setJustificationType (juce::Justification::centredLeft);
    // The box is only a few characters wide: the default borders would leave no room for "ms".
    unitLabel.setBorderSize ({});
    message.setJustificationType (juce::Justification::centred);
    message.setBorderSize ({});
    message.setMinimumHorizontalScale (1.0f); // two lines rather than squeezed letters

    // The field and both buttons draw with the row's own lookAndFeel member, which the destructor
    // unsets again.
    valueField.setLookAndFeel (&lookAndFeel);
    styleOverlayField (valueField, OverlayColours::white);
    valueField.setSelectAllWhenFocused (true);
    okButton.setTitle ("OK");
    defaultButton.setTitle ("Set to default value");
    // Return and OK both go through commit, so they act alike with or without a panel; Escape
    // leaves without reading the field.
    valueField.onReturnKey = [this] { commit(); };
    valueField.onEscapeKey = [this] { finish(); };
    // What the message said was about the text before this change.
    valueField.onTextChange = [this]
    {
        if (message.isVisible())
            showMessage ({}, false);
    };

    okButton.setLookAndFeel (&lookAndFeel);
    styleOverlayButton (okButton, OverlayColours::accent);
    okButton.onClick = [this] { commit(); };
    defaultButton.setLookAndFeel (&lookAndFeel);
    styleOverlayButton (defaultButton, OverlayColours::grey);
    defaultButton.onClick = [this] { setToDefault(); };

    for (auto* c : std::initializer_list<juce::Component*> { &nameLabel, &valueField, &unitLabel, &okButton, &defaultButton })
        addAndMakeVisible (c);
    // The message starts hidden; showMessage and offerStepNames make it visible.
    addChildComponent (message);
}

ControlEditorParameter::~ControlEditorParameter()
{
    // lookAndFeel is declared after these components, so it is destroyed before them; unsetting it
    // here means they never refer to a destroyed look-and-feel while they are torn down.
    valueField.setLookAndFeel (nullptr);
    okButton.setLookAndFeel (nullptr);
    defaultButton.setLookAndFeel (nullptr);
}

bool ControlEditorParameter::showsPeriod() const
{
    const auto* p = info.parameter;
    // A Rate is shown as a period unless it carries the rateInHertz flag.
    return p != nullptr && p->displayType == Rate && ! p->hasFlag (ParameterFlags::rateInHertz);
}

juce::String ControlEditorParameter::textFor (float value)
{
    // Two decimals, the finest step the parameters' own texts show, without trailing zeros.
    auto text = juce::String (value, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String ControlEditorParameter::unitFor (const Parameter& p)
{
    switch (p.displayType)
    {
        case Percent: return "%";
        case Seconds: return "s";
        case Milliseconds: return "ms";
        case Degrees: return juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        // The unit follows showsPeriod: "ms" when the rate is shown as a period, "Hz" when it is
        // flagged as a rate in hertz.
        case Rate: return p.hasFlag (ParameterFlags::rateInHertz) ? "Hz" : "ms";
        case Frequency: return "Hz";
        case Decimal: return "st";
        case Decibels: return "dB";
        case Generic:
        case Integer:
        case OnOff:
        default: return {};
    }
}

juce::String ControlEditorParameter::shownUnit() const
{
    // The custom unit counts only while the custom range is in use; an empty one falls back to the
    // display type's unit.
    if (info.useCustomRange && info.unitText.isNotEmpty())
        return info.unitText;
    return info.parameter != nullptr ? unitFor (*info.parameter) : juce::String();
}

float ControlEditorParameter::shownValue (float plain) const
{
    // The period comes first and the custom mapping second: plain 4 gives 1000 / 4 = 250. Without
    // customToPlain the mapping is linear, so minimum 0, maximum 100 and v 0.25 give 25;
    // customToPlain converts the single value in place.
    float v = showsPeriod() ? 1000.0f / plain : plain;
    if (info.useCustomRange)
    {
        if (info.customToPlain != nullptr)
            info.customToPlain (info.customMinimum, info.customMaximum, &v, 1);
        else
            v = (info.customMaximum - info.customMinimum) * v + info.customMinimum;
    }
    return v;
}

void ControlEditorParameter::setEntry (juce::RangedAudioParameter* host, const ControlInfo& entry)
{
    hostParameter = host;
    info = entry;
    // Without a host parameter or a parameter description only the stored entry changes; the texts
    // on screen stay as they were.
    if (hostParameter == nullptr || info.parameter == nullptr)
        return;

    showCurrentValue();
    // In capitals, as every caption of the editor.
    nameLabel.setText (info.displayName.toUpperCase(), juce::dontSendNotification);
    const auto unit = shownUnit();
    unitLabel.setText (unit, juce::dontSendNotification);
    valueField.setTitle (info.displayName);
    // For a switch the description lists what may be typed; for other parameters it names the
    // unit, when there is one.
    if (! stepNamesOf (*info.parameter).empty())
        valueField.setDescription ("Type " + whatToType() + "; Return sets it, Escape leaves it");
    else
        valueField.setDescription (unit.isNotEmpty() ? "Value in " + unit + "; Return sets it, Escape leaves it"
                                                     : "Return sets the value, Escape leaves it");
    // toFront (true) also gives the field the keyboard focus, which is why the row filled last
    // ends up focused.
    valueField.toFront (true);
}

void ControlEditorParameter::showCurrentValue()
{
    if (hostParameter == nullptr || info.parameter == nullptr)
        return;
    // Without the field's notification: its echo of the new text would arrive
    // later and could overwrite digits typed meanwhile.
    shownText = fieldText (hostParameter->convertFrom0to1 (hostParameter->getValue()));
    valueField.setText (shownText, false);
}

juce::String ControlEditorParameter::fieldText (float plain) const
{
    // A switch by the name of its state, which is what may be typed for it.
    const auto names = stepNamesOf (*info.parameter);
    // Plain 3 with minimum 1 gives step 2, the third name. A plain value below the minimum rounds
    // to a negative step, which is held at 0. A parameter without names always falls through to
    // the number below.
    const auto step = static_cast<size_t> (std::max (0L, std::lround (plain - info.parameter->minimum)));
    if (step < names.size())
        return juce::String (juce::CharPointer_UTF8 (names[step].c_str()));
    // Periods and custom ranges are shown in the field's own terms with at most two decimals; all
    // other values are formatted as the control formats them.
    if (showsPeriod() || info.useCustomRange)
        return textFor (shownValue (plain));
    // The number the control shows, rounded as it rounds it.
    return formatNumber (plain, info.parameter->decimalsAt (plain));
}

juce::String ControlEditorParameter::describe (float plain) const
{
    const auto names = stepNamesOf (*info.parameter);
    const auto step = static_cast<size_t> (std::max (0L, std::lround (plain - info.parameter->minimum)));
    if (step < names.size())
        return juce::String (juce::CharPointer_UTF8 (names[step].c_str()));
    // Numbers carry their unit here, as in "250 ms" or "50%", because the text appears in
    // messages, not in the field.
    return withUnit (numberText (shownValue (plain)), shownUnit());
}

juce::String ControlEditorParameter::whatToType() const
{
    const auto& p = *info.parameter;
    if (const auto names = stepNamesOf (p); ! names.empty())
    {
        // A long list (note lengths) reads as its range, as numbers do; the
        // field shows how one of them is written.
        if (names.size() > 4)
            return juce::String (juce::CharPointer_UTF8 (names.front().c_str())) + " to "
                   + juce::String (juce::CharPointer_UTF8 (names.back().c_str()));
        return joinedWithOr (names);
    }
    // The ends are converted like any value, and a period reverses their order: minimum 1 and
    // maximum 10 give 1000 and 100, swapped to read "100 to 1000 ms".
    auto low = shownValue (p.minimum), high = shownValue (p.maximum);
    if (low > high)
        std::swap (low, high);
    return withUnit (numberText (low) + " to " + numberText (high), shownUnit());
}

juce::String ControlEditorParameter::problemText (int problem, const juce::String& typed) const
{
    switch (static_cast<TypedProblem> (problem))
    {
        case TypedProblem::wrongUnit:
        {
            const auto units = unitsOf (*info.parameter);
            // Lists the units the parameter accepts or, when it takes none, says what to type
            // instead.
            return units.empty() ? "No unit here: type " + whatToType() : "Wrong unit: use " + joinedWithOr (units);
        }
        case TypedProblem::groupedDigits:
        {
            // Both readings of "1,500 Hz": "1500 Hz" and "1.5 Hz".
            const auto text = typed.trim();
            // For "1,500 Hz": before is "1", digits "500", after " Hz" and fraction "5", giving
            // "Ambiguous: type 1500 Hz or 1.5 Hz". In "2,000" the fraction trims to nothing and
            // becomes "0", so the second reading is "2.0".
            const int comma = text.indexOfChar (',');
            const auto before = text.substring (0, comma), digits = text.substring (comma + 1, comma + 4);
            const auto after = text.substring (comma + 4);
            auto fraction = digits.trimCharactersAtEnd ("0");
            if (fraction.isEmpty())
                fraction = "0";
            return "Ambiguous: type " + before + digits + after + " or " + before + "." + fraction + after;
        }
        case TypedProblem::none:
        case TypedProblem::notAValue:
        // An unknown problem code gets the same text as a value that could not be read.
        default: return "Not a value: type " + whatToType();
    }
}

juce::String ControlEditorParameter::rangeNote (float plain, int end) const
{
    const auto setTo = "Set to " + describe (plain);
    // end is -1 when the typed value lay below the range and +1 when it lay above. A switch is
    // described only by the state it was set to.
    if (! stepNamesOf (*info.parameter).empty())
        return setTo;
    const auto type = info.parameter->displayType;
    if (type == Milliseconds || type == Seconds || showsPeriod())
    {
        // Durations and periods name their ends by length. A period is longest at the lowest plain
        // value, so for a period end < 0 means "the longest".
        const bool longer = showsPeriod() ? end < 0 : end > 0;
        return setTo + (longer ? ", the longest" : ", the shortest");
    }
    return setTo + (end > 0 ? ", the highest" : ", the lowest");
}

ControlEditorParameter::Reading ControlEditorParameter::readCustomRange (const juce::String& text) const
{
    auto number = text.trim();
    // A trailing custom unit, in any letter case, is cut off before the number is read.
    if (info.unitText.isNotEmpty() && number.endsWithIgnoreCase (info.unitText))
        number = number.dropLastCharacters (info.unitText.length());
    // The custom minimum may be the larger end, so the ends are ordered here before the value is
    // clamped.
    const auto low = std::min (info.customMinimum, info.customMaximum);
    const auto high = std::max (info.customMinimum, info.customMaximum);
    const auto typed = readNumber (number.toStdString());
    if (! typed)
        return { Reading::refused, 0.0f,
                 "Not a value: type " + withUnit (numberText (low) + " to " + numberText (high), info.unitText) };

    // end records which side was clamped: in a range of 0 to 200, 250 gives end 1 and value 200.
    const int end = *typed < low ? -1 : (*typed > high ? 1 : 0);
    const auto value = static_cast<float> (std::clamp (*typed, static_cast<double> (low), static_cast<double> (high)));
    float position = value;
    // The reading holds the value's place in the custom range, linear by default: 50 in 0 to 200
    // gives 0.25. A range of zero width gives no finite number, and commitTogether then skips the
    // row.
    if (info.customToNormalised != nullptr)
        info.customToNormalised (info.customMinimum, info.customMaximum, &position, 1);
    else
        position = (value - info.customMinimum) / (info.customMaximum - info.customMinimum);
    juce::String note;
    if (end != 0)
        note = "Set to " + withUnit (numberText (value), info.unitText) + (end > 0 ? ", the highest" : ", the lowest");
    return { Reading::value, position, note };
}

ControlEditorParameter::Reading ControlEditorParameter::read() const
{
    // Return on the text as shown keeps the value: the text is rounded.
    const auto text = valueField.getText();
    // An untouched field, or a row without a parameter, returns the default Reading, which is
    // unchanged.
    if (hostParameter == nullptr || info.parameter == nullptr || text == shownText)
        return {};
    if (info.useCustomRange)
        return readCustomRange (text);

    const auto typed = readTypedValue (*info.parameter, text.toStdString());
    if (! typed.isValue())
        return { Reading::refused, 0.0f, problemText (static_cast<int> (typed.problem), text) };
    const auto ranged = limitToRange (*info.parameter, typed.value);
    // A note is added only when limitToRange had to move the value to an end of the range.
    return { Reading::value, ranged.value, ranged.end != 0 ? rangeNote (ranged.value, ranged.end) : juce::String() };
}

float ControlEditorParameter::normalisedFor (float plain) const
{
    // The caller must have checked that hostParameter is set.
    return hostParameter->convertTo0to1 (plain);
}

bool ControlEditorParameter::commitTogether (const std::vector<ControlEditorParameter*>& rows,
                                             juce::AudioProcessorValueTreeState* state)
{
    std::vector<Reading> readings;
    ControlEditorParameter* firstRefused = nullptr;
    for (auto* row : rows)
    {
        // Every row is read before any value is written, so a single refused field stops all
        // writes.
        readings.push_back (row->read());
        if (readings.back().kind == Reading::refused && firstRefused == nullptr)
            firstRefused = row;
    }

    if (firstRefused != nullptr)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->showMessage (readings[i].kind == Reading::refused ? readings[i].message : juce::String(), true);
        firstRefused->valueField.grabKeyboardFocus();
        firstRefused->valueField.selectAll();
        return false;
    }

    // A custom range of zero width gives no number to write. The current
    // value is compared after snapping: a plain value read back from the
    // host parameter need not equal the typed one to the last bit.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    for (size_t i = 0; i < rows.size(); ++i)
        if (readings[i].kind == Reading::value && std::isfinite (readings[i].plain))
            if (const float normalised = rows[i]->normalisedFor (readings[i].plain); normalised != rows[i]->hostParameter->getValue())
                changes.emplace_back (rows[i]->hostParameter, normalised);
    if (! changes.empty())
    {
        // The begin and finish calls bracket every write, so a panel of two rows becomes a single
        // undo step, while each parameter still gets its own gesture.
        if (state != nullptr)
            beginUndoStep (*state);
        for (const auto& [parameter, normalised] : changes)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
        }
        if (state != nullptr)
            finishUndoStep (*state);
    }

    bool noted = false;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const bool note = readings[i].kind == Reading::value && readings[i].message.isNotEmpty();
        // After the writes, a clamped value leaves a note in white, and every other row's message
        // is cleared.
        rows[i]->showMessage (note ? readings[i].message : juce::String(), false);
        noted = noted || note;
    }
    if (! noted)
        return true;
    // The panel stays to say where the value went; its fields show the values set.
    for (auto* row : rows)
    {
        // The fields now show the values that were really set; the focused one is selected again
        // so that typing replaces it.
        row->showCurrentValue();
        if (row->valueField.hasKeyboardFocus (false))
            row->valueField.selectAll();
    }
    return false;
}

void ControlEditorParameter::commit()
{
    // In a panel the delegate commits all the rows together; a row on its own commits itself with
    // its own state, and the result is not used.
    if (delegate != nullptr)
        delegate->commitRequested();
    else
        commitTogether ({ this }, state);
}

void ControlEditorParameter::setToDefault()
{
    if (hostParameter != nullptr && info.parameter != nullptr)
        writePlainValue (info.useCustomRange ? info.customDefault : info.parameter->defaultValue);
    finish();
}

void ControlEditorParameter::writePlainValue (float value)
{
    const float normalised = normalisedFor (value);
    // A value that snaps to the current one writes nothing, so there is no empty undo step and no
    // gesture. The caller must have checked hostParameter.
    if (normalised == hostParameter->getValue())
        return;
    if (state != nullptr)
        beginUndoStep (*state);
    hostParameter->beginChangeGesture();
    hostParameter->setValueNotifyingHost (normalised);
    hostParameter->endChangeGesture();
    if (state != nullptr)
        finishUndoStep (*state);
}

void ControlEditorParameter::offerStepNames()
{
    // Parameters without step names get no hint.
    if (info.parameter == nullptr || stepNamesOf (*info.parameter).empty())
        return;
    // Said quietly: the field's description reads the same to a screen reader.
    message.setText (whatToType(), juce::dontSendNotification);
    message.setColour (juce::Label::textColourId, OverlayColours::white);
    message.setVisible (true);
    // Only a panel makes room here; a row on its own shows the hint without setting messageLine.
    if (! messageLine && delegate != nullptr)
        delegate->messageLineNeeded();
}

void ControlEditorParameter::showMessage (const juce::String& text, bool problem)
{
    // Empty text hides the message and announces nothing; messageLine stays set, so the room for
    // it stays too.
    message.setText (text, juce::dontSendNotification);
    message.setColour (juce::Label::textColourId, problem ? OverlayColours::warning : OverlayColours::white);
    message.setVisible (text.isNotEmpty());
    if (text.isEmpty())
        return;
    // Screen readers hear each message that is shown, at high priority.
    juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::high);
    if (! messageLine)
    {
        // In a panel the delegate gives every row the line, so that the rows stay aligned; a row
        // on its own sets the line and lays itself out again.
        if (delegate != nullptr)
            delegate->messageLineNeeded();
        else
        {
            messageLine = true;
            resized();
        }
    }
}

void ControlEditorParameter::finish()
{
    // A row without a delegate has nothing to leave, so Escape does nothing there.
    if (delegate != nullptr)
        delegate->editingFinished();
}

void ControlEditorParameter::resized()
{
    // Bands of equal height: the name; field, unit and OK; the message line
    // when there is one; the default button.
    const int w = getWidth();
    // A height of 120 gives bands of 40, or bands of 30 when the message line is there.
    const int band = getHeight() / (messageLine ? 4 : 3);
    // The focus ring round the field stays inside the panel and off the unit.
    const int ring = FocusOutline::reach (uiMetrics().currentHeight);
    nameLabel.setBounds (0, 0, w, band);
    // With w = 300 and a ring reach of 3 the field starts at x = 4 and is 146 wide, ending at the
    // middle.
    valueField.setBounds (std::max (4, ring), band + 4, w / 2 - std::max (4, ring), band - 8);
    // With w = 300 OK starts at 204 and is 92 wide; the unit box fills the gap between the field's
    // ring and OK, and its width is held at 0 when there is no gap.
    const int okX = (2 * w) / 3 + 4;
    const int unitX = valueField.getRight() + ring + 2;
    unitLabel.setBounds (unitX, band + 4, std::max (0, okX - unitX), band - 8);
    okButton.setBounds (okX, band + 4, w / 3 - 8, band - 8);
    const int messageHeight = messageLine ? band : 0;
    // Without a message line the message has no height, and the default button follows the field's
    // band directly.
    message.setBounds (4, 2 * band, w - 8, messageHeight);
    defaultButton.setBounds (4, 2 * band + messageHeight + 4, w - 8, band - 8);

    const auto b = static_cast<float> (band);
    nameLabel.setFont (lightFont (0.75f * b));
    // The unit at the field's size, narrower only where its box is too small for it.
    auto unitFont = lightFont (0.6f * b);
    const auto unitWidth = unitFont.getStringWidthFloat (unitLabel.getText());
    // A unit 30 wide in a box 24 wide has its font height scaled by 24 / 30 = 0.8. An empty unit
    // measures 0 and keeps the full size.
    if (unitWidth > static_cast<float> (unitLabel.getWidth()) && unitWidth > 0.0f)
        unitFont.setHeight (unitFont.getHeight() * static_cast<float> (unitLabel.getWidth()) / unitWidth);
    unitLabel.setFont (unitFont);
    valueField.applyFontToAllText (lightFont (0.6f * b));
    // Two lines of it fit the band.
    message.setFont (lightFont (0.5f * b));
}
