#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Remembers what had the keyboard focus when a panel opened, and gives the
// focus back to it when the panel closes.
class FocusReturn
{
public:
    void opened (juce::Component& panel);
    void closed();

private:
    juce::Component::SafePointer<juce::Component> previous;
};

// A panel over the whole editor body: a dimmed, rounded content area in the
// middle and a transparent margin around it. A click on the margin or Escape
// hides the panel; clicks on its children never reach it. While it shows, Tab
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
    // A dialog window for screen readers, named by the panel's title.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::Rectangle<int>& getContentBounds() const { return contentBounds; }

    juce::Rectangle<int> contentBounds;
    // Alpha of the content fill.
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
