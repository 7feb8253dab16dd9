/*
 * Declares the combo box look-and-feel, whose box drawing and label placement do nothing while
 * pop-up menus are fully drawn. The public menuColour and largeMenuFont settings are read on each
 * paint, so a change shows at the next repaint.
 */
#pragma once

#include "ui/lookandfeel/CommonLookAndFeel.h"

// Combo boxes whose container draws the box itself, and their pop-up menus.
class ComboBoxLookAndFeel : public CommonLookAndFeel
{
public:
    ComboBoxLookAndFeel() = default;
    ~ComboBoxLookAndFeel() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    // Tints the pop-up background and colours every item that brings no text colour of its own.
    juce::Colour menuColour { 0xff00b8f8 };
    // When true, pop-up items and headers use height 46 instead of 22.
    bool largeMenuFont = false;
};
