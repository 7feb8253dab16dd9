#pragma once

#include "ui/header/AboutOverlay.h"
#include "ui/header/PluginHeaderDelegate.h"
#include "ui/header/PresetBrowser.h"
#include "ui/header/PresetBrowserDelegate.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

#include <functional>
#include <memory>
#include <vector>

class PresetManager;

// The bar across the top of the editor: product icon, title and version,
// preset navigator, dice, undo, redo and the maker's logo. It owns the preset
// browser and the About overlay and toggles them, and passes every preset
// operation, its own or the browser's, to its delegate. Message thread only.
class PluginHeader : public juce::Component,
                     public PresetBrowserDelegate
{
public:
    // Either drawing may be null: without an app icon drawing the raster logo is shown instead.
    PluginHeader (const juce::XmlElement* appIconDescription, juce::Image logoImage, juce::Image aboutImage,
                  const juce::XmlElement* makerLogoDescription, const juce::StringArray& tagNames, bool packInfo,
                  const juce::String& productCode);
    ~PluginHeader() override;

    void resized() override;

    // The filtered list the browser shows; the header keeps a copy.
    void setPresets (std::vector<Preset*> list);
    // Highlights the preset in the browser and shows the last loaded preset's name.
    void setCurrentPreset (Preset* preset);
    // Shows the name, with a leading "*" while the current preset is modified.
    void updatePresetName (const juce::String& name);

    const juce::String& getPresetName() const { return presetName; }
    const std::vector<Preset*>& getPresets() const { return presets; }
    PresetBrowser& getBrowser() { return *browser; }
    AboutOverlay& getAboutOverlay() { return *aboutOverlay; }

    // PresetBrowserDelegate
    void categorySelected (PresetCategory* category) override;
    void presetSelected (Preset* preset) override;
    void saveRequested() override;
    void saveAsRequested (const juce::String& name, const juce::StringArray& tags) override;
    void deleteRequested() override;
    void tagFilterChanged (const juce::StringArray& tags) override;
    void searchTextChanged (const juce::String& text) override;
    void favouriteRequested (Preset* preset, bool on) override;

    // Opens a web page in the system's browser; replaceable so that tests open none.
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    const juce::String productCode;

    // Set by the editor after construction; neither is owned.
    PresetManager* presetManager = nullptr;
    PluginHeaderDelegate* delegate = nullptr;

    juce::Image logoImage;
    std::unique_ptr<juce::Drawable> appIcon;
    std::unique_ptr<juce::Drawable> makerLogo;

    juce::ImageButton logoButton;
    juce::DrawableButton appButton { "APP", juce::DrawableButton::ImageStretched };
    juce::DrawableButton makerButton { JucePlugin_Manufacturer, juce::DrawableButton::ImageStretched };
    juce::TextButton titleButton;
    juce::ImageButton diceButton;
    juce::ImageButton undoButton;
    juce::ImageButton redoButton;
    juce::Component presetArea;
    juce::TextButton presetNameButton;
    PresetButtonLookAndFeel lookAndFeel;
    juce::ArrowButton previousButton { "previous", 0.5f, juce::Colours::white };
    juce::ArrowButton nextButton { "next", 0.0f, juce::Colours::white };

private:
    // Whether the preset is the one whose values were last applied (a
    // preset asked for may have failed to load).
    bool isLoaded (const Preset* preset) const;
    void showPrevious();
    void showNext();
    // Position of the manager's current preset in the browser's list, -1 when absent.
    int currentRow() const;
    void togglePresetBrowser();
    void toggleAboutOverlay();

    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::vector<Preset*> presets;
    juce::String presetName { "DEFAULT" };
    // The side the icon buttons' images were drawn at.
    int iconSide = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeader)
};
