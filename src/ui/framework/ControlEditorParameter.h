#pragma once

#include "ui/framework/UIContainer.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

class ControlEditorParameterDelegate
{
public:
    virtual ~ControlEditorParameterDelegate() = default;
    // Return or OK in a row: every row of the panel commits what was typed.
    virtual void commitRequested() = 0;
    virtual void editingFinished() = 0;
    // A row shows its first message: the panel makes room under every field.
    virtual void messageLineNeeded() = 0;
};

// One row of the value entry overlay: the parameter's name, a field for its
// exact value with the unit beside it, OK, and "Set to default value"; under
// the field, once needed, a line saying why a text was refused or where a
// value beyond the range was set. Writes the host parameter directly, one
// gesture per parameter.
class ControlEditorParameter : public juce::Component
{
public:
    ControlEditorParameter();
    ~ControlEditorParameter() override;

    // Shows the parameter's current value (periods in ms for rates that are not in Hz) and focuses the field.
    void setEntry (juce::RangedAudioParameter* hostParameter, const ControlInfo& info);
    // Shows the parameter's current value in the field, leaving the focus where it is.
    void showCurrentValue();

    // What the field holds: the text as shown (nothing to do), a host plain
    // value to write (with a note when the typed value was beyond the range
    // and was moved to its end), or text that is no value (and why).
    struct Reading
    {
        enum Kind
        {
            unchanged,
            value,
            refused
        };
        Kind kind = unchanged;
        float plain = 0.0f;
        juce::String message;
    };
    Reading read() const;

    // Commits these rows together: when every field reads as a value or is
    // unchanged, the changed values are written as one undo step, one host
    // gesture per parameter; otherwise nothing is written and the refused
    // fields say why. True when the panel is done; false while it has
    // something to say (a refusal, or a value moved into the range).
    static bool commitTogether (const std::vector<ControlEditorParameter*>& rows, juce::AudioProcessorValueTreeState* state);

    // Return or OK: commits with the panel's other rows, or alone without a panel.
    void commit();
    void setToDefault();

    // Shows a message under the field (empty: none); a problem in the warning colour.
    void showMessage (const juce::String& text, bool problem);
    // Under the field of a switch, the names of its states, which the field
    // takes (until something is typed); nothing for other parameters.
    void offerStepNames();

    void resized() override;

    // Unit shown for a parameter's display type.
    static juce::String unitFor (const Parameter& parameter);
    // A value as the field shows it.
    static juce::String textFor (float value);

    ControlEditorParameterDelegate* delegate = nullptr;
    // Where a written value becomes one undo step (may be null).
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    // The entry as the container reported it: name, parameter, custom range, unit and default.
    ControlInfo info;
    // Whether the row keeps a line under its field for a message.
    bool messageLine = false;

    juce::Label nameLabel;
    juce::TextEditor valueField;
    juce::Label unitLabel;
    juce::TextButton okButton { "OK" };
    juce::TextButton defaultButton { "Set to default value" };
    juce::Label message;
    PresetButtonLookAndFeel lookAndFeel;

private:
    bool showsPeriod() const;
    juce::String shownUnit() const;
    // The value in the field's terms: a period in ms, or a custom range's value.
    float shownValue (float plain) const;
    // What the field shows for a value: the number as the control shows it,
    // without its unit, or a step's name.
    juce::String fieldText (float plain) const;
    // A value in the field's terms with its unit ("30 ms"), or a step's name.
    juce::String describe (float plain) const;
    // What may be typed: "1 to 30 ms", or the names of the steps.
    juce::String whatToType() const;
    juce::String problemText (int problem, const juce::String& typed) const;
    juce::String rangeNote (float plain, int end) const;
    Reading readCustomRange (const juce::String& text) const;

    juce::String shownText;
    // The host's normalised value for a plain one.
    float normalisedFor (float plain) const;
    // Sets the plain value unless it snaps to the current one; the host hears of it as one gesture.
    void writePlainValue (float value);
    void finish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditorParameter)
};
