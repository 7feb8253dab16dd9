#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Remembers what had the keyboard focus when a panel opened, and gives the
// focus back to it when the panel closes; to `fallback` when that control is
// gone, hidden or disabled meanwhile, so that the keys never lose their place.
class FocusReturn
{
public:
    void opened (juce::Component& panel);
    void closed (juce::Component* fallback);

private:
    juce::Component::SafePointer<juce::Component> previous;
};

// Enables or disables a control. JUCE leaves the keyboard focus nowhere when
// the focused control is disabled inside a panel (Tab and Escape then do
// nothing until a click): here `neighbour` takes it over.
void setEnabledKeepingFocus (juce::Component& control, bool enabled, juce::Component& neighbour);

// A panel over the whole editor body, dimmed from edge to edge, with its
// content area in the middle and a margin around it. A click on the margin or
// Escape hides the panel; clicks on its children never reach it. While it shows, Tab
// stays among its controls; it takes the focus when it opens and gives it back
// when it closes.
class Overlay : public juce::Component
{
public:
    Overlay();

    void paint (juce::Graphics&) override;
    // The content area: 2 % of the width and 1 % of the height in from each side.
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

    // The control that takes the keyboard focus when the panel opens (default: the first in Tab order).
    virtual juce::Component* firstFocus();
    // What takes the focus when the panel closes and the control that opened
    // it is gone or disabled; null: the parent, the editor, from which Tab
    // starts again at the first control.
    juce::Component* focusAfterClosing = nullptr;
    // A dialog window for screen readers, named by the panel's title.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::Rectangle<int>& getContentBounds() const { return contentBounds; }

    juce::Rectangle<int> contentBounds;
    // Alpha of the dimming fill.
    float opacity = 0.85f;

private:
    FocusReturn focusReturn;
};

// Rounded corners of the overlay and dialog panels: 1.5 % of the panel's height.
inline float panelCorner (float height)
{
    return 0.015f * height;
}

// The editor's theme colours that the overlays and dialogs use.
namespace OverlayColours
{
const juce::Colour background (0xff1d1d1d);
const juce::Colour raised (0xff252525);
const juce::Colour accent (0xff00b8f8);
const juce::Colour darkPanel (0xff003d52);
const juce::Colour grey (0xff808080);
const juce::Colour warning (0xffff6759);
const juce::Colour white (0xffffffff);
} // namespace OverlayColours

// Colours of the overlays' buttons under the preset button look: raised
// fill, background while pressed, and the given outline.
void styleOverlayButton (juce::Button& button, juce::Colour outline);
// Colours of a text field on a panel: raised fill, the given outline, accent outline while focused;
// its text centred in its height.
void styleOverlayField (juce::TextEditor& field, juce::Colour outline);
