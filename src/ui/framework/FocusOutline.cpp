#include "ui/framework/FocusOutline.h"

FocusOutline::FocusOutline (juce::Component& outlinedArea) : area (outlinedArea)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    setAlwaysOnTop (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // Clicks inside the area only: a global mouse listener would make JUCE
    // poll the pointer's position ten times a second for as long as it lives.
    area.addMouseListener (this, true);
    // Keys that reach the area itself (nothing inside it focused yet).
    area.addKeyListener (this);
}

FocusOutline::~FocusOutline()
{
    if (auto* source = keySource.getComponent())
        source->removeKeyListener (this);
    area.removeKeyListener (this);
    area.removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    showAround (nullptr);
}

void FocusOutline::showAround (juce::Component* newTarget)
{
    if (newTarget != nullptr && ! area.isParentOf (newTarget))
        newTarget = nullptr;
    if (target != nullptr && target.getComponent() != newTarget)
        target->removeComponentListener (this);
    if (newTarget != nullptr && target.getComponent() != newTarget)
        newTarget->addComponentListener (this);
    target = newTarget;
    follow();
}

void FocusOutline::follow()
{
    // Shown within the area, which itself need not be on the screen (snapshots).
    bool shown = target != nullptr && area.isParentOf (target);
    for (auto* c = target.getComponent(); shown && c != &area; c = c->getParentComponent())
        shown = c->isVisible();
    if (! shown)
    {
        setVisible (false);
        return;
    }
    // As thick as the design's lines at the editor's size (330 pixels high at 1x).
    thickness = juce::jmax (1.5f, 2.0f * static_cast<float> (area.getHeight()) / 330.0f);
    // A knob's ring sits just round its arc, clear of the caption above it.
    const auto gap = roundTarget() ? static_cast<int> (std::ceil (thickness)) : reach (static_cast<float> (area.getHeight()));
    // Whole inside the area: a ring cut by the window's edge would read as no ring.
    setBounds (area.getLocalArea (target, target->getLocalBounds()).expanded (gap).getIntersection (area.getLocalBounds()));
    setVisible (true);
    toFront (false);
    repaint();
}

int FocusOutline::reach (float areaHeight)
{
    return static_cast<int> (std::ceil (2.0f * juce::jmax (1.5f, 2.0f * areaHeight / 330.0f)));
}

bool FocusOutline::roundTarget() const
{
    const auto* slider = dynamic_cast<const juce::Slider*> (target.getComponent());
    return slider != nullptr && slider->isRotary();
}

void FocusOutline::paint (juce::Graphics& g)
{
    if (target == nullptr)
        return;
    const auto inner = getLocalBounds().toFloat().reduced (0.5f * thickness);
    juce::Path ring;
    if (roundTarget())
    {
        const float side = juce::jmin (inner.getWidth(), inner.getHeight());
        ring.addEllipse (inner.withSizeKeepingCentre (side, side));
    }
    else
    {
        ring.addRoundedRectangle (inner, 2.0f * thickness);
    }
    // A dark edge under the white ring keeps it visible on the light panels too.
    g.setColour (juce::Colour (0xb01d1d1d));
    g.strokePath (ring, juce::PathStrokeType (2.0f * thickness));
    g.setColour (juce::Colours::white);
    g.strokePath (ring, juce::PathStrokeType (thickness));
}

void FocusOutline::mouseDown (const juce::MouseEvent&)
{
    // Heard after the clicked control took the focus, and before a button acts
    // on the click (on release): what the click moves stays without a ring.
    keysInUse = false;
    showAround (nullptr);
}

bool FocusOutline::keyPressed (const juce::KeyPress&, juce::Component*)
{
    keysInUse = true;
    return false;
}

void FocusOutline::globalFocusChanged (juce::Component* focused)
{
    // Keys go to the focused control first, and only reach the area when it
    // passes them on: listen where they arrive.
    auto* newSource = focused != nullptr && area.isParentOf (focused) ? focused : nullptr;
    if (newSource != keySource.getComponent())
    {
        if (auto* old = keySource.getComponent())
            old->removeKeyListener (this);
        if (newSource != nullptr)
            newSource->addKeyListener (this);
        keySource = newSource;
    }
    showAround (keysInUse ? focused : nullptr);
}

void FocusOutline::componentMovedOrResized (juce::Component&, bool, bool)
{
    follow();
}

void FocusOutline::componentVisibilityChanged (juce::Component&)
{
    follow();
}
