#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The ring around the control that has the keyboard focus, drawn over the
// editor while the user works it with keys (Tab, or a panel opened or closed
// by a key). A click hides it, and focus moves that follow clicks (a panel
// closed by its button gives the focus back) show none, until the next key.
// It takes no clicks, is no focus stop and is invisible to screen readers.
class FocusOutline : public juce::Component,
                     private juce::FocusChangeListener,
                     private juce::ComponentListener,
                     private juce::KeyListener
{
public:
    // `area` is the component the outline is a child of: rings are shown only around its descendants.
    explicit FocusOutline (juce::Component& area);
    ~FocusOutline() override;

    // Shows the ring around `target` (null hides it).
    void showAround (juce::Component* target);
    juce::Component* getTarget() const { return target.getComponent(); }
    // Whether the last input in the area was a key (true until the first click).
    bool followsKeys() const { return keysInUse; }

    // How far the ring reaches beyond its target's edges in an area of this
    // height, so that layouts can keep it clear of a neighbour.
    static int reach (float areaHeight);

    void paint (juce::Graphics&) override;
    // A click anywhere in the area (this listens to the area and all its parts).
    void mouseDown (const juce::MouseEvent&) override;
    // Heard from the area's parts too, so not passed on to the parent as a component would.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}

private:
    void globalFocusChanged (juce::Component* focused) override;
    // Heard from the focused control before it acts on the key, so that a
    // focus move the key causes already shows the ring.
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentVisibilityChanged (juce::Component&) override;
    // Places the ring around the target again.
    void follow();
    bool roundTarget() const;

    juce::Component& area;
    juce::Component::SafePointer<juce::Component> target;
    // The focused control this listens to for keys.
    juce::Component::SafePointer<juce::Component> keySource;
    bool keysInUse = true;
    float thickness = 2.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusOutline)
};
