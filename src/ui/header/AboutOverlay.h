#pragma once

#include "ui/framework/Overlay.h"

#include <functional>
#include <memory>

// The product's icon, name and version and a link to the maker's web site,
// over the editor body.
class AboutOverlay : public Overlay
{
public:
    // Shows the icon drawing when there is one, the image otherwise (either may be absent).
    AboutOverlay (const juce::XmlElement* iconDescription, juce::Image aboutImage);
    ~AboutOverlay() override;

    void resized() override;

    // Opens the link's page; replaceable so that tests open no browser.
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    class WebLink : public juce::HyperlinkButton
    {
    public:
        using juce::HyperlinkButton::HyperlinkButton;
        std::function<void()> onOpen;

    protected:
        void clicked() override
        {
            if (onOpen)
                onOpen();
        }
    };

    juce::Component upperBox;
    std::unique_ptr<juce::Drawable> icon;
    juce::DrawableButton iconButton { "APP", juce::DrawableButton::ImageStretched };
    juce::ImageComponent iconImage;
    juce::Label productLabel;
    juce::Label versionLabel;
    WebLink webLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
