#pragma once

#include "presets/PresetEntries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The panel beside the browser's lists that describes the current preset's
// pack: picture, name, preset count, description and a button to its web page.
class PresetPackInfoView : public juce::Component
{
public:
    PresetPackInfoView();

    void setPack (const PresetCategory* pack);

    void paint (juce::Graphics&) override;
    void resized() override;

    // Opens the pack's page; replaceable so that tests open no browser.
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    juce::ImageComponent image;
    juce::Label name;
    juce::Label count;
    juce::Label description;
    juce::ImageButton webButton;

private:
    juce::URL webPage;
};
