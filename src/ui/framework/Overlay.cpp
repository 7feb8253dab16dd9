/*
 * FocusReturn records the control that had the focus outside a panel when it opens and gives the
 * focus back when it closes. Overlay calls it from visibilityChanged, so every way of hiding the
 * panel returns the focus: Escape, a click on the margin, or setVisible (false) from elsewhere.
 * setEnabledKeepingFocus moves the focus away before it disables a control. The two style helpers
 * give a panel's buttons and text fields the theme colours.
 */
#include "ui/framework/Overlay.h"

#include <algorithm>

void FocusReturn::opened (juce::Component& panel)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A focus already inside the panel is not recorded, and with nothing focused the earlier
    // control stays remembered.
    if (focused != nullptr && focused != &panel && ! panel.isParentOf (focused))
        previous = focused;
}

void FocusReturn::closed (juce::Component* fallback)
{
    auto* target = previous.getComponent();
    // Cleared before use, so a second close without an open goes straight to the fallback.
    previous = nullptr;
    if (target == nullptr || ! target->isShowing() || ! target->isEnabled())
        target = fallback;
    // A null or hidden fallback leaves the focus where it is.
    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
}

void setEnabledKeepingFocus (juce::Component& control, bool enabled, juce::Component& neighbour)
{
    // Only when the focus is on the control or one of its children; the focus moves before the
    // control is disabled.
    if (! enabled && control.hasKeyboardFocus (true))
    {
        // A neighbour that cannot take the focus either: the nearest
        // enclosing component that can (the editor), from which Tab starts again.
        auto* heir = &neighbour;
        // Climbs from the control's parent to the first ancestor that wants the focus; with none,
        // the heir is null and nothing is grabbed.
        if (! heir->isShowing() || ! heir->isEnabled())
            for (heir = control.getParentComponent(); heir != nullptr && ! heir->getWantsKeyboardFocus();)
                heir = heir->getParentComponent();
        if (heir != nullptr && heir->isShowing())
            heir->grabKeyboardFocus();
    }
    control.setEnabled (enabled);
}

Overlay::Overlay()
{
    setOpaque (false);
    // Tab and Shift-Tab stay among the panel's children.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

std::unique_ptr<juce::AccessibilityHandler> Overlay::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

juce::Component* Overlay::firstFocus()
{
    // Null when no child can take the focus, and then visibilityChanged grabs nothing.
    return createKeyboardFocusTraverser()->getDefaultComponent (this);
}

void Overlay::visibilityChanged()
{
    if (! isVisible())
    {
        // The parent is the fallback when no closing target is set.
        focusReturn.closed (focusAfterClosing != nullptr ? focusAfterClosing : getParentComponent());
        return;
    }
    focusReturn.opened (*this);
    // No grab while a parent is hidden, and a child that already holds the focus keeps it.
    if (isShowing() && ! hasKeyboardFocus (true))
        if (auto* first = firstFocus())
            first->grabKeyboardFocus();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    // Hiding runs visibilityChanged, which gives the focus back.
    setVisible (false);
    return true;
}

void Overlay::resized()
{
    const int width = getWidth(), height = getHeight();
    // For 800 by 600: c = 16 and d = 6, so the content area is {16, 6, 768, 588}; the max keeps
    // tiny sizes from going negative.
    const int c = static_cast<int> (0.02f * static_cast<float> (width));
    const int d = static_cast<int> (0.01f * static_cast<float> (height));
    contentBounds = { c, d, std::max (0, width - 2 * c), std::max (0, height - 2 * d) };
}

void Overlay::paint (juce::Graphics& g)
{
    // Edge to edge: a margin left clear would show the controls undimmed.
    const auto alpha = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (opacity * 255.0f)));
    g.setColour (OverlayColours::background.withAlpha (alpha));
    g.fillAll();
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    // Positions are in the overlay's own coordinates, the same as contentBounds.
    if (! contentBounds.contains (event.getPosition()))
        setVisible (false);
}

void styleOverlayButton (juce::Button& button, juce::Colour outline)
{
    button.setColour (juce::TextButton::buttonColourId, OverlayColours::raised);
    button.setColour (juce::TextButton::buttonOnColourId, OverlayColours::background);
    button.setColour (juce::TextButton::textColourOnId, outline);
}

void styleOverlayField (juce::TextEditor& field, juce::Colour outline)
{
    field.setColour (juce::TextEditor::backgroundColourId, OverlayColours::raised);
    field.setColour (juce::TextEditor::outlineColourId, outline);
    field.setColour (juce::TextEditor::focusedOutlineColourId, OverlayColours::accent);
    // The text in the middle of the field's height, not on its lower edge.
    field.setJustification (juce::Justification::centredLeft);
    // 4 pixels in from the left, none from the top.
    field.setIndents (4, 0);
}
