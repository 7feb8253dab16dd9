#pragma once

#include "ui/framework/Overlay.h"
#include "ui/header/CategoriesSelector.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

#include <functional>

// A dimmed area with a dark panel in its middle, laid over the preset
// browser. It takes no clicks itself: a click on the dimmed area does
// nothing, only the dialog's buttons and keys close it.
class Dialog : public juce::Component
{
public:
    Dialog();
    ~Dialog() override;

    void paint (juce::Graphics&) override;
    // Once shown, the dialog comes to the front with the keyboard focus, then its first widget;
    // once hidden, the focus goes back to what had it before, or else to `focusAfterClosing`.
    void visibilityChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    PresetButtonLookAndFeel lookAndFeel;
    // Set by the subclass's layout.
    juce::Rectangle<float> panelBounds;
    // Takes the focus when the dialog closes and the control that opened it is gone or disabled.
    juce::Component* focusAfterClosing = nullptr;

protected:
    juce::Component* firstWidget = nullptr;

private:
    FocusReturn focusReturn;
};

class ConfirmDialogDelegate
{
public:
    virtual ~ConfirmDialogDelegate() = default;
    virtual void confirmed (int mode) = 0;
};

// Asks before a preset is deleted (mode 0) or overwritten (mode 1), or tells
// why something failed (mode 2: the message and one OK button).
class ConfirmDialog : public Dialog
{
public:
    enum Mode
    {
        deleteMode = 0,
        overwriteMode = 1,
        noticeMode = 2
    };

    explicit ConfirmDialog (ConfirmDialogDelegate* delegate);
    ~ConfirmDialog() override;

    // A question about the preset of that name, which the message names.
    void setMode (int newMode, const juce::String& presetName = {});
    // Switches to the notice mode with this message.
    void setNotice (const juce::String& text);
    int getMode() const { return mode; }

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    ConfirmDialogDelegate* delegate;
    juce::Label message;
    juce::TextButton confirmButton { "DELETE" };
    juce::TextButton cancelButton { "CANCEL" };

private:
    void confirm();

    int mode = deleteMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmDialog)
};

class SaveAsDialogDelegate
{
public:
    virtual ~SaveAsDialogDelegate() = default;
    virtual void saveAs (const juce::String& name, const juce::StringArray& tags) = 0;
};

// The name and tags of a preset to be saved under a new name.
class SaveAsDialog : public Dialog
{
public:
    explicit SaveAsDialog (SaveAsDialogDelegate* delegate);
    ~SaveAsDialog() override;

    // Hides the dialog and reports the name and tags, unless the name is empty.
    void save();
    // Puts a name into the field as if typed: SAVE follows it.
    void setPresetName (const juce::String& name);
    // Shows why the last name could not be saved, under the field, until the name changes.
    void showProblem (const juce::String& text);
    // Why a name would be refused (empty when it would not): checked before the dialog reports it.
    std::function<juce::String (const juce::String&)> problemWithName;

    void resized() override;

    CategoriesSelector tagSelector { true };
    SaveAsDialogDelegate* delegate;
    juce::Label title;
    juce::TextEditor nameField;
    // Why the name was refused; replaces the tag row until the name changes.
    juce::Label problem;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton cancelButton { "CANCEL" };

private:
    void nameChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsDialog)
};
