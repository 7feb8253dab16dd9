/*
 * Page sizes each slot against the widest row's summed width weights and against the sum of the
 * rows' height weights. resized walks the slots in list order, starting a new row at x = 0
 * whenever the row number changes.
 */
#include "ui/framework/Page.h"

#include "ui/framework/Section.h"

Page::Page (std::vector<PageSlot> pageSlots, juce::String pageName) : slots (std::move (pageSlots)), name (std::move (pageName))
{
    std::map<int, float> rowWidths;
    std::map<int, float> rowHeights; // the last slot seen in a row gives the row its height
    int order = 0;
    for (const auto& slot : slots)
    {
        if (slot.section != nullptr)
        {
            addAndMakeVisible (slot.section);
            // Sections take the keyboard focus in the order the design lists them.
            slot.section->setExplicitFocusOrder (++order);
        }
        rowWidths[slot.row] += slot.widthWeight;
        // Two slots of weights 1 and 2 in row 0 give that row a width of 3.
        rowHeights[slot.row] = slot.heightWeight;
    }
    for (const auto& [row, width] : rowWidths)
        widestRow = juce::jmax (widestRow, width);
    for (const auto& [row, height] : rowHeights)
        totalHeight += height;
}

void Page::resized()
{
    // With no slots or only zero weights, nothing is placed.
    if (widestRow <= 0.0f || totalHeight <= 0.0f)
        return;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    float x = 0.0f, y = 0.0f, previousHeight = 0.0f;
    int previousRow = slots.empty() ? 0 : slots.front().row;
    for (const auto& slot : slots)
    {
        // The slots of a row must follow each other in the list, or the row is split.
        if (slot.row != previousRow)
        {
            x = 0.0f;
            y += previousHeight;
            previousRow = slot.row;
        }
        // With the widest row at 3 and a width of 900, a slot of weight 1 is 300 wide.
        const float slotW = w * slot.widthWeight / widestRow;
        const float slotH = h * slot.heightWeight / totalHeight;
        if (slot.section != nullptr)
            slot.section->setBounds (static_cast<int> (x), static_cast<int> (y), static_cast<int> (slotW),
                                     static_cast<int> (slotH));
        x += slotW;
        previousHeight = slotH;
    }
}
