#pragma once

#include "ui/lookandfeel/TooltipLookAndFeel.h"

// The editor's tooltips: a control's tip is its own or, for a part of a
// control (a knob inside its container, a caption), that of the nearest
// parent with one; it is drawn by TooltipLookAndFeel beside that control.
class ControlTooltipWindow : public juce::TooltipWindow
{
public:
    ControlTooltipWindow (juce::Component& editor, float fontHeight);
    ~ControlTooltipWindow() override;

    juce::String getTipFor (juce::Component&) override;
    // The component whose tip the pointer over `c` shows (null: none).
    juce::Component* describedBy (juce::Component& c);
    // Shows the tip of `control` at once, as the pointer resting on it would.
    void showTipFor (juce::Component& control);
    void setFontHeight (float height) { lookAndFeel.fontHeight = height; }

private:
    juce::Component& editor;
    TooltipLookAndFeel lookAndFeel;
};
