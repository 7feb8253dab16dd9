/*
 * Draws combo box pop-up menus in menuColour and leaves the box itself to its container, since the
 * box drawing and label placement overrides do nothing. Menu backgrounds lay a fading tint of
 * menuColour over a dark fill. Each item fills its row with a colour chosen from its ticked and
 * highlighted state, then draws either its icon or white text, in the light font sized by
 * largeMenuFont.
 */
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"

#include "ui/lookandfeel/DrawingFunctions.h"

ComboBoxLookAndFeel::~ComboBoxLookAndFeel() = default;

// Empty, so no background, outline or arrow of the box is drawn here.
void ComboBoxLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font ComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return lightFont (20.0f);
}

// Empty, so the label keeps whatever bounds it already has.
void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label&)
{
}

// Only the column minimum changes from the base options: 45 items give 45 / 20 + 1 = 3 columns, 19
// give one and 20 give two.
juce::PopupMenu::Options ComboBoxLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Long lists spread over more columns: one per started twenty items.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withMinimumNumColumns (box.getNumItems() / 20 + 1);
}

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int height)
{
    g.fillAll (juce::Colour (0xff1d1d1d));
    // The gradient is vertical, since x is 0 at both ends, and fades from alpha 0x40 at the top to
    // 0x0d at the bottom over the opaque dark base.
    g.setGradientFill (juce::ColourGradient (menuColour.withAlpha ((juce::uint8) 0x40), 0.0f, 0.0f,
                                             menuColour.withAlpha ((juce::uint8) 0x0d), 0.0f, static_cast<float> (height),
                                             false));
    g.fillAll();
}

void ComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool, bool, bool isHighlighted, bool isTicked, bool,
                                             const juce::String& text, const juce::String&,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    auto colour = textColour != nullptr ? *textColour : menuColour;
    // Ticked rows keep the full colour. Others brighten when highlighted, so a channel of 0
    // becomes trunc (255 - 255 * 0.8333333) = 42; otherwise they halve, so 0xb8 becomes 0x5c.
    if (! isTicked)
        colour = isHighlighted ? brighten (colour, 0.8333333f) : scaleColour (colour, 0.5f);
    g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
    g.fillAll();

    if (icon != nullptr)
    {
        // The icon is fitted into a rectangle at (0, 0) the size of the row, and an item with an
        // icon draws no text.
        icon->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight())),
                          juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colour (0xffffffff));
    // The text is white whatever the item colour, so that colour shows only in the row fill;
    // overlong text is cut with an ellipsis.
    g.drawText (text, area, juce::Justification::centred, true);
}

void ComboBoxLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colour (0xffffffff));
    g.drawText (sectionName, area, juce::Justification::centredLeft, true);
}

juce::Font ComboBoxLookAndFeel::getPopupMenuFont()
{
    return lightFont (largeMenuFont ? 46.0f : 22.0f);
}
