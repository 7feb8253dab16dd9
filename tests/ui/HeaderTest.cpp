// The plug-in header: its icons, its layout inside a real chorus editor, what
// its buttons do when clicked through a real window (under Xvfb), how it
// forwards the preset browser's requests, and what it draws.
#include "chorus/ChorusProcessor.h"
#include "presets/PresetParser.h"
#include "ui/framework/Editor.h"
#include "ui/header/IconPath.h"
#include "ui/header/PluginHeader.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class HeaderFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        EditorHarness::SetUp();
        // The hook replaces the page opener for every test in this fixture, so a click only
        // appends the address to openedPages; toString (false) leaves out any GET parameters.
        header().openWebPage = [this] (const juce::URL& url) { openedPages.add (url.toString (false)); };
        // One tick so the header shows the processor's state before a test reads it; the name and
        // the undo buttons change only on a tick, as the tests below rely on.
        editor->tick();
    }

    PluginHeader& header() { return editor->getHeader(); }
    PresetManager& manager() { return processor->getPresetManager(); }
    juce::UndoManager& history() { return processor->getUndoManager(); }

    // The state records parameter changes for undo only when its tree is brought up to date.
    void flush() { processor->getParameters().copyState(); }

    // Maps each ranged parameter's ID to the harness's value for it, skipping parameters that are
    // not ranged. The cast picks juce::AudioProcessor::getParameters(), the flat list, because the
    // processor's own getParameters() returns the state object that flush() uses.
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* p : static_cast<juce::AudioProcessor&> (*processor).getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = value (ranged->getParameterID().toRawUTF8());
        return values;
    }

    // Bounds are kept relative to the parent, and presetArea's children are relative to
    // presetArea, so this maps them into editor coordinates. That lets them be compared across
    // components and used as areas of an editor snapshot.
    juce::Rectangle<int> inEditor (juce::Component& c)
    {
        return editor->getLocalArea (c.getParentComponent(), c.getBounds());
    }

    juce::StringArray openedPages;
};

// Horizontal extent of the pixels brighter than `threshold` in every channel.
int litWidth (const juce::Image& image, juce::Rectangle<int> area, int threshold)
{
    // Starting left past the right edge and right before the left edge makes an area with nothing
    // lit give a negative width, clamped to 0 below. For an area from x = 10 to 19 with lit pixels
    // only at 12 and 15, the result is 15 - 12 + 1 = 4; with none it is 9 - 20 + 1 = -10, so 0.
    int left = area.getRight(), right = area.getX() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // All three channels must pass, so a grey or coloured pixel with any channel at or
            // below the threshold is not counted as lit.
            if (std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > threshold)
                left = std::min (left, x), right = std::max (right, x);
        }
    return std::max (0, right - left + 1);
}

// The lit width of a text drawn in white at a text button's font for a button of that height.
int referenceTextWidth (const juce::String& text, int buttonHeight, int threshold = 0x80)
{
    // The image is cleared to black and made 600 pixels wide so that centred text is not clipped
    // and only the white glyphs pass the threshold.
    juce::Image image (juce::Image::RGB, 600, buttonHeight, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // The font height is 0.7 of the button height: for a 26-pixel button, 18.2.
    g.setFont (lightFont (0.7f * static_cast<float> (buttonHeight)));
    g.drawText (text, image.getBounds(), juce::Justification::centred);
    // Measured with the same function and threshold as the snapshot, so the two widths share the
    // same antialiasing and rounding and can be compared to within a couple of pixels.
    return litWidth (image, image.getBounds(), threshold);
}

// How many pixels of `a` differ in alpha from those of `b` turned left to right.
int differencesFromMirror (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (b.getWidth() - 1 - x, y).getAlpha()) > 8 ? 1 : 0;
    return n;
}

// Counts the pixels in the area for which test returns true. The test may also have side effects,
// as the brightest lambda below uses it to track a maximum and returns false.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Records the header's requests by name and argument.
struct RecordingDelegate : PluginHeaderDelegate
{
    // A null category is recorded as "-". Every other method that takes a preset reads its name,
    // so those need a non-null preset.
    void selectCategory (PresetCategory* c) override { calls.add ("selectCategory " + (c != nullptr ? c->name : "-")); }
    void loadPreset (Preset* p) override { calls.add ("loadPreset " + p->name); }
    void savePreset (Preset* p) override { calls.add ("savePreset " + p->name); }
    void savePresetAs (const juce::String& name, const juce::StringArray& tags) override
    {
        // The tags are joined with commas inside brackets; for example, "Mine" with the tag wide
        // gives "savePresetAs Mine [wide]".
        calls.add ("savePresetAs " + name + " [" + tags.joinIntoString (",") + "]");
    }
    void deletePreset (Preset* p) override { calls.add ("deletePreset " + p->name); }
    void setTagFilter (const juce::StringArray& tags) override { calls.add ("setTagFilter " + tags.joinIntoString (",")); }
    void setSearchText (const juce::String& text) override { calls.add ("setSearchText " + text); }
    void setFavourite (Preset* p, bool on) override { calls.add ("setFavourite " + p->name + (on ? " on" : " off")); }
    void randomise() override { calls.add ("randomise"); }
    void undo() override { calls.add ("undo"); }
    void redo() override { calls.add ("redo"); }
    void reloadFavourites() override { calls.add ("reloadFavourites"); }

    // One entry per call, in the order received, so tests can compare whole sequences.
    juce::StringArray calls;
};
} // namespace

TEST (HeaderIcons, DiceAndUndoImagesShowTheirShapes)
{
    // Points of the 100 × 100 images that the stroke covers (lit) or leaves clear.
    struct Probe
    {
        const char* what;
        juce::Image image;
        std::vector<juce::Point<int>> lit, clear;
    };
    const Probe probes[] = {
        { "dice", renderIcon (DicePath(), 1.0f),
          { { 50, 50 }, { 34, 34 }, { 66, 34 }, { 34, 66 }, { 66, 66 }, { 18, 50 }, { 81, 50 }, { 50, 18 }, { 50, 81 } },
          { { 50, 40 }, { 40, 50 }, { 34, 50 }, { 10, 10 }, { 50, 5 } } },
        { "undo", renderIcon (UndoPath(), 1.5f),
          { { 31, 30 }, { 50, 30 }, { 69, 50 }, { 50, 69 }, { 38, 70 } },
          { { 50, 50 }, { 31, 50 }, { 80, 80 }, { 10, 50 } } },
        { "redo", renderIcon (UndoPath(), 1.5f, true),
          { { 69, 30 }, { 50, 30 }, { 31, 50 }, { 50, 69 }, { 62, 70 } },
          { { 50, 50 }, { 69, 50 }, { 20, 80 }, { 90, 50 } } },
    };
    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        // The probe points assume a 100 × 100 image, so the size is checked first and a wrong size
        // ends the test.
        ASSERT_EQ (probe.image.getWidth(), 100);
        for (auto p : probe.lit)
        {
            const auto c = probe.image.getPixelAt (p.x, p.y);
            EXPECT_GT (c.getAlpha(), 0x80) << p.toString();
            EXPECT_EQ (c.getRed(), c.getBlue()) << "white " << p.toString();
        }
        for (auto p : probe.clear)
            EXPECT_EQ (probe.image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
    }

    // The redo image is the undo image turned left to right.
    EXPECT_EQ (differencesFromMirror (renderIcon (UndoPath(), 1.5f), renderIcon (UndoPath(), 1.5f, true)), 0);
}

TEST_F (HeaderFixture, SitsOnTopWithItsOverlaysHiddenBelow)
{
    auto& h = header();
    // Overlays are children of the editor, not of the header, so they can cover the area below it:
    // y = 32 with height 298 reaches the editor's 330-pixel height.
    EXPECT_EQ (h.getParentComponent(), editor);
    EXPECT_TRUE (h.isVisible());
    EXPECT_EQ (h.getBounds(), juce::Rectangle<int> (0, 0, 692, 32));
    juce::Component* overlays[] = { &h.getBrowser(), &h.getAboutOverlay() };
    for (auto* overlay : overlays)
    {
        EXPECT_EQ (overlay->getParentComponent(), editor) << overlay->getName();
        EXPECT_FALSE (overlay->isVisible()) << overlay->getName();
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 32, 692, 298)) << overlay->getName();
    }
    EXPECT_EQ (h.titleButton.getButtonText(), juce::String ("VELMOR Chorus  v") + JucePlugin_VersionString);
    EXPECT_EQ (h.makerButton.getName(), "VELMOR");
    EXPECT_EQ (h.appButton.getName(), "APP");
    EXPECT_EQ (h.appButton.getParentComponent(), &h);
    // With the product drawing in use, the app button is added and the raster logo button is not;
    // the test without an editor checks the opposite case.
    EXPECT_EQ (h.logoButton.getParentComponent(), nullptr);

    // Undo and redo show the same arrow facing opposite ways.
    const auto undo = h.undoButton.getNormalImage(), redo = h.redoButton.getNormalImage();
    // An undo image that matched its own mirror would make the zero difference with redo
    // meaningless, so its own asymmetry is checked first.
    EXPECT_GT (differencesFromMirror (undo, undo), undo.getWidth());
    EXPECT_EQ (differencesFromMirror (undo, redo), 0);

    // At the design size (t = 1.82, so v = 1 and y0 = 3; side 26, q 172, a 15;
    // the title as wide as its text, centred between the icon and the arrow).
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        { &h.appButton, { 4, 3, 26, 26 } },    { &h.makerButton, { 663, 3, 26, 26 } },
        { &h.presetArea, { 260, 3, 172, 26 } }, { &h.previousButton, { 0, 8, 15, 15 } },
        { &h.nextButton, { 157, 8, 15, 15 } }, { &h.presetNameButton, { 17, 0, 136, 26 } },
        { &h.titleButton, { 82, 3, 125, 26 } }, { &h.diceButton, { 447, 3, 26, 26 } },
        { &h.undoButton, { 488, 3, 26, 26 } }, { &h.redoButton, { 514, 3, 26, 26 } },
    };
    // The preset area's children (previous, next and the name) are relative to the preset area.
    // Next sits at 157 = 172 - 15 so that it ends at the area's right edge, and the name ends at
    // 153, just before it.
    for (const auto& [component, bounds] : placed)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();
}

TEST_F (HeaderFixture, KeepsItsOrderAtEverySize)
{
    auto& h = header();
    // All four sizes keep roughly the design ratio of 692 : 330.
    for (auto [w, hh] : { std::pair { 553, 264 }, { 692, 330 }, { 900, 429 }, { 1038, 495 } })
    {
        editor->setSize (w, hh);
        SCOPED_TRACE (w);
        EXPECT_EQ (h.getWidth(), w);
        // The header height scales with the editor height: at 264 it is 32.08 × 264 / 330 ≈ 25.7
        // and at 330 it is 32, each within one pixel.
        EXPECT_NEAR (h.getHeight(), 32.08 * hh / 330.0, 1.0);
        juce::Component* leftToRight[] = { &h.appButton, &h.titleButton, &h.presetArea, &h.diceButton,
                                           &h.undoButton, &h.redoButton, &h.makerButton };
        // Holds the right edge of the previous control, so controls that overlap fail while
        // touching ones pass; undo ends at 514, where redo starts.
        int right = 0;
        for (auto* c : leftToRight)
        {
            const auto b = inEditor (*c);
            EXPECT_GE (b.getX(), right) << c->getName();
            EXPECT_GT (b.getWidth(), 0) << c->getName();
            EXPECT_GE (b.getY(), 0) << c->getName();
            EXPECT_LE (b.getBottom(), h.getHeight()) << c->getName();
            right = b.getRight();
        }
        EXPECT_LE (right, w);
        // Both overlays share one area that runs down to the editor's bottom edge at every size.
        EXPECT_EQ (h.getBrowser().getBounds(), h.getAboutOverlay().getBounds());
        EXPECT_EQ (h.getBrowser().getBottom(), hh);
    }
}

TEST_F (HeaderFixture, MarksAModifiedPresetUntilAnotherIsLoadedOrSaved)
{
    auto& h = header();
    auto name = [&] { return h.presetNameButton.getButtonText(); };
    EXPECT_EQ (name(), "RAINBOW");

    set ("DelayTime", 21.0f);
    EXPECT_EQ (name(), "RAINBOW"); // the timer brings the change
    editor->tick();
    EXPECT_EQ (name(), "*RAINBOW");
    // getPresetName gives the name without the mark, while the button shows it with a leading
    // asterisk.
    EXPECT_EQ (h.getPresetName(), "RAINBOW");

    // Starting from the first preset keeps the pointer non-null; the ASSERT then confirms FLANGUS
    // was found.
    auto* flangus = h.getPresets()[0];
    for (auto* p : h.getPresets())
        if (p->name == "FLANGUS")
            flangus = p;
    ASSERT_EQ (flangus->name, "FLANGUS");
    // Loading through the header updates the name at once, without a tick, and clears the mark.
    h.presetSelected (flangus);
    EXPECT_EQ (name(), "FLANGUS");
    editor->tick();
    EXPECT_EQ (name(), "FLANGUS");

    set ("Feedback", 0.5f);
    editor->tick();
    EXPECT_EQ (name(), "*FLANGUS");
    // Save As creates a user preset with the given name and tag and makes it the last loaded
    // preset, so the mark goes.
    h.saveAsRequested ("HEADER TEST", { "pad" });
    EXPECT_EQ (name(), "HEADER TEST");
    editor->tick();
    EXPECT_EQ (name(), "HEADER TEST");
    ASSERT_NE (manager().getLastLoadedPreset(), nullptr);
    EXPECT_EQ (manager().getLastLoadedPreset()->type, UserFile);

    // The browser's SAVE writes over the last loaded preset with its tags, keeping the sound.
    set ("Feedback", 0.25f);
    h.saveRequested();
    ASSERT_NE (manager().getLastLoadedPreset(), nullptr);
    EXPECT_EQ (manager().getLastLoadedPreset()->name, "HEADER TEST");
    EXPECT_EQ (manager().getLastLoadedPreset()->tags, juce::StringArray ("pad"));
    EXPECT_NEAR (value ("Feedback"), 0.25f, 1e-3f);

    // Deleting it leaves the list without it.
    h.deleteRequested();
    for (auto* p : h.getPresets())
        EXPECT_NE (p->name, "HEADER TEST");
}

// Fails while the preset manager keeps the last loaded user preset across the
// rescan that follows a save: selecting it by name then reloads nothing and the
// modified flag stays set.
TEST_F (HeaderFixture, SavingOverTheLoadedPresetClearsTheMarker)
{
    auto& h = header();
    // The saved preset becomes the one loaded, so a later change marks it and SAVE overwrites it.
    h.saveAsRequested ("HEADER OVERWRITE", {});
    set ("Feedback", 0.75f);
    editor->tick();
    ASSERT_EQ (h.presetNameButton.getButtonText(), "*HEADER OVERWRITE");
    h.saveRequested();
    editor->tick();
    EXPECT_EQ (h.presetNameButton.getButtonText(), "HEADER OVERWRITE");
    EXPECT_FALSE (manager().modified.load());
    // Removes the preset this test made.
    h.deleteRequested();
}

TEST_F (HeaderFixture, PreviousAndNextWalkTheListAndWrap)
{
    // Clicks go through a real window, so this step must succeed before anything is clicked.
    REQUIRE_WINDOW (showInWindow());
    auto& h = header();
    const auto list = h.getPresets();
    const int n = static_cast<int> (list.size());
    // The steps use rows 0, 1, 4, 5, n - 2 and n - 1, so the list needs more than five presets for
    // these to be real, distinct rows.
    ASSERT_GT (n, 5);

    struct Step
    {
        int from;
        bool next;
        int to;
    };
    // The first two steps wrap: previous from row 0 goes to the last row, and next from the last
    // row goes to row 0. The rest step by one.
    for (const auto& step : { Step { 0, false, n - 1 }, Step { n - 1, true, 0 }, Step { 0, true, 1 },
                              Step { n - 1, false, n - 2 }, Step { 5, false, 4 } })
    {
        SCOPED_TRACE (juce::String (step.from) + (step.next ? " next" : " previous"));
        editor->loadPreset (list[size_t (step.from)]);
        // The cast gives both branches of the conditional the type juce::Component&.
        click (step.next ? static_cast<juce::Component&> (h.nextButton) : h.previousButton);
        EXPECT_EQ (manager().getCurrentPreset(), list[size_t (step.to)]);
        EXPECT_EQ (h.presetNameButton.getButtonText(), list[size_t (step.to)]->name);
    }

    // From a preset the filter hides: previous takes the last row, next the first.
    Preset* rainbow = nullptr;
    for (auto* p : list)
        if (p->name == "RAINBOW")
            rainbow = p;
    ASSERT_NE (rainbow, nullptr);
    // After this search the header's list holds only the matching presets. The checks below
    // require at least three of them and no RAINBOW, so the current preset is not in the list.
    h.searchTextChanged ("xqv");
    const auto filtered = h.getPresets();
    ASSERT_GT (filtered.size(), 2u);
    ASSERT_EQ (std::count (filtered.begin(), filtered.end(), rainbow), 0);
    for (bool next : { false, true })
    {
        SCOPED_TRACE (next ? "next" : "previous");
        editor->loadPreset (rainbow);
        ASSERT_EQ (manager().getCurrentPreset(), rainbow);
        click (next ? static_cast<juce::Component&> (h.nextButton) : h.previousButton);
        EXPECT_EQ (manager().getCurrentPreset(), next ? filtered.front() : filtered.back());
    }
}

TEST_F (HeaderFixture, UndoAndRedoFollowTheHistory)
{
    REQUIRE_WINDOW (showInWindow());
    auto& h = header();
    // The pending changes are recorded first and the history cleared afterwards, so no earlier
    // step is left to undo.
    flush();
    history().clearUndoHistory();
    editor->tick();
    EXPECT_FALSE (h.undoButton.isEnabled());
    EXPECT_FALSE (h.redoButton.isEnabled());

    const float before = value ("DelayTime");
    // Starts a fresh transaction so that this change forms its own undo step.
    history().beginNewTransaction();
    set ("DelayTime", before + 5.0f);
    flush();
    EXPECT_FALSE (h.undoButton.isEnabled()); // until the next tick

    // Each row: the button to click, then the expected value and button states after the tick.
    struct Row
    {
        juce::Button* button;
        float delayTime;
        bool undoEnabled, redoEnabled;
    };
    // Row by row: the tick alone enables undo; redo is then disabled and changes nothing; undo
    // restores the old value; a second undo has nothing to take back; redo brings the change back.
    for (const auto& row : { Row { nullptr, before + 5.0f, true, false }, Row { &h.redoButton, before + 5.0f, true, false },
                             Row { &h.undoButton, before, false, true }, Row { &h.undoButton, before, false, true },
                             Row { &h.redoButton, before + 5.0f, true, false } })
    {
        if (row.button != nullptr)
            click (*row.button); // a disabled button ignores the click
        editor->tick();
        EXPECT_NEAR (value ("DelayTime"), row.delayTime, 1e-3f);
        EXPECT_EQ (h.undoButton.isEnabled(), row.undoEnabled);
        EXPECT_EQ (h.redoButton.isEnabled(), row.redoEnabled);
    }
}

TEST_F (HeaderFixture, DiceRandomisesAllButTheGainAsOneUndoableStep)
{
    REQUIRE_WINDOW (showInWindow());
    auto& h = header();
    // Set to 1 so that the dice setting it to 0 can be seen.
    set ("EqualDepths", 1.0f);
    flush();
    // Once flushed and cleared, the only step in the history is the dice.
    history().clearUndoHistory();
    const auto before = allValues();

    click (h.diceButton);
    flush();
    const auto after = allValues();
    EXPECT_EQ (after.at ("InputGain"), before.at ("InputGain"));
    EXPECT_EQ (after.at ("EqualDepths"), 0.0f);
    int changed = 0;
    for (const auto& [id, v] : after)
        changed += v != before.at (id) ? 1 : 0;
    // At least 8 changes are required, not all of them, so a value that comes out as it was does
    // not fail the test.
    EXPECT_GE (changed, 8);

    // The undo button is enabled only on a tick, so one is needed before it can take the click.
    editor->tick();
    ASSERT_TRUE (h.undoButton.isEnabled());
    click (h.undoButton);
    for (const auto& [id, v] : allValues())
        EXPECT_NEAR (v, before.at (id), 1e-3f) << id;
    // The whole dice roll was one step, so nothing is left to undo.
    EXPECT_FALSE (history().canUndo());
}

TEST_F (HeaderFixture, ButtonsToggleTheBrowserAndTheAboutOverlay)
{
    REQUIRE_WINDOW (showInWindow());
    auto& h = header();
    struct Row
    {
        juce::Component* button;
        bool browser, about;
    };
    // The title and app buttons toggle the about overlay, and the name button toggles the browser.
    // Opening either one hides the other, so at most one is visible after each click.
    for (const auto& row : { Row { &h.titleButton, false, true }, Row { &h.presetNameButton, true, false },
                             Row { &h.presetNameButton, false, false }, Row { &h.presetNameButton, true, false },
                             Row { &h.appButton, false, true }, Row { &h.appButton, false, false },
                             Row { &h.titleButton, false, true }, Row { &h.titleButton, false, false } })
    {
        click (*row.button);
        EXPECT_EQ (h.getBrowser().isVisible(), row.browser) << row.button->getName();
        EXPECT_EQ (h.getAboutOverlay().isVisible(), row.about) << row.button->getName();
    }
}

TEST_F (HeaderFixture, MakerButtonOpensTheMakersSite)
{
    REQUIRE_WINDOW (showInWindow());
    click (header().makerButton);
    // The hook installed in SetUp records the page, so one click leaves exactly one address.
    EXPECT_EQ (openedPages, juce::StringArray ("https://velmor.audio"));
}

TEST_F (HeaderFixture, RenderedHeaderShowsIconsTitleAndPresetName)
{
    auto& h = header();
    // Passing true includes the child components, and scale 1.0 keeps snapshot pixels in editor
    // coordinates, matching inEditor.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // The product icon is drawn in the accent colour, the maker's logo in the light accent.
    const int accent = countPixels (image, inEditor (h.appButton), [] (juce::Colour c)
                                    { return c.getBlue() > 0xa0 && c.getBlue() > c.getRed() + 100; });
    const int light = countPixels (image, inEditor (h.makerButton), [] (juce::Colour c)
                                   { return c.getRed() > 0xc0 && c.getGreen() > 0xb0 && c.getBlue() > 0xb0; });
    EXPECT_GT (accent, 40);
    EXPECT_GT (light, 40);

    // Title and version in white: as wide as the whole text, clearly wider than the title alone.
    const auto title = inEditor (h.titleButton);
    const int drawnTitle = litWidth (image, title, 0x80);
    EXPECT_NEAR (drawnTitle, referenceTextWidth (h.titleButton.getButtonText(), title.getHeight()), 2);
    // The version suffix must add more than 15 pixels beyond the bare title.
    EXPECT_GT (drawnTitle, referenceTextWidth ("VELMOR Chorus", title.getHeight()) + 15);

    // The preset name in white inside a grey outline.
    const auto nameArea = inEditor (h.presetNameButton);
    // A threshold of 0xa0 leaves out the grey outline (red at most 0x80), so only the white text
    // is measured.
    EXPECT_NEAR (litWidth (image, nameArea, 0xa0), referenceTextWidth ("RAINBOW", nameArea.getHeight(), 0xa0), 2);
    // The leftmost two columns of the name button, where the outline runs; grey means red between
    // 0x51 and 0x80 and equal to blue.
    const int grey = countPixels (image, nameArea.withWidth (2), [] (juce::Colour c)
                                  { return c.getRed() > 0x50 && c.getRed() <= 0x80 && c.getRed() == c.getBlue(); });
    // For a 26-pixel-high button the strip holds 52 pixels, and more than 13 of them must be grey.
    EXPECT_GT (grey, nameArea.getHeight() / 2);

    // The dice is drawn in full, the disabled undo button faintly.
    auto brightest = [&] (juce::Component& c)
    {
        int best = 0;
        // Tracks the largest green value in the area; the count is discarded.
        countPixels (image, inEditor (c), [&best] (juce::Colour p) { best = std::max (best, int (p.getGreen())); return false; });
        return best;
    };
    EXPECT_GT (brightest (h.diceButton), 0xb0);
    // The undo button must be drawn, above 0x30, yet dim, below 0x80.
    EXPECT_LT (brightest (h.undoButton), 0x80);
    EXPECT_GT (brightest (h.undoButton), 0x30);
}

TEST (HeaderWithoutEditor, ShowsTheRasterLogoWhenTheDesignHasNoDrawing)
{
    juce::Image logo (juce::Image::ARGB, 8, 8, true);
    logo.clear (logo.getBounds(), juce::Colours::red);
    PluginHeader header (nullptr, logo, {}, nullptr, {}, false, "test");
    // Given a raster logo and no product drawing, the header adds the logo button in place of the
    // app button.
    EXPECT_EQ (header.logoButton.getParentComponent(), &header);
    EXPECT_TRUE (header.logoButton.isVisible());
    EXPECT_EQ (header.appButton.getParentComponent(), nullptr);
    EXPECT_EQ (header.logoButton.getNormalImage(), logo);
    // With no preset set, the name button shows DEFAULT.
    EXPECT_EQ (header.presetNameButton.getButtonText(), "DEFAULT");
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    // The logo's click opens the about overlay, as the app button does.
    header.logoButton.onClick();
    EXPECT_TRUE (header.getAboutOverlay().isVisible());
}

TEST (HeaderWithoutEditor, ForwardsTheBrowsersRequests)
{
    // A manager that has loaded nothing: no last-loaded preset.
    PresetManager bare ("chprs", nullptr, 0, {}, new PresetParser(), "HeaderTest");
    // Both this manager and the header below start with the tags pad and wide, which is what the
    // first SAVE reports.
    bare.selectedTags = { "pad", "wide" };
    ASSERT_EQ (bare.getLastLoadedPreset(), nullptr);

    PluginHeader header (nullptr, {}, {}, nullptr, { "pad", "wide" }, false, "test");
    RecordingDelegate recorder;
    // The browser reports to the header, which passes requests on to its own delegate.
    EXPECT_EQ (header.getBrowser().delegate, &header);

    auto* category = bare.getCategories().front().get();
    const auto defaultPreset = Preset::makeDefault (category);
    struct Row
    {
        std::function<void()> action;
        const char* expected; // nullptr: no call
    };
    // With no last-loaded preset, SAVE becomes Save As under the last name given (DEFAULT first,
    // then Mine), and DELETE sends nothing.
    const Row rows[] = {
        { [&] { header.categorySelected (category); }, "selectCategory ALL" },
        { [&] { header.saveRequested(); }, "savePresetAs DEFAULT [pad,wide]" },
        { [&] { header.saveAsRequested ("Mine", { "wide" }); }, "savePresetAs Mine [wide]" },
        { [&] { header.saveRequested(); }, "savePresetAs Mine [pad,wide]" }, // the name given last
        { [&] { header.deleteRequested(); }, nullptr },
        { [&] { header.tagFilterChanged ({ "pad" }); }, "setTagFilter pad" },
        { [&] { header.searchTextChanged ("ra"); }, "setSearchText ra" },
        { [&] { header.favouriteRequested (defaultPreset.get(), true); }, "setFavourite DEFAULT on" },
        { [&] { header.diceButton.onClick(); }, "randomise" },
        { [&] { header.undoButton.onClick(); }, "undo" },
        { [&] { header.redoButton.onClick(); }, "redo" },
        { [&] { header.presetNameButton.onClick(); }, "reloadFavourites" }, // opening the browser
        { [&] { header.presetNameButton.onClick(); }, nullptr },            // closing it
    };

    // Without a delegate every request is dropped.
    for (const auto& row : rows)
        row.action();
    // This first pass runs with no delegate and no preset manager set.
    EXPECT_TRUE (recorder.calls.isEmpty());

    header.presetManager = &bare;
    header.delegate = &recorder;
    // The first pass toggled the browser; hiding it makes the name button's first click below the
    // one that opens it.
    header.getBrowser().setVisible (false);
    for (const auto& row : rows)
    {
        // Cleared for each row, so each row's calls are checked on their own.
        recorder.calls.clear();
        row.action();
        if (row.expected == nullptr)
            EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString ("; ");
        else
            EXPECT_EQ (recorder.calls, juce::StringArray (row.expected));
    }
}

TEST (HeaderWithoutEditor, BrowserRequestsUseTheLastLoadedPreset)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    // A processor loads its first preset on creation, so here, unlike the bare manager, a
    // last-loaded preset exists.
    ASSERT_NE (manager.getLastLoadedPreset(), nullptr);

    PluginHeader header (nullptr, {}, {}, nullptr, {}, false, "test");
    RecordingDelegate recorder;
    header.presetManager = &manager;
    header.delegate = &recorder;
    header.setPresets (manager.filteredPresets());
    header.setCurrentPreset (manager.getCurrentPreset());
    EXPECT_EQ (header.presetNameButton.getButtonText(), "RAINBOW");
    // Selecting the current row reports it like a click; the manager ignores loading the loaded preset again.
    EXPECT_EQ (recorder.calls, juce::StringArray ("loadPreset RAINBOW"));
    recorder.calls.clear();

    // With a last-loaded preset, SAVE and DELETE act on it by name instead of falling back to Save
    // As and doing nothing.
    header.saveRequested();
    header.deleteRequested();
    header.presetSelected (header.getPresets().front());
    const juce::StringArray expected { "savePreset RAINBOW", "deletePreset RAINBOW",
                                       "loadPreset " + header.getPresets().front()->name };
    EXPECT_EQ (recorder.calls, expected);

    // Choosing a category keeps the current preset highlighted when the new list holds it.
    header.getBrowser().setCurrentPreset (nullptr);
    header.categorySelected (manager.getCategories().front().get());
    const auto& rows = header.getBrowser().getPresets();
    // Checked before indexing, so a negative row never indexes the list.
    ASSERT_GE (header.getBrowser().getSelectedPresetRow(), 0);
    EXPECT_EQ (rows[size_t (header.getBrowser().getSelectedPresetRow())], manager.getCurrentPreset());
}

// A preset name keeps to one line: at the button's font where it fits, else
// smaller, but never below half the button's height, and then cut short.
TEST_F (HeaderFixture, LongPresetNamesKeepToOneLegibleLine)
{
    auto& header = editor->getHeader();
    auto& button = header.presetNameButton;
    // A reference dynamic_cast throws std::bad_cast if the button uses another look and feel.
    auto& look = dynamic_cast<PresetButtonLookAndFeel&> (button.getLookAndFeel());
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    struct Case
    {
        const char* name;
        bool whole; // shown whole
    };
    const Case cases[] = { { "RAINBOW", true },
                           { "SUBTLESTEREOIZER - XQV", true },
                           { "THE QUICK BROWN FOX JUMPS OVER A LAZY DOG", false },
                           { "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", false } };
    for (float scale : { 0.8f, 1.0f, 1.5f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (scale));
            // The sizes are 554 × 264, 692 × 330 and 1038 × 495.
            editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
            header.updatePresetName (c.name);
            const auto laidOut = look.layOutButtonText (button);
            const float h = static_cast<float> (button.getHeight());
            // One line: it fits the width, and two lines of it would not fit the height.
            EXPECT_LE (laidOut.font.getStringWidthFloat (laidOut.text), static_cast<float> (laidOut.area.getWidth()));
            // The font must be at least half the button's height; 0.01 allows for float rounding.
            EXPECT_GE (laidOut.font.getHeight(), 0.5f * h - 0.01f);
            EXPECT_GT (2.0f * laidOut.font.getHeight(), static_cast<float> (laidOut.area.getHeight()));
            if (c.whole)
            {
                EXPECT_EQ (laidOut.text, button.getButtonText());
            }
            else
            {
                // The start of the name, then the ellipsis; the tip has it all.
                ASSERT_TRUE (laidOut.text.endsWith (ellipsis)) << laidOut.text;
                // Dropping the ellipsis and any space before it must leave a prefix of the full
                // name.
                EXPECT_TRUE (button.getButtonText().startsWith (laidOut.text.dropLastCharacters (1).trimEnd()));
                EXPECT_GE (laidOut.text.length(), 10);
                EXPECT_TRUE (button.getTooltip().contains (c.name));
            }
        }
}

// The icons are white lines at every size (a grey one reads as disabled):
// the die's outline, about 2.5 sides long, is drawn in near white at 0.8× too.
TEST_F (HeaderFixture, IconsAreDrawnWhiteAtEverySize)
{
    auto& header = editor->getHeader();
    for (float scale : { 0.8f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
        for (auto* icon : { &header.diceButton, &header.undoButton })
        {
            // Undo is disabled with no history and then drawn faintly, so it is enabled to measure
            // the drawing at full strength.
            icon->setEnabled (true);
            const auto image = icon->createComponentSnapshot (icon->getLocalBounds(), true, 1.0f);
            int white = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    // The comparison result, true or false, adds 1 or 0.
                    white += c.getAlpha() >= 230 && c.getRed() >= 230 && c.getGreen() >= 230 && c.getBlue() >= 230;
                }
            // The die must have at least two widths' worth of near-white pixels and the undo arrow
            // half a width; at scale 1.0, with a 26-pixel side, that is 52 and 13.
            EXPECT_GE (white, (icon == &header.diceButton ? 2 * icon->getWidth() : icon->getWidth() / 2)) << icon->getTitle();
        }
    }
}
