#pragma once

#include "ui/framework/PluginDesign.h"

class UIContainer;

// A coloured, titled panel that lays out the containers of its parameters on
// a grid of weighted columns and height units.
class Section : public juce::Component
{
public:
    Section (std::vector<SectionColumn> columns, juce::String title, juce::uint32 colour,
             std::map<int, std::vector<int>> overlays = {}, bool noTitle = false);
    ~Section() override;

    // Whether the index is a cell's parameter or listed in an overlay.
    bool contains (int index) const;
    // Once all containers are placed: colours them and hides overlays.
    void finishSetup();

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::uint32 colour;
    const juce::String title;
    const std::vector<SectionColumn> columns;
    juce::Rectangle<int> contentBounds;
    float titleHeight = 0.0f;
    std::map<int, UIContainer*> containers;
    const std::map<int, std::vector<int>> overlays;
    const bool noTitle;
    bool drawBackground = true;

private:
    // The background gradient, drawn once per size: the animated views
    // inside repaint over it many times a second.
    juce::Image background;
    juce::Label titleLabel;
};
