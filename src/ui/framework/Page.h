/*
 * Page arranges sections in weighted rows, and PageSelectorDelegate receives the index of the page
 * the user picks.
 */
#pragma once

#include "ui/framework/PluginDesign.h"

// Arranges sections in weighted rows.
class Page : public juce::Component
{
public:
    Page (std::vector<PageSlot> slots, juce::String name);

    void resized() override;

    const std::vector<PageSlot> slots;
    const juce::String name;
    float widestRow = 0.0f;
    float totalHeight = 0.0f;
};

class PageSelectorDelegate
{
public:
    virtual ~PageSelectorDelegate() = default;
    virtual void pageSelected (int index) = 0;
};
