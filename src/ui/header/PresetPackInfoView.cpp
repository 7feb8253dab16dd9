/*
 * Fills the panel that describes a preset pack. setPack copies the pack's display name, preset
 * count, description, web page and image into child components, or blanks them for a null pack.
 * resized() sizes everything from the panel's own width and height. The web button calls
 * `openWebPage` with the stored URL.
 */
#include "ui/header/PresetPackInfoView.h"

#include "ui/framework/Overlay.h"
#include "ui/header/IconPath.h"
#include "ui/lookandfeel/DrawingFunctions.h"

namespace
{
// A 40 by 40 picture with a rounded background and the web icon stroked over it, drawn once for
// all three button states.
juce::Image webButtonImage()
{
    juce::Image picture (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (picture);
    g.setColour (OverlayColours::background.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.fillRoundedRectangle (0.0f, 0.0f, 40.0f, 40.0f, 8.0f);
    g.setColour (OverlayColours::accent);
    g.strokePath (WebUrlPath().createPath (40.0f, 40.0f), juce::PathStrokeType (40.0f / 14.0f));
    return picture;
}
} // namespace

PresetPackInfoView::PresetPackInfoView()
{
    setName ("PresetPackInfoView");
    name.setJustificationType (juce::Justification::centred);
    name.setMinimumHorizontalScale (0.1f);
    name.setColour (juce::Label::textColourId, OverlayColours::white);
    count.setJustificationType (juce::Justification::centred);
    count.setColour (juce::Label::textColourId, OverlayColours::accent);
    description.setJustificationType (juce::Justification::horizontallyJustified);
    description.setColour (juce::Label::textColourId, OverlayColours::white);

    const auto picture = webButtonImage();
    const juce::Colour none (0x00000000);
    // The same picture serves for the normal, hover and pressed states, at opacities 1, 0.7 and
    // 0.4, with no overlay colour.
    webButton.setImages (false, true, true, picture, 1.0f, none, picture, 0.7f, none, picture, 0.4f, none);
    webButton.onClick = [this]
    {
        // Nothing happens with an empty URL or an unset `openWebPage`.
        if (! webPage.isEmpty() && openWebPage)
            openWebPage (webPage);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &image, &name, &count, &description, &webButton })
        addAndMakeVisible (c);
}

void PresetPackInfoView::setPack (const PresetCategory* pack)
{
    name.setText (pack != nullptr ? pack->displayName : juce::String(), juce::dontSendNotification);
    // The count line stays blank for a null pack or a count of zero.
    const int presets = pack != nullptr ? pack->presetCount : 0;
    count.setText (presets > 0 ? juce::String (presets) + " presets" : juce::String(), juce::dontSendNotification);
    description.setText (pack != nullptr ? pack->description : juce::String(), juce::dontSendNotification);
    webPage = pack != nullptr ? pack->webPage : juce::URL();
    image.setImage (pack != nullptr ? pack->image : juce::Image());
}

void PresetPackInfoView::paint (juce::Graphics& g)
{
    g.setColour (OverlayColours::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), panelCorner (static_cast<float> (getHeight())));
}

void PresetPackInfoView::resized()
{
    const float width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // `d` is a 5% margin, `e` the inner width and `o` the picture square's side. A width of 300
    // gives d = 15, e = 270, o ≈ 91.8 and w ≈ 3.7.
    const float d = 0.05f * width, e = width - 2.0f * d, f = height - d - 1.0f;
    const float o = 0.34f * e, w = 0.04f * o;
    auto place = [] (juce::Component& c, float x, float y, float cw, float ch)
    { c.setBounds (juce::Rectangle<float> (x, y, cw, ch).toNearestInt()); };

    place (image, d + w, d + w, o - 2.0f * w, o - 2.0f * w);
    const float webSide = 0.22f * o - 1.2f * w;
    // The web button sits in the lower right corner of the picture square.
    place (webButton, d + o - 0.22f * o, d + o - 0.22f * o, webSide, webSide);
    place (name, d + o, d, e - o, o);
    place (count, d + o, d + o - 0.1f * height, e - o, 0.1f * height);
    place (description, d, d + o, e, f - o - 0.1f * f - 0.06f * f);

    name.setFont (lightFont (0.09f * height));
    count.setFont (lightFont (0.06f * height));
    description.setFont (lightFont (0.06f * height));
}
