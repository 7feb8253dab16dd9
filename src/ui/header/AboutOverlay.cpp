/*
 * Builds the About panel inside the Overlay's contentBounds. The upper box holds an icon above the
 * product name and version, and a web link sits at the bottom. The SVG drawing is preferred for
 * the icon and the image is the fallback. A click on the link reaches WebLink::clicked, which
 * calls onOpen instead of the HyperlinkButton's own opening; onOpen then passes the URL to the
 * replaceable openWebPage. Every size in resized scales from the overlay's height.
 */
#include "ui/header/AboutOverlay.h"

#include "ui/framework/FocusOutline.h"
#include "ui/header/MakerWebsite.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <algorithm>
#include <cmath>

AboutOverlay::AboutOverlay (const juce::XmlElement* iconDescription, juce::Image aboutImage)
{
    setName ("AboutOverlay");
    setTitle (juce::String ("About ") + JucePlugin_Name);
    opacity = 0.85f;
    // The icon is a picture here, not a control.
    iconButton.setWantsKeyboardFocus (false);
    iconButton.setAccessible (false);

    // createFromSVG can return null, so the image fallback also covers a description that does not
    // parse; with neither one the upper box shows only the two labels.
    if (iconDescription != nullptr)
        icon = juce::Drawable::createFromSVG (*iconDescription);
    if (icon != nullptr)
    {
        iconButton.setImages (icon.get());
        upperBox.addAndMakeVisible (iconButton);
    }
    else if (aboutImage.isValid())
    {
        iconImage.setImage (aboutImage, juce::RectanglePlacement::centred);
        upperBox.addAndMakeVisible (iconImage);
    }

    productLabel.setText (JucePlugin_Name, juce::dontSendNotification);
    productLabel.setColour (juce::Label::textColourId, OverlayColours::white);
    productLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setText (juce::String ("version ") + JucePlugin_VersionString, juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, OverlayColours::accent);
    versionLabel.setJustificationType (juce::Justification::centred);
    upperBox.addAndMakeVisible (productLabel);
    upperBox.addAndMakeVisible (versionLabel);
    addAndMakeVisible (upperBox);

    const auto site = makerWebsite();
    // The URL gets an https prefix, while the button shows the bare domain.
    webLink.setURL (juce::URL ("https://" + site.getDomain()));
    webLink.setButtonText (site.getDomain());
    webLink.setTitle (juce::String (JucePlugin_Manufacturer) + " web site");
    webLink.setColour (juce::HyperlinkButton::textColourId, OverlayColours::accent);
    // The check is needed because openWebPage can be replaced with an empty function.
    webLink.onOpen = [this]
    {
        if (openWebPage)
            openWebPage (webLink.getURL());
    };
    addAndMakeVisible (webLink);
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::resized()
{
    // Must come first: it sets contentBounds, which everything below reads.
    Overlay::resized();
    const int cx = contentBounds.getX(), cy = contentBounds.getY();
    const int cw = contentBounds.getWidth(), ch = contentBounds.getHeight();
    // u scales with height: a height of 500 gives u = 90, a 90-pixel icon side, and v = 45, which
    // centres the icon.
    const float u = 0.18f * static_cast<float> (getHeight());
    const float v = 0.5f * u;

    // The link as wide as its text and inside the panel, so that its focus
    // ring shows whole, round the text alone.
    const auto linkFont = lightFont (0.4f * u);
    const int ring = FocusOutline::reach (uiMetrics().currentHeight);
    const int linkHeight = ch / 9;
    // The text width plus one link height gives half a height of padding on each side, capped so
    // the focus ring fits inside the panel. For example, text 120.4 wide and ch = 360 give ceil
    // 121 + 40 = 161.
    const int linkWidth = std::min (cw - 2 * ring, static_cast<int> (std::ceil (linkFont.getStringWidthFloat (webLink.getButtonText()))) + linkHeight);
    // Raised by two ring widths so the ring below the link stays inside the content area.
    webLink.setBounds (cx + (cw - linkWidth) / 2, cy + ch - linkHeight - 2 * ring, linkWidth, linkHeight);
    upperBox.setBounds (cx, cy, cw, ch / 2);
    // The half width is an integer division before the float conversion; with an upper box 400
    // wide and v = 45, iconX is 155.
    const int iconX = static_cast<int> (static_cast<float> (upperBox.getWidth() / 2) - v);
    const int side = static_cast<int> (u);
    iconButton.setBounds (iconX, 0, side, side);
    iconImage.setBounds (iconX, 0, side, side);
    // Each line as tall as its text, the version right under the title: at
    // every size they keep apart.
    const auto productFont = boldFont (0.55f * u), versionFont = lightFont (0.4f * u);
    auto lineHeight = [] (const juce::Label& label, const juce::Font& font)
    { return static_cast<int> (std::ceil (font.getHeight())) + label.getBorderSize().getTopAndBottom(); };
    // Bounds are relative to upperBox; the name starts right under the icon, at y = side.
    productLabel.setBounds (0, side, cw, lineHeight (productLabel, productFont));
    versionLabel.setBounds (0, productLabel.getBottom(), cw, lineHeight (versionLabel, versionFont));

    // Fonts are set to the same ones that sized the lines.
    productLabel.setFont (productFont);
    versionLabel.setFont (versionFont);
    webLink.setFont (linkFont, false, juce::Justification::centred);
}
