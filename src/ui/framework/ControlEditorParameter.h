#pragma once

#include "ui/framework/UIContainer.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

class ControlEditorParameterDelegate
{
public:
    virtual ~ControlEditorParameterDelegate() = default;
    virtual void editingFinished() = 0;
};

// One row of the value entry overlay: the parameter's name, a field for its
// exact value with the unit beside it, OK, and "Set to default value". Writes
// the host parameter directly, as one gesture.
class ControlEditorParameter : public juce::Component
{
public:
    ControlEditorParameter();
    ~ControlEditorParameter() override;

    // Shows the parameter's current value (periods in ms for rates that are not in Hz) and focuses the field.
    void setEntry (juce::RangedAudioParameter* hostParameter, const ControlInfo& info);

    // The field's number (0 when the text does not start with one) written to the parameter.
    void commit();
    void setToDefault();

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

    juce::Label nameLabel;
    juce::TextEditor valueField;
    juce::Label unitLabel;
    juce::TextButton okButton { "OK" };
    juce::TextButton defaultButton { "Set to default value" };
    PresetButtonLookAndFeel lookAndFeel;

private:
    bool showsPeriod() const;
    juce::String shownText;
    // Sets the plain value unless it snaps to the current one; the host hears of it as one gesture.
    void writePlainValue (float value);
    void finish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditorParameter)
};
