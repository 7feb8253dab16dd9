/*
 * Draws rounded buttons and labels from each button's own colour ids. Text buttons get a fill
 * chosen from down, highlighted and base colours plus an outline. Their text goes through
 * layOutButtonText, which starts at getTextButtonFont's size and shrinks or cuts it to one line.
 * Toggle buttons draw a pill with fitted white text, and labels divide their height among the
 * lines named in a property.
 */
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

#include "ui/lookandfeel/DrawingFunctions.h"

#include <algorithm>

namespace
{
// The k for brighten on hover: a channel of 0 becomes trunc (255 - 255 * 0.9259259) = 18.
constexpr float highlightBrightening = 0.9259259f;
// The k for scaleColour on disabled outlines: a channel of 255 becomes 182.
constexpr float disabledOutlineScale = 0.71428573f;
} // namespace

PresetButtonLookAndFeel::~PresetButtonLookAndFeel() = default;

void PresetButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto fill = button.findColour (juce::TextButton::buttonColourId);
    // Pressed wins over highlighted. The backgroundColour argument is unused; colours come from
    // the button's ids.
    if (shouldDrawButtonAsDown)
        fill = button.findColour (juce::TextButton::buttonOnColourId);
    else if (shouldDrawButtonAsHighlighted)
        fill = brighten (fill, highlightBrightening);

    const auto bounds = button.getLocalBounds().toFloat();
    // Integer division comes first, so a 30-pixel button gets corners of 7, not 7.5.
    const auto corner = static_cast<float> (button.getHeight() / 4);
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, corner);

    // The outline takes the on-state text colour whether or not the button is toggled. Disabled
    // buttons scale it down.
    auto outline = button.findColour (juce::TextButton::textColourOnId);
    if (! button.isEnabled())
        outline = scaleColour (outline, disabledOutlineScale);
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, corner, 2.0f);
}

juce::Font PresetButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return lightFont (0.7f * static_cast<float> (buttonHeight));
}

PresetButtonLookAndFeel::ButtonText PresetButtonLookAndFeel::layOutButtonText (juce::TextButton& button)
{
    auto font = getTextButtonFont (button, button.getHeight());
    // The side margin is 0.6 of the font height, capped at half the button height. A 30-pixel
    // button has font 21, and 12.6 rounds to 13, under the cap of 15.
    const int indent = std::min (button.getHeight() / 2, juce::roundToInt (0.6f * font.getHeight()));
    const auto area = button.getLocalBounds().reduced (indent, 0);
    auto text = button.getButtonText();
    const auto width = static_cast<float> (area.getWidth());
    const float natural = font.getStringWidthFloat (text);
    // Text that fits, or that measures zero wide, such as empty text, is returned unchanged.
    if (natural <= width || natural <= 0.0f)
        return { text, font, area };

    // Text smaller than the captions under the knobs would no longer read.
    const float smallest = std::min (font.getHeight(), std::max (standardFont().getHeight(), 0.5f * static_cast<float> (button.getHeight())));
    // The font shrinks in proportion to the overflow, but not below smallest: height 21 with text
    // 200 wide in 160 gives 16.8.
    font.setHeight (std::max (smallest, font.getHeight() * width / natural));
    // Width need not scale exactly with height, so the text is measured again.
    if (font.getStringWidthFloat (text) > width)
    {
        font.setHeight (smallest);
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        // Drops one character at a time, trimming trailing spaces before each measure so no gap
        // comes before the ellipsis. If nothing fits, only the ellipsis remains.
        while (text.isNotEmpty() && font.getStringWidthFloat (text.trimEnd() + ellipsis) > width)
            text = text.dropLastCharacters (1);
        text = text.trimEnd() + ellipsis;
    }
    return { text, font, area };
}

void PresetButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto laidOut = layOutButtonText (button);
    g.setFont (laidOut.font);
    // The colour follows the toggle state, and disabled buttons draw at half alpha.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // No ellipsis is added here, since layOutButtonText has already shortened the text.
    g.drawText (laidOut.text, laidOut.area, juce::Justification::centred, false);
}

juce::Font PresetButtonLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label of several lines says so in its "lines" property.
    const int lines = std::max (1, static_cast<int> (label.getProperties().getWithDefault (linesProperty, 1)));
    return lightFont (0.8f * static_cast<float> (label.getHeight()) / static_cast<float> (lines));
}

void PresetButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    // The toggle state picks the fill; unlike a text button, pressing does not change it.
    auto fill = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                           : juce::TextButton::buttonColourId);
    if (shouldDrawButtonAsHighlighted)
        fill = brighten (fill, highlightBrightening);

    // Insets 2 pixels at the sides and 1 at top and bottom, clamped at zero for tiny buttons.
    const int w2 = std::max (0, button.getWidth() - 4);
    const int h2 = std::max (0, button.getHeight() - 2);
    const juce::Rectangle<int> area (2, 1, w2, h2);
    // Half the inner height as the corner makes fully round ends.
    const auto corner = static_cast<float> (h2 / 2);
    g.setColour (fill);
    g.fillRoundedRectangle (area.toFloat(), corner);

    const auto outline = button.findColour (juce::TextButton::textColourOffId);
    // An outline is drawn only when the colour found differs from Colour(), transparent black.
    if (outline != juce::Colour())
    {
        g.setColour (outline);
        // The outline thickness scales with the button: 4 % of the inner height.
        g.drawRoundedRectangle (area.toFloat(), corner, 0.04f * static_cast<float> (h2));
    }

    auto font = standardFont();
    // Standard caption size capped at 80 % of the inner height; the text may wrap onto two lines.
    font.setHeight (std::min (font.getHeight(), 0.8f * static_cast<float> (h2)));
    g.setFont (font);
    g.setColour (juce::Colour (0xffffffff));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 2);
}
