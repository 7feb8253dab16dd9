/*
 * Dialog is the base of the panels shown over the editor. It dims the whole area, draws a dark
 * panel 20% larger than panelBounds, keeps Tab inside itself, focuses firstWidget when shown and
 * hands focus back through focusReturn when hidden. ConfirmDialog asks whether to delete or
 * overwrite a preset, or shows a one-button notice, and reports answers to its delegate.
 * SaveAsDialog takes a name and tags, checks the name with problemWithName, then passes both to
 * its delegate. Each subclass's resized sets panelBounds, which Dialog::paint reads. Both
 * subclasses hide themselves before calling their delegate, so the delegate can show them again.
 */
#include "ui/header/Dialogs.h"

#include "ui/framework/Overlay.h"
#include "ui/lookandfeel/DrawingFunctions.h"

#include <algorithm>
#include <cmath>

Dialog::Dialog()
{
    // Tab stays among the dialog's controls while it shows.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

Dialog::~Dialog() = default;

std::unique_ptr<juce::AccessibilityHandler> Dialog::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void Dialog::paint (juce::Graphics& g)
{
    const float corner = panelCorner (static_cast<float> (getHeight()));
    // The backdrop uses the background colour at alpha 0x80, about half opaque.
    g.setColour (OverlayColours::background.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);

    const auto& p = panelBounds;
    g.setColour (OverlayColours::darkPanel);
    // The panel reaches 10% past panelBounds on every side: 200×100 at (120,160) is drawn at
    // (100,150), size 240×120. std::max stops negative sizes.
    g.fillRoundedRectangle (p.getX() - 0.1f * p.getWidth(), p.getY() - 0.1f * p.getHeight(),
                            std::max (0.0f, 1.2f * p.getWidth()), std::max (0.0f, 1.2f * p.getHeight()), corner);
}

void Dialog::visibilityChanged()
{
    if (! isVisible())
    {
        // Hiding hands focus back to focusAfterClosing.
        focusReturn.closed (focusAfterClosing);
        return;
    }
    // Registers the focus return before taking focus, then brings the dialog and its first control
    // to the front with keyboard focus.
    focusReturn.opened (*this);
    toFront (true);
    if (firstWidget != nullptr)
        firstWidget->toFront (true);
}

namespace
{
struct ConfirmText
{
    const char* button;
    juce::Colour outline;
    const char* message;
    const char* spokenTitle;
    const char* spokenButton;
};

// Looked up with the mode value that setMode sets, so the row order must follow the values of
// deleteMode and overwriteMode.
const ConfirmText confirmTexts[] = {
    { "DELETE", OverlayColours::warning, "delete", "Delete preset", "Delete" },
    { "SAVE", OverlayColours::accent, "overwrite", "Overwrite preset", "Overwrite" },
};
} // namespace

ConfirmDialog::ConfirmDialog (ConfirmDialogDelegate* confirmDelegate) : delegate (confirmDelegate)
{
    setName ("ConfirmDialog");
    cancelButton.setTitle ("Cancel");
    firstWidget = &confirmButton;
    setWantsKeyboardFocus (true);
    message.setJustificationType (juce::Justification::centred);
    message.setColour (juce::Label::textColourId, OverlayColours::white);
    for (auto* c : std::initializer_list<juce::Component*> { &message, &confirmButton, &cancelButton })
    {
        c->setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (c);
    }
    styleOverlayButton (confirmButton, OverlayColours::accent);
    styleOverlayButton (cancelButton, OverlayColours::accent);
    cancelButton.setColour (juce::TextButton::textColourOnId, OverlayColours::grey);
    // Starts as the delete question with no name: "Are you sure you want to delete this preset?".
    setMode (deleteMode);

    confirmButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { setVisible (false); };
}

ConfirmDialog::~ConfirmDialog()
{
    for (auto* c : std::initializer_list<juce::Component*> { &message, &confirmButton, &cancelButton })
        c->setLookAndFeel (nullptr);
}

void ConfirmDialog::setMode (int newMode, const juce::String& presetName)
{
    // Any value other than overwriteMode, noticeMode included, becomes deleteMode, which keeps the
    // table lookup in range.
    mode = newMode == overwriteMode ? overwriteMode : deleteMode;
    const auto& text = confirmTexts[mode];
    confirmButton.setButtonText (text.button);
    confirmButton.setTitle (text.spokenButton);
    setTitle (text.spokenTitle);
    confirmButton.setColour (juce::TextButton::textColourOnId, text.outline);
    // The name says which file is meant: the list may show another preset than the one loaded.
    const auto what = presetName.isNotEmpty() ? "the preset \"" + presetName + "\"" : juce::String ("this preset");
    message.setText (juce::String ("Are you sure you want to ") + text.message + " " + what + "?", juce::dontSendNotification);
    // Shows Cancel again after a notice has hidden it.
    cancelButton.setVisible (true);
    // Lays out again, since the text length sets the line count and the mode sets the confirm
    // button's position.
    resized();
}

void ConfirmDialog::setNotice (const juce::String& text)
{
    mode = noticeMode;
    confirmButton.setButtonText ("OK");
    confirmButton.setTitle ("OK");
    setTitle ("Notice");
    confirmButton.setColour (juce::TextButton::textColourOnId, OverlayColours::accent);
    message.setText (text, juce::dontSendNotification);
    cancelButton.setVisible (false);
    resized();
}

void ConfirmDialog::confirm()
{
    // A question nobody acts on stays open; a notice only needs reading.
    const int answered = mode;
    // With no delegate a notice still closes on OK, but a question stays open.
    if (delegate == nullptr && answered != noticeMode)
        return;
    // Hidden first: acting on the answer may show this dialog again with a notice.
    setVisible (false);
    if (answered != noticeMode)
        delegate->confirmed (answered);
}

bool ConfirmDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape closes in every mode without confirming.
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    return false;
}

void ConfirmDialog::resized()
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The panel is the middle 40% of the width and 20% of the height: 600×400 gives (180, 160,
    // 240, 80).
    panelBounds = { 0.3f * w, 0.4f * h, w - 0.6f * w, h - 0.8f * h };
    // In that example e = 40 (one row), f = 4, g = 2, and each message line is 38 tall.
    const float e = 0.5f * panelBounds.getHeight(), f = 0.1f * e, g = 0.5f * f;
    const float lineHeight = e - g;

    // A notice may say more than a question (a file's name, what to do), and
    // a question names a preset: the message takes the lines its text needs,
    // up to four, its panel growing up and down alike.
    int lines = 1;
    if (lineHeight > 0.0f)
    {
        // If the text measures 500 and the panel is 240, then 500 / 216 ≈ 2.31 gives 3 lines;
        // extra = 76 moves the panel up 38 and makes it 156 tall.
        const float width = lightFont (0.8f * lineHeight).getStringWidthFloat (message.getText());
        lines = juce::jlimit (1, 4, static_cast<int> (std::ceil (width / (0.9f * panelBounds.getWidth()))));
    }
    const float extra = static_cast<float> (lines - 1) * lineHeight;
    panelBounds = panelBounds.withY (panelBounds.getY() - 0.5f * extra).withHeight (panelBounds.getHeight() + extra);
    // Passes the line count to the look-and-feel through a component property.
    message.getProperties().set (PresetButtonLookAndFeel::linesProperty, lines);

    message.setBounds (static_cast<int> (panelBounds.getX()), static_cast<int> (panelBounds.getY()),
                       static_cast<int> (panelBounds.getWidth()), static_cast<int> (static_cast<float> (lines) * lineHeight));
    // The buttons start one gap f below the message, after any extra lines.
    const int buttonY = static_cast<int> (e + extra + panelBounds.getY() + f);
    const int buttonWidth = static_cast<int> (0.5f * panelBounds.getWidth() - g);
    const int buttonHeight = static_cast<int> (e - f);
    // A notice's one button stands in the middle.
    const float confirmX = mode == noticeMode ? panelBounds.getCentreX() - 0.5f * static_cast<float> (buttonWidth)
                                              : panelBounds.getX();
    confirmButton.setBounds (static_cast<int> (confirmX), buttonY, buttonWidth, buttonHeight);
    cancelButton.setBounds (static_cast<int> (0.5f * panelBounds.getWidth() + panelBounds.getX() + g), buttonY,
                            buttonWidth, buttonHeight);
}

SaveAsDialog::SaveAsDialog (SaveAsDialogDelegate* saveDelegate) : delegate (saveDelegate)
{
    setName ("SaveAsDialog");
    setTitle ("Save preset as");
    nameField.setTitle ("Preset name");
    saveButton.setTitle ("Save");
    cancelButton.setTitle ("Cancel");
    // The name field gets focus when the dialog shows.
    firstWidget = &nameField;
    title.setText ("Save preset as...", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, OverlayColours::white);
    title.setLookAndFeel (&lookAndFeel);

    styleOverlayField (nameField, OverlayColours::white);
    nameField.setTextToShowWhenEmpty ("ENTER PRESET NAME...", OverlayColours::grey);
    // Text already in the field is selected, so typing replaces it.
    nameField.setSelectAllWhenFocused (true);
    nameField.onTextChange = [this] { nameChanged(); };
    nameField.onReturnKey = [this] { save(); };
    nameField.onEscapeKey = [this] { setVisible (false); };

    problem.setJustificationType (juce::Justification::centred);
    problem.setColour (juce::Label::textColourId, OverlayColours::warning);
    // A long problem text may squeeze to half width before it is cut.
    problem.setMinimumHorizontalScale (0.5f);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &nameField, &tagSelector })
        addAndMakeVisible (c);
    // Hidden until a problem is shown; it shares the tag selector's area.
    addChildComponent (problem);
    for (auto* b : { &saveButton, &cancelButton })
    {
        b->setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (b);
    }
    styleOverlayButton (saveButton, OverlayColours::accent);
    styleOverlayButton (cancelButton, OverlayColours::grey);
    // Stays disabled until nameChanged sees a non-empty name.
    saveButton.setEnabled (false);

    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { setVisible (false); };
}

SaveAsDialog::~SaveAsDialog()
{
    title.setLookAndFeel (nullptr);
    saveButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void SaveAsDialog::setPresetName (const juce::String& name)
{
    // Without the field's own notification, whose echo of the new text would
    // arrive later and could overwrite what the user has typed meanwhile.
    nameField.setText (name, false);
    nameChanged();
}

void SaveAsDialog::nameChanged()
{
    saveButton.setEnabled (nameField.getText().isNotEmpty());
    // Any edit clears the shown problem and brings the tags back.
    showProblem ({});
}

void SaveAsDialog::showProblem (const juce::String& text)
{
    problem.setText (text, juce::dontSendNotification);
    problem.setVisible (text.isNotEmpty());
    tagSelector.setVisible (text.isEmpty());
}

void SaveAsDialog::save()
{
    const auto name = nameField.getText();
    // An empty name or no delegate leaves the dialog open, with nothing saved.
    if (delegate == nullptr || name.isEmpty())
        return;
    // A name known to be refused keeps the dialog open, and the field its focus.
    if (problemWithName)
        if (const auto problemText = problemWithName (name); problemText.isNotEmpty())
        {
            showProblem (problemText);
            return;
        }
    // Tags are read before hiding.
    const auto tags = tagSelector.getSelectedTags();
    // Hidden first: a save that fails opens the dialog again with the reason.
    setVisible (false);
    delegate->saveAs (name, tags);
}

void SaveAsDialog::resized()
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The panel is the middle half of the width and 40% of the height: 600×500 gives (150, 150,
    // 300, 200), so f = 50, g = 5 and hh = 2.5.
    panelBounds = { 0.25f * w, 0.3f * h, w - 0.5f * w, h - 0.6f * h };
    const float px = panelBounds.getX(), py = panelBounds.getY(), pw = panelBounds.getWidth();
    const float f = 0.25f * panelBounds.getHeight(), g = 0.1f * f, hh = 0.5f * g;
    auto place = [] (juce::Component& c, float x, float y, float width, float height)
    {
        c.setBounds (static_cast<int> (x), static_cast<int> (y), static_cast<int> (width), static_cast<int> (height));
    };

    // 0.25w and 0.3h are the panel's own x and y, so the title fills the panel's first row.
    place (title, 0.25f * w, 0.3f * h + hh, w - 0.5f * w, f - g);
    place (nameField, px, py + f + hh, pw, f - g);
    // The tag selector and the problem label share one rectangle; showProblem decides which one is
    // visible.
    place (tagSelector, px, py + 2.0f * f + 1.5f * g, pw, f - 3.0f * g);
    place (problem, px, py + 2.0f * f + 1.5f * g, pw, f - 3.0f * g);
    place (saveButton, px, py + 3.0f * f + hh, 0.5f * pw - hh, f - g);
    place (cancelButton, px + 0.5f * pw + hh, py + 3.0f * f + hh, 0.5f * pw - hh, f - g);

    nameField.applyFontToAllText (lightFont (0.75f * f));
    problem.setFont (lightFont (0.7f * (f - g))); // as large as the buttons' text
}
