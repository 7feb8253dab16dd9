#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The ring around the control that has the keyboard focus, drawn over the
// editor when the focus moved by keyboard (Tab, or a panel opened by a key);
// a click hides it until the focus next moves without one. It takes no
// clicks, is no focus stop and is invisible to screen readers.
class FocusOutline : public juce::Component,
                     private juce::FocusChangeListener,
                     private juce::ComponentListener
{
public:
    // `area` is the component the outline is a child of: rings are shown only around its descendants.
    explicit FocusOutline (juce::Component& area);
    ~FocusOutline() override;

    // Shows the ring around `target` (null hides it).
    void showAround (juce::Component* target);
    juce::Component* getTarget() const { return target.getComponent(); }

    void paint (juce::Graphics&) override;
    // A click anywhere in the area (this listens to the area and all its parts).
    void mouseDown (const juce::MouseEvent&) override;
    // Heard from the area's parts too, so not passed on to the parent as a component would.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}

private:
    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentVisibilityChanged (juce::Component&) override;
    // Places the ring around the target again.
    void follow();
    bool roundTarget() const;

    juce::Component& area;
    juce::Component::SafePointer<juce::Component> target;
    // What had the focus right after the last click: a focus change to it came from the pointer.
    juce::Component::SafePointer<juce::Component> focusedByPointer;
    float thickness = 2.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusOutline)
};
