/*
 * Builds the header's buttons, places them, and turns clicks and preset browser events into calls
 * on the delegate. The constructor creates the browser and About overlay, makes this object the
 * browser's delegate, and sets images, tooltips, spoken names and Tab order. resized places
 * everything from the shared UI metrics and redraws the icon images whenever the button side
 * changes. Preset state comes in through setPresets and setCurrentPreset, which update both the
 * browser and the name button. Either presetManager or delegate may be null, and each handler
 * checks them before use.
 */
#include "ui/header/PluginHeader.h"

#include "presets/PresetManager.h"
#include "ui/framework/FocusOutline.h"
#include "ui/header/IconPath.h"
#include "ui/header/MakerWebsite.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <algorithm>
#include <cmath>

namespace
{
void setImage (juce::ImageButton& button, const juce::Image& image)
{
    const juce::Colour none (0x00000000);
    // The same image serves the normal, over and down states at opacity 1.0, 0.9 and 0.6. The
    // flags keep the button's size, rescale the image with the button, and keep its proportions.
    button.setImages (false, true, true, image, 1.0f, none, image, 0.9f, none, image, 0.6f, none);
}

std::unique_ptr<juce::Drawable> drawableFrom (const juce::XmlElement* description)
{
    // A null description gives a null drawable; the constructor then falls back from the app icon
    // to the raster logo.
    return description != nullptr ? juce::Drawable::createFromSVG (*description) : nullptr;
}
} // namespace

PluginHeader::PluginHeader (const juce::XmlElement* appIconDescription, juce::Image logo, juce::Image aboutImage,
                            const juce::XmlElement* makerLogoDescription, const juce::StringArray& tagNames,
                            bool packInfo, const juce::String& code)
    : productCode (code),
      logoImage (std::move (logo)),
      appIcon (drawableFrom (appIconDescription)),
      makerLogo (drawableFrom (makerLogoDescription)),
      browser (std::make_unique<PresetBrowser> (tagNames, packInfo)),
      aboutOverlay (std::make_unique<AboutOverlay> (appIconDescription, std::move (aboutImage)))
{
    // The browser's events come back through the PresetBrowserDelegate overrides below.
    browser->delegate = this;
    // Both panels start hidden; the two toggles below open them.
    browser->setVisible (false);
    aboutOverlay->setVisible (false);
    // Where the keys go on when a panel closes after what opened it went away.
    browser->focusAfterClosing = &presetNameButton;
    aboutOverlay->focusAfterClosing = &titleButton;
    // The overlay goes through the header's openWebPage at click time, so replacing openWebPage
    // later also covers the overlay's links. An emptied function opens nothing.
    aboutOverlay->openWebPage = [this] (const juce::URL& url)
    {
        if (openWebPage)
            openWebPage (url);
    };

    setImage (logoButton, logoImage);
    appButton.setImages (appIcon.get());
    makerButton.setImages (makerLogo.get());

    titleButton.setButtonText (juce::String (JucePlugin_Name) + "  v" + JucePlugin_VersionString);
    // The title has a transparent background, so it shows only the header's own painting until it
    // is toggled on.
    titleButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    titleButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0x00000000));
    titleButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1d1d1d));
    titleButton.setLookAndFeel (&lookAndFeel);

    presetNameButton.setButtonText (presetName);
    presetNameButton.setTitle ("Preset " + presetName);
    presetNameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d1d1d));
    presetNameButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff808080));
    presetNameButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1d1d1d));
    presetNameButton.setLookAndFeel (&lookAndFeel);

    // These first images are drawn at the default side of 100; resized redraws them at the size
    // the buttons really get.
    setImage (diceButton, renderIcon (DicePath(), 1.0f));
    setImage (undoButton, renderIcon (UndoPath(), 1.5f));
    setImage (redoButton, renderIcon (UndoPath(), 1.5f, true));
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
    // Every button says what it does when the pointer rests on it.
    titleButton.setTooltip ("About " + juce::String (JucePlugin_Name));
    makerButton.setTooltip (juce::String (JucePlugin_Manufacturer) + " web site");
    logoButton.setTooltip (titleButton.getTooltip());
    appButton.setTooltip (titleButton.getTooltip());
    diceButton.setTooltip ("Random sound");
    undoButton.setTooltip ("Undo");
    redoButton.setTooltip ("Redo");
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");

    // Spoken names, and the Tab order as the header reads from left to right.
    titleButton.setTitle (juce::String ("About ") + JucePlugin_Name);
    previousButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    presetNameButton.setDescription ("Opens the preset browser");
    diceButton.setTitle ("Random sound");
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    makerButton.setTitle (juce::String (JucePlugin_Manufacturer) + " web site");
    // Explicit focus order is compared among a parent's children, so the header's own children are
    // numbered 1 to 6 and presetArea's children restart at 1.
    int order = 0;
    for (auto* c : std::initializer_list<juce::Component*> { &titleButton, &presetArea, &diceButton, &undoButton,
                                                             &redoButton, &makerButton })
        c->setExplicitFocusOrder (++order);
    order = 0;
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &presetNameButton, &nextButton })
        c->setExplicitFocusOrder (++order);
    // The icon opens the same panel as the title beside it: one focus stop is enough.
    for (auto* c : std::initializer_list<juce::Component*> { &logoButton, &appButton })
    {
        c->setWantsKeyboardFocus (false);
        c->setAccessible (false);
    }

    // Only one of the two icon buttons is ever shown: the app button when its SVG drawing exists,
    // otherwise the logo button.
    addAndMakeVisible (appIcon != nullptr ? static_cast<juce::Component&> (appButton) : logoButton);
    for (auto* c : std::initializer_list<juce::Component*> { &makerButton, &titleButton, &diceButton, &undoButton,
                                                             &redoButton, &presetArea })
        addAndMakeVisible (c);
    // These three are presetArea's children, so resized gives their bounds relative to presetArea.
    presetArea.addAndMakeVisible (previousButton);
    presetArea.addAndMakeVisible (presetNameButton);
    presetArea.addAndMakeVisible (nextButton);

    previousButton.onClick = [this] { showPrevious(); };
    nextButton.onClick = [this] { showNext(); };
    presetNameButton.onClick = [this] { togglePresetBrowser(); };
    logoButton.onClick = [this] { toggleAboutOverlay(); };
    appButton.onClick = [this] { toggleAboutOverlay(); };
    titleButton.onClick = [this] { toggleAboutOverlay(); };
    makerButton.onClick = [this]
    {
        if (openWebPage)
            openWebPage (makerWebsite());
    };
    diceButton.onClick = [this]
    {
        // Dice, undo and redo do nothing until a delegate is set.
        if (delegate != nullptr)
            delegate->randomise();
    };
    undoButton.onClick = [this]
    {
        if (delegate != nullptr)
            delegate->undo();
    };
    redoButton.onClick = [this]
    {
        if (delegate != nullptr)
            delegate->redo();
    };
}

PluginHeader::~PluginHeader()
{
    // lookAndFeel is declared after these buttons, so it is destroyed before them; they must stop
    // using it first.
    titleButton.setLookAndFeel (nullptr);
    presetNameButton.setLookAndFeel (nullptr);
    // The overlay and browser go first, while the buttons their focusAfterClosing pointers name
    // are still alive.
    aboutOverlay.reset();
    browser.reset();
}

void PluginHeader::resized()
{
    const auto& metrics = uiMetrics();
    // t is the stroke unit in pixels, never below 1. For t = 1.5, v = 1 and twoT = 3, and a 40 px
    // high header gives side = 28.
    const float t = std::max (1.0f, metrics.scale() * metrics.contentFraction * metrics.thickUnit);
    const int v = static_cast<int> (t);
    const int twoT = static_cast<int> (2.0f * t);

    const int y0 = twoT;
    const int side = std::max (0, getHeight() - 2 * twoT);
    const int usable = std::max (0, getWidth() - 2 * v);
    // The preset area is a quarter of the usable width, centred. For width 800, usable = 798, q =
    // 199 and areaX = 1 + 599 / 2 = 300.
    const int q = usable / 4;

    const int iconX = static_cast<int> (2.0f * t + static_cast<float> (v));
    logoButton.setBounds (iconX, y0, side, side);
    appButton.setBounds (iconX, y0, side, side);
    // The maker logo's right edge lands at usable - v (797 in the example).
    makerButton.setBounds (usable - side - v, y0, side, side);

    const int areaX = v + (usable - q) / 2;
    presetArea.setBounds (areaX, y0, q, side);
    const int a = static_cast<int> (0.6f * static_cast<float> (side));
    const int arrowY = y0 + (side - a) / 2;
    previousButton.setBounds (0, arrowY, a, a);
    nextButton.setBounds (q - a, arrowY, a, a);
    const int nameX = previousButton.getRight() + 2;
    // The name fills the space between the arrows, with a 2 px gap on the left and 4 px on the
    // right.
    presetNameButton.setBounds (nameX, 0, nextButton.getX() - 4 - nameX, side);

    // The title only as wide as its text (which stays centred where it was),
    // so that its focus ring hugs the text and keeps clear of the arrow.
    const int titleX = static_cast<int> (2.0f * t + static_cast<float> (v + side + 4));
    // In the example, titleX = 3 + 1 + 28 + 4 = 36 and titleSpace = 300 - 36 - 4 = 260.
    const int titleSpace = std::max (0, areaX - titleX - 4);
    const auto titleFont = lookAndFeel.getTextButtonFont (titleButton, side);
    // The indent is the padding on each side of the text, about 0.6 of the font height plus 2 px.
    const int indent = juce::roundToInt (0.6f * titleFont.getHeight()) + 2;
    const int titleWidth = std::min (titleSpace - 2 * FocusOutline::reach (uiMetrics().currentHeight),
                                     static_cast<int> (std::ceil (titleFont.getStringWidthFloat (titleButton.getButtonText()))) + 2 * indent);
    // The clamp to zero stops a negative width when there is no room for the title.
    titleButton.setBounds (titleX + (titleSpace - titleWidth) / 2, y0, std::max (0, titleWidth), side);

    // The dice sits one arrow width to the right of the preset area, and undo one more arrow width
    // further on. Redo touches undo.
    diceButton.setBounds (areaX + q + a, y0, side, side);
    undoButton.setBounds (diceButton.getRight() + a, y0, side, side);
    redoButton.setBounds (undoButton.getRight(), y0, side, side);

    // Drawn at the size shown, not scaled down from a large image: at every
    // size an enabled icon is white lines (a disabled one is dimmed) and
    // never thin grey ones.
    if (side > 0 && side != iconSide)
    {
        // Remembering the side means images are redrawn only when it changes. A zero side keeps
        // the old images.
        iconSide = side;
        // The minimum stops small icons from becoming hairlines: at side 24 the dice's 0.8 px
        // stroke becomes 1.5 px.
        const float thinnest = 1.5f;
        setImage (diceButton, renderIcon (DicePath(), 1.0f, false, side, thinnest));
        const auto undo = renderIcon (UndoPath(), 1.5f, false, side, thinnest);
        // Redo is undo's own image turned round, pixel for pixel.
        juce::Image redo (juce::Image::ARGB, side, side, true);
        {
            // The Graphics lives in its own block, so its drawing is finished before the image is
            // handed to the button.
            juce::Graphics g (redo);
            g.drawImageTransformed (undo, juce::AffineTransform::scale (-1.0f, 1.0f).translated (static_cast<float> (side), 0.0f));
        }
        setImage (undoButton, undo);
        setImage (redoButton, redo);
    }
}

void PluginHeader::setPresets (std::vector<Preset*> list)
{
    // The browser gets the list before it is moved into the header's copy.
    browser->setPresets (list);
    presets = std::move (list);
}

void PluginHeader::setCurrentPreset (Preset* preset)
{
    // The second argument tells the browser whether the highlighted preset is also the one whose
    // values were applied.
    browser->setCurrentPreset (preset, isLoaded (preset));
    if (presetManager != nullptr)
    {
        // A project's preset that this machine lacks: saving it means
        // choosing a name, offered as the project's.
        if (const auto missing = presetManager->missingPresetName(); preset == nullptr && missing.isNotEmpty())
            browser->offerSaveUnderNewName (missing);
        // A non-empty displayed name replaces the shown one; otherwise the previous name stays,
        // "DEFAULT" at first.
        if (const auto shown = presetManager->displayedPresetName(); shown.isNotEmpty())
            presetName = shown;
    }
    updatePresetName (presetName);
}

void PluginHeader::updatePresetName (const juce::String& name)
{
    presetName = name;
    // A project's preset that is not on this machine: what plays is no
    // preset here, so it carries the modified mark.
    const bool missing = presetManager != nullptr && presetManager->getLastLoadedPreset() == nullptr
                         && name.isNotEmpty() && presetManager->missingPresetName() == name;
    const bool modified = missing || (presetManager != nullptr && presetManager->modified.load());
    presetNameButton.setButtonText (modified ? "*" + name : name);
    // When both apply, the missing suffix wins over ", modified".
    presetNameButton.setTitle ("Preset " + name + (missing ? ", not found on this computer" : modified ? ", modified" : ""));
    // The whole name too, which a long one may not show.
    presetNameButton.setTooltip (missing ? "Not found on this computer: SAVE AS keeps this sound as a preset"
                                         : "Browse presets: " + name);
}

bool PluginHeader::isLoaded (const Preset* preset) const
{
    // With no manager, every preset counts as loaded. A null preset counts as loaded when nothing
    // was loaded.
    return presetManager == nullptr || preset == presetManager->getLastLoadedPreset();
}

int PluginHeader::currentRow() const
{
    if (presetManager == nullptr)
        return -1;
    const auto& list = browser->getPresets();
    const auto found = std::find (list.begin(), list.end(), presetManager->getCurrentPreset());
    // -1 is returned both without a manager and when the current preset is filtered out of the
    // list.
    return found != list.end() ? static_cast<int> (found - list.begin()) : -1;
}

void PluginHeader::showPrevious()
{
    const int rows = browser->getNumPresetRows();
    const int i = currentRow() - 1;
    // This wraps to the last row. With 5 rows, row 0 goes to row 4, and an absent current preset
    // (-1, so i = -2) also goes to row 4. With no rows it passes -1.
    browser->selectPresetRow (i >= 0 && i < rows ? i : rows - 1);
}

void PluginHeader::showNext()
{
    const int rows = browser->getNumPresetRows();
    const int i = currentRow() + 1;
    // This wraps to the first row: with 5 rows, row 4 goes to row 0, and an absent current preset
    // (-1) goes to row 0.
    browser->selectPresetRow (i < rows ? i : 0);
}

void PluginHeader::togglePresetBrowser()
{
    // The other panel is hidden first, so at most one of the two is open.
    aboutOverlay->setVisible (false);
    browser->setVisible (! browser->isVisible());
    // Favourites are reloaded only when the browser opens, not when it closes.
    if (browser->isVisible() && delegate != nullptr)
        delegate->reloadFavourites();
}

void PluginHeader::toggleAboutOverlay()
{
    browser->setVisible (false);
    aboutOverlay->setVisible (! aboutOverlay->isVisible());
}

void PluginHeader::categorySelected (PresetCategory* category)
{
    if (delegate == nullptr)
        return;
    delegate->selectCategory (category);
    if (presetManager == nullptr)
        return;
    // After the category changes, the current preset is highlighted again. It is matched by name,
    // not by pointer, in the header's copy of the list. If no preset of that name is in the list,
    // the highlight stays as it was.
    if (auto* current = presetManager->getCurrentPreset())
    {
        const auto kept = std::find_if (presets.begin(), presets.end(),
                                        [current] (const Preset* p) { return p != nullptr && p->name == current->name; });
        if (kept != presets.end())
            browser->setCurrentPreset (*kept, isLoaded (*kept));
    }
}

void PluginHeader::presetSelected (Preset* preset)
{
    if (delegate != nullptr)
        delegate->loadPreset (preset);
}

void PluginHeader::saveRequested()
{
    if (delegate == nullptr)
        return;
    // If a preset was loaded, it is overwritten in place. Otherwise this becomes a save-as under
    // the shown name with the manager's selected tags, or no tags without a manager.
    if (auto* last = presetManager != nullptr ? presetManager->getLastLoadedPreset() : nullptr)
        delegate->savePreset (last);
    else
        delegate->savePresetAs (presetName, presetManager != nullptr ? presetManager->selectedTags : juce::StringArray());
}

void PluginHeader::saveAsRequested (const juce::String& name, const juce::StringArray& tags)
{
    if (delegate == nullptr)
        return;
    // The name is stored before the call, so a setCurrentPreset during the call that finds no
    // displayed name shows the new one.
    presetName = name;
    delegate->savePresetAs (name, tags);
}

void PluginHeader::deleteRequested()
{
    if (delegate == nullptr || presetManager == nullptr)
        return;
    // Only the last loaded preset is deleted, even if the browser highlights another.
    if (auto* last = presetManager->getLastLoadedPreset())
        delegate->deletePreset (last);
}

void PluginHeader::tagFilterChanged (const juce::StringArray& tags)
{
    // The filter, search and favourite events below pass straight through, and are dropped without
    // a delegate.
    if (delegate != nullptr)
        delegate->setTagFilter (tags);
}

void PluginHeader::searchTextChanged (const juce::String& text)
{
    if (delegate != nullptr)
        delegate->setSearchText (text);
}

void PluginHeader::favouriteRequested (Preset* preset, bool on)
{
    if (delegate != nullptr)
        delegate->setFavourite (preset, on);
}
