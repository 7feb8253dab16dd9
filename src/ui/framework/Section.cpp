/*
 * Section places the containers of its parameters on a grid: weighted columns across, height units
 * down, under an optional title. The containers map must be filled before finishSetup, which
 * colours the containers, hides the overlay containers and sets the Tab order. resized gives each
 * cell's container its bounds, and also every overlay container listed under that cell's index.
 * paint draws a gradient image that is cached for each size.
 */
#include "ui/framework/Section.h"

#include "ui/framework/UIContainer.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <cmath>

Section::Section (std::vector<SectionColumn> sectionColumns, juce::String sectionTitle, juce::uint32 sectionColour,
                  std::map<int, std::vector<int>> overlayMap, bool withoutTitle)
    : colour (sectionColour),
      title (std::move (sectionTitle)),
      columns (std::move (sectionColumns)),
      overlays (std::move (overlayMap)),
      noTitle (withoutTitle)
{
    if (! noTitle)
    {
        // Shown in capitals, while the accessible title below is in sentence case: "filter ENV"
        // becomes "Filter env".
        titleLabel.setText (title.toUpperCase(), juce::dontSendNotification);
        titleLabel.setJustificationType (juce::Justification::centred);
        titleLabel.setColour (juce::Label::textColourId, juce::Colour (colour));
        titleLabel.setInterceptsMouseClicks (false, false);
        // A screen reader hears the title as the name of the group of controls.
        titleLabel.setAccessible (false);
        addAndMakeVisible (titleLabel);
    }
    setTitle (title.substring (0, 1).toUpperCase() + title.substring (1).toLowerCase());
    // Children then take the focus by their explicit focus order.
    setFocusContainerType (FocusContainerType::focusContainer);
}

Section::~Section() = default;

std::unique_ptr<juce::AccessibilityHandler> Section::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

bool Section::contains (int index) const
{
    for (const auto& column : columns)
        for (const auto& cell : column.cells)
            if (cell.parameterIndex == index)
                return true;
    // Only the listed indices are checked, not the overlay keys themselves.
    for (const auto& [key, indices] : overlays)
        if (std::find (indices.begin(), indices.end(), index) != indices.end())
            return true;
    return false;
}

void Section::finishSetup()
{
    // Tab and screen readers go down each column in turn, as the eye reads the grid.
    int order = 0;
    // The order of each cell, kept so that the overlays below can take it over.
    std::map<int, int> orderOf;
    for (const auto& column : columns)
        for (const auto& cell : column.cells)
            if (auto found = containers.find (cell.parameterIndex); found != containers.end())
            {
                found->second->setColour (colour);
                // With cells 3 and 5 in the first column and 7 in the second, the orders are 1, 2
                // and 3; a cell with no container takes no number.
                found->second->setExplicitFocusOrder (orderOf[cell.parameterIndex] = ++order);
            }
    // An overlay takes the place of its cell's container in that order too.
    for (const auto& [key, indices] : overlays)
        for (int index : indices)
            if (auto found = containers.find (index); found != containers.end())
            {
                // Overlay containers start hidden.
                found->second->setVisible (false);
                found->second->setColour (colour);
                // When the key's cell has no container, the overlay keeps its own focus order.
                if (const auto cell = orderOf.find (key); cell != orderOf.end())
                    found->second->setExplicitFocusOrder (cell->second);
            }
}

void Section::paint (juce::Graphics& g)
{
    if (! drawBackground)
        return;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // Rebuilt only when the size changes, so repaints of the animated children just blit it.
    if (background.getBounds() != getLocalBounds())
    {
        background = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics image (background);
        const auto base = juce::Colour (colour);
        const auto h = static_cast<float> (getHeight());
        // Alpha 54 at the top, fading to 3 near the bottom; the 1-pixel border stays transparent.
        image.setGradientFill (juce::ColourGradient (base.withAlpha ((juce::uint8) 54), 0.0f, 1.0f,
                                                     base.withAlpha ((juce::uint8) 3), 0.0f, h - 2.0f, false));
        image.fillRect (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
    }
    g.setOpacity (1.0f);
    g.drawImageAt (background, 0, 0);
}

void Section::resized()
{
    const float m = marginWidth();
    // The side margins are twice the top and bottom ones.
    const int mx = static_cast<int> (2.0f * m), my = static_cast<int> (m);
    contentBounds = { mx, my, juce::jmax (0, getWidth() - 2 * mx), juce::jmax (0, getHeight() - 2 * my) };

    if (noTitle)
    {
        titleHeight = 0.0f;
    }
    else
    {
        const auto font = titleFont();
        titleLabel.setFont (font);
        titleHeight = font.getHeight() * 1.1f;
        titleLabel.setBounds (contentBounds.getX(), contentBounds.getY(), contentBounds.getWidth(),
                              static_cast<int> (titleHeight));
    }

    float totalWeight = 0.0f, units = 0.0f;
    for (const auto& column : columns)
    {
        totalWeight += column.widthWeight;
        float columnUnits = 0.0f;
        for (const auto& cell : column.cells)
            columnUnits += cell.heightUnits + cell.gapUnits;
        // The tallest column sets the unit, so shorter columns leave space at their foot.
        units = juce::jmax (units, columnUnits);
    }
    // With no columns or no units, the containers keep their old bounds, though the title is still
    // placed.
    if (totalWeight <= 0.0f || units <= 0.0f)
        return;

    const float colW = static_cast<float> (contentBounds.getWidth()) / totalWeight;
    // A content height of 200 with a 20-pixel title and 6 units gives 30 pixels per unit.
    const float unitH = (static_cast<float> (contentBounds.getHeight()) - titleHeight) / units;
    const auto cx = static_cast<float> (contentBounds.getX()), cy = static_cast<float> (contentBounds.getY());

    float weightBefore = 0.0f;
    for (const auto& column : columns)
    {
        const float x = colW * weightBefore;
        float u = 0.0f;
        for (const auto& cell : column.cells)
        {
            u += cell.gapUnits;
            // The added pixel before truncation closes the gaps that rounding down would leave
            // between cells: a width of 33.4 becomes 34.
            const juce::Rectangle<int> bounds (static_cast<int> (cx + x), static_cast<int> (cy + titleHeight + u * unitH),
                                               static_cast<int> (cell.widthSpan * column.widthWeight * colW + 1.0f),
                                               static_cast<int> (cell.heightUnits * unitH + 1.0f));
            if (auto found = containers.find (cell.parameterIndex); found != containers.end())
                found->second->setBounds (bounds);
            // Overlay containers share the bounds of the cell whose index keys them.
            if (auto overlay = overlays.find (cell.parameterIndex); overlay != overlays.end())
                for (int index : overlay->second)
                    if (auto found = containers.find (index); found != containers.end())
                        found->second->setBounds (bounds);
            u += cell.heightUnits;
        }
        weightBefore += column.widthWeight;
    }
}
