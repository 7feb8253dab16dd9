// The preset browser, its dialogs and the About overlay: on a real editor of
// a real processor through a real window (under Xvfb), with documents and
// settings in a fresh temporary home for every test; and the browser alone,
// with tags and a recording delegate.
#include "chorus/ChorusParameterList.h"
#include "presets/PresetManager.h"
#include "ui/framework/Containers.h"
#include "ui/header/PresetBrowser.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "support/EditorHarness.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray namesOf (const std::vector<PresetObject*>& entries)
{
    juce::StringArray names;
    for (auto* e : entries)
        names.add (e->name);
    return names;
}

class BrowserFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        home = std::make_unique<TemporaryHome>();
        EditorHarness::SetUp();
        hasWindow = showInWindow() && focusWindow();
        header().openWebPage = [this] (const juce::URL& url) { openedPages.add (url.toString (false)); };
    }

    void TearDown() override
    {
        EditorHarness::TearDown();
        home.reset();
    }

    PluginHeader& header() { return editor->getHeader(); }
    PresetBrowser& browser() { return header().getBrowser(); }
    PresetManager& manager() { return processor->getPresetManager(); }

    void openBrowser()
    {
        if (! browser().isVisible())
            click (header().presetNameButton);
        handlePendingMessages();
        ASSERT_TRUE (browser().isVisible());
    }

    juce::StringArray presetNames() { return namesOf (browser().presetModel->getEntries()); }
    juce::StringArray categoryNames() { return namesOf (browser().categoryModel->getEntries()); }

    // Clicks a row by its name, on its name or on its star.
    void clickRow (juce::ListBox& list, const juce::String& name, bool onStar = false)
    {
        const auto& model = &list == &browser().presetList ? *browser().presetModel : *browser().categoryModel;
        const int row = namesOf (model.getEntries()).indexOf (name);
        ASSERT_GE (row, 0) << name;
        list.scrollToEnsureRowIsOnscreen (row);
        const auto area = list.getRowPosition (row, true);
        const int star = area.getHeight() / 2;
        click (list, onStar ? area.getTopLeft() + juce::Point<int> (star, star) : area.getCentre());
    }

    // The preset selected in the preset list, or null.
    Preset* selectedPreset()
    {
        auto* entry = browser().presetModel->entryAt (browser().getSelectedPresetRow());
        return static_cast<Preset*> (entry);
    }

    Preset* findPreset (const juce::String& name)
    {
        for (const auto& p : manager().getPresets())
            if (p->name == name)
                return p.get();
        return nullptr;
    }

    juce::File presetFile (const juce::String& name)
    {
        return manager().getPresetFolder().getChildFile (name + ".chprs");
    }

    // Empties a focused text field (its text is all selected when it gains focus, or not).
    void clearField (juce::TextEditor& field)
    {
        for (int i = field.getTotalNumChars(); i-- > 0;)
            press (juce::KeyPress::backspaceKey);
        press (juce::KeyPress::deleteKey);
        ASSERT_TRUE (field.getText().isEmpty());
    }

    std::unique_ptr<TemporaryHome> home;
    bool hasWindow = false;
    juce::StringArray openedPages;
};

TEST_F (BrowserFixture, ListsCategoriesAndFiltersByCategoryAndSearch)
{
    REQUIRE_WINDOW (hasWindow);
    openBrowser();
    const juce::StringArray expected { "ALL", "USER", "FAVOURITES", "FACTORY" };
    EXPECT_EQ (categoryNames(), expected);
    EXPECT_EQ (browser().categoryList.getLastRowSelected(), 0);
    EXPECT_EQ (selectedPreset(), manager().getCurrentPreset());
    EXPECT_EQ (selectedPreset()->name, "RAINBOW");
    // A factory preset can be neither overwritten nor deleted.
    EXPECT_FALSE (browser().saveButton.isEnabled());
    EXPECT_FALSE (browser().deleteButton.isEnabled());

    click (browser().searchField);
    type ("deep");
    EXPECT_EQ (presetNames(), juce::StringArray ({ "DEEP CHORUS", "DEEP TEXTURE" }));
    EXPECT_FALSE (browser().emptyListNote.isVisible());
    // A search that finds nothing says so where the presets would be.
    type ("x");
    EXPECT_TRUE (presetNames().isEmpty());
    EXPECT_TRUE (browser().emptyListNote.isVisible());
    EXPECT_TRUE (browser().emptyListNote.getText().contains ("\"deepx\"")) << browser().emptyListNote.getText();
    EXPECT_TRUE (browser().presetList.getBounds().contains (browser().emptyListNote.getBounds()));
    press (juce::KeyPress::backspaceKey);
    EXPECT_FALSE (browser().emptyListNote.isVisible());

    // Closing the browser forgets the search: the header's arrows step
    // through the whole category again (RAINBOW is in no "deep" list).
    press (juce::KeyPress::escapeKey);
    ASSERT_FALSE (browser().isVisible());
    click (header().nextButton);
    EXPECT_EQ (manager().getCurrentPreset()->name, "SHORTVERB - XQV");
    openBrowser();
    EXPECT_TRUE (browser().searchField.getText().isEmpty());
    EXPECT_GT (presetNames().size(), 30);

    // So does an editor closed with its browser open and searching.
    click (browser().searchField);
    type ("deep");
    closeEditor();
    openEditor();
    ASSERT_TRUE (showInWindow() && focusWindow());
    EXPECT_GT (manager().filteredPresets().size(), 30u);
    openBrowser();
    EXPECT_TRUE (browser().searchField.getText().isEmpty());
    EXPECT_GT (presetNames().size(), 30);

    clickRow (browser().categoryList, "USER");
    EXPECT_TRUE (presetNames().isEmpty());
    EXPECT_TRUE (browser().emptyListNote.isVisible());
    EXPECT_EQ (browser().emptyListNote.getText(), "No presets here");
    clickRow (browser().categoryList, "FACTORY");
    EXPECT_EQ (presetNames().size(), 32);
    EXPECT_FALSE (presetNames().contains (manager().defaultPresetName));

    clickRow (browser().presetList, "FLANGUS");
    EXPECT_EQ (manager().getCurrentPreset()->name, "FLANGUS");
    EXPECT_EQ (header().presetNameButton.getButtonText(), "FLANGUS");
    // Keyboard selection loads like a click.
    press (juce::KeyPress::downKey);
    EXPECT_EQ (manager().getCurrentPreset(), selectedPreset());
    EXPECT_NE (manager().getCurrentPreset()->name, "FLANGUS");
}

TEST_F (BrowserFixture, StarredPresetIsAFavouriteAcrossInstances)
{
    REQUIRE_WINDOW (hasWindow);
    openBrowser();
    const auto current = manager().getCurrentPreset();
    clickRow (browser().presetList, "FLANGUS", true);
    ASSERT_NE (findPreset ("FLANGUS"), nullptr);
    EXPECT_TRUE (findPreset ("FLANGUS")->isFavourite);
    EXPECT_EQ (manager().getCurrentPreset(), current); // the star does not load the preset

    // The favourites category's icon is a picture: a click on it selects the row.
    clickRow (browser().categoryList, "FAVOURITES", true);
    EXPECT_EQ (categoryNames()[browser().categoryList.getLastRowSelected()], "FAVOURITES");
    EXPECT_EQ (presetNames(), juce::StringArray ("FLANGUS"));

    closeEditor();
    processor.reset();
    processor = std::make_unique<ChorusProcessor>();
    EXPECT_TRUE (findPreset ("FLANGUS")->isFavourite);
    EXPECT_FALSE (findPreset ("RAINBOW")->isFavourite);

    // Unstarring from the favourites list takes it off the list.
    openEditor();
    ASSERT_TRUE (showInWindow());
    openBrowser();
    clickRow (browser().categoryList, "FAVOURITES");
    clickRow (browser().presetList, "FLANGUS", true);
    EXPECT_FALSE (findPreset ("FLANGUS")->isFavourite);
    EXPECT_TRUE (presetNames().isEmpty());
}

TEST_F (BrowserFixture, SaveAsCreatesTheFileAndSelectsTheNewPreset)
{
    REQUIRE_WINDOW (hasWindow);
    openBrowser();
    auto& dialog = browser().saveAsDialog;
    click (browser().saveAsButton);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.nameField.hasKeyboardFocus (false));
    EXPECT_EQ (dialog.nameField.getText(), "RAINBOW 2"); // a free name after the current preset's
    EXPECT_TRUE (dialog.saveButton.isEnabled());

    // SAVE follows the field: disabled while empty, where return does nothing either.
    clearField (dialog.nameField);
    EXPECT_FALSE (dialog.saveButton.isEnabled());
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (dialog.isVisible());
    type ("M");
    EXPECT_TRUE (dialog.saveButton.isEnabled());
    clearField (dialog.nameField);
    EXPECT_FALSE (dialog.saveButton.isEnabled());

    // A name that would leave the preset folder is refused with a message, and the dialog stays.
    type ("../Evil");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.problem.isVisible());
    EXPECT_TRUE (dialog.problem.getText().isNotEmpty());
    // As large as the buttons' text (70 % of their height), with room for it (within a pixel).
    EXPECT_GE (dialog.problem.getFont().getHeight(), 0.7f * float (dialog.saveButton.getHeight()) - 0.5f);
    EXPECT_LE (dialog.problem.getFont().getHeight(),
               float (dialog.problem.getHeight() - dialog.problem.getBorderSize().getTopAndBottom()) + 1.0f);
    EXPECT_FALSE (manager().getPresetFolder().getSiblingFile ("Evil.chprs").exists());
    EXPECT_EQ (manager().getPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    type ("x"); // editing the name clears the message
    EXPECT_FALSE (dialog.problem.isVisible());

    clearField (dialog.nameField);
    type ("My Sound");
    click (dialog.saveButton);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (presetFile ("My Sound").existsAsFile());
    ASSERT_NE (manager().getCurrentPreset(), nullptr);
    EXPECT_EQ (manager().getCurrentPreset()->name, "MY SOUND");
    EXPECT_EQ (selectedPreset(), manager().getCurrentPreset());
    EXPECT_EQ (header().presetNameButton.getButtonText(), "MY SOUND");
    EXPECT_TRUE (browser().saveButton.isEnabled());
    EXPECT_TRUE (browser().deleteButton.isEnabled());

    // Saving as the name of an existing preset of the user's asks first, whatever the case typed.
    set ("DelayTime", 27.0f);
    const auto savedText = presetFile ("My Sound").loadFileAsString();
    auto& confirm = browser().confirmDialog;
    for (bool accept : { false, true })
    {
        // Offered a free name; a cancelled question leaves the dialog open.
        if (! dialog.isVisible())
        {
            click (browser().saveAsButton);
            EXPECT_EQ (dialog.nameField.getText(), "MY SOUND 2");
        }
        dialog.nameField.grabKeyboardFocus();
        dialog.nameField.selectAll();
        type ("my sound");
        press (juce::KeyPress::returnKey);
        ASSERT_TRUE (confirm.isVisible());
        EXPECT_EQ (confirm.confirmButton.getButtonText(), "SAVE");
        EXPECT_EQ (presetFile ("My Sound").loadFileAsString(), savedText);
        click (accept ? confirm.confirmButton : confirm.cancelButton);
        EXPECT_FALSE (confirm.isVisible());
    }
    EXPECT_NE (presetFile ("My Sound").loadFileAsString(), savedText);
    EXPECT_EQ (manager().getPresetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (manager().getCurrentPreset()->name, "MY SOUND");
}

// Save As offers a name that is free, so that its first Return saves: after
// a factory preset's name, after the user's own, past names already taken.
TEST_F (BrowserFixture, SaveAsOffersAFreeNameThatTheFirstReturnSaves)
{
    REQUIRE_WINDOW (hasWindow);
    ASSERT_TRUE (manager().savePreset ("Rainbow 2", {}));
    ASSERT_TRUE (manager().savePreset ("rainbow 4", {}));
    openBrowser();
    auto& dialog = browser().saveAsDialog;
    struct Step
    {
        const char* offered;
        const char* loadedAfter;
    };
    // RAINBOW 2 and 4 are taken; each save loads what it saved, and the
    // next offer goes on from its number.
    const Step steps[] = { { "RAINBOW 3", "RAINBOW 3" }, { "RAINBOW 5", "RAINBOW 5" }, { "RAINBOW 6", "RAINBOW 6" } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.offered);
        click (browser().saveAsButton);
        ASSERT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.nameField.getText(), step.offered);
        press (juce::KeyPress::returnKey);
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_FALSE (browser().confirmDialog.isVisible());
        EXPECT_TRUE (presetFile (step.offered).existsAsFile());
        EXPECT_EQ (manager().getCurrentPreset()->name, step.loadedAfter);
    }
}

TEST_F (BrowserFixture, SaveAsRefusesBuiltInNamesAndEveryFailureIsShown)
{
    REQUIRE_WINDOW (hasWindow);
    openBrowser();
    auto& dialog = browser().saveAsDialog;
    auto& confirm = browser().confirmDialog;

    // The loaded factory preset's name, the default preset's and others in
    // any case: refused at once with the reason, no question asked, nothing written.
    click (browser().saveAsButton);
    for (const char* name : { "Rainbow", "default", "DEFAULT", "Deep Chorus", "flangus" })
    {
        SCOPED_TRACE (name);
        dialog.setPresetName (name);
        click (dialog.saveButton);
        EXPECT_FALSE (confirm.isVisible());
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.problem.isVisible());
        EXPECT_TRUE (dialog.problem.getText().contains ("built-in")) << dialog.problem.getText();
    }
    EXPECT_EQ (manager().getPresetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (manager().getCurrentPreset()->type, Factory);

    // A write that fails (the disk is full) says so, and leaves nothing behind.
    dialog.setPresetName ("Big");
    {
        const FileSizeLimit limit (64);
        click (dialog.saveButton);
    }
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.problem.getText().contains ("could not be written")) << dialog.problem.getText();
    EXPECT_EQ (manager().getPresetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    click (dialog.cancelButton);
    EXPECT_FALSE (dialog.isVisible());

    // SAVE and DELETE on a preset of the user's tell of their failures too.
    editor->savePresetAs ("Mine", {});
    ASSERT_EQ (manager().getCurrentPreset()->name, "MINE");
    const auto savedText = presetFile ("Mine").loadFileAsString();
    set ("DelayTime", 22.0f);
    click (browser().saveButton);
    {
        const FileSizeLimit limit (64);
        click (confirm.confirmButton);
    }
    ASSERT_TRUE (confirm.isVisible());
    EXPECT_TRUE (confirm.message.getText().contains ("could not be saved")) << confirm.message.getText();
    EXPECT_FALSE (confirm.cancelButton.isVisible());
    EXPECT_EQ (presetFile ("Mine").loadFileAsString(), savedText);
    click (confirm.confirmButton); // OK
    EXPECT_FALSE (confirm.isVisible());
    EXPECT_TRUE (manager().modified.load());

    // A folder in the file's place cannot be deleted as a preset.
    ASSERT_TRUE (presetFile ("Mine").deleteFile());
    ASSERT_TRUE (presetFile ("Mine").getChildFile ("inside").create().wasOk());
    click (browser().deleteButton);
    click (confirm.confirmButton);
    ASSERT_TRUE (confirm.isVisible());
    EXPECT_TRUE (confirm.message.getText().contains ("could not be deleted")) << confirm.message.getText();
    click (confirm.confirmButton); // OK
    EXPECT_FALSE (confirm.isVisible());
    EXPECT_TRUE (presetFile ("Mine").isDirectory());
}

TEST_F (BrowserFixture, OverwriteAndDeleteAskFirstThenAct)
{
    REQUIRE_WINDOW (hasWindow);
    editor->savePresetAs ("Mine", {});
    ASSERT_EQ (manager().getCurrentPreset()->name, "MINE");
    openBrowser();
    ASSERT_TRUE (browser().saveButton.isEnabled());
    const auto savedText = presetFile ("Mine").loadFileAsString();
    set ("DelayTime", 22.0f);

    auto& confirm = browser().confirmDialog;
    struct Step
    {
        juce::Button* opener;
        const char* message;
        const char* button;
        juce::Colour outline;
    };
    // Each question names the preset it acts on.
    const Step overwrite { &browser().saveButton, "Are you sure you want to overwrite the preset \"MINE\"?", "SAVE",
                           juce::Colour (0xff00b8f8) };
    const Step erase { &browser().deleteButton, "Are you sure you want to delete the preset \"MINE\"?", "DELETE",
                       juce::Colour (0xffff6759) };
    for (const auto* step : { &overwrite, &erase })
    {
        SCOPED_TRACE (step->button);
        click (*step->opener);
        ASSERT_TRUE (confirm.isVisible());
        EXPECT_EQ (confirm.message.getText(), step->message);
        EXPECT_EQ (confirm.confirmButton.getButtonText(), step->button);
        EXPECT_EQ (confirm.confirmButton.findColour (juce::TextButton::textColourOnId), step->outline);
        click (confirm.cancelButton);
        EXPECT_FALSE (confirm.isVisible());
        EXPECT_EQ (presetFile ("Mine").loadFileAsString(), savedText); // nothing happened yet
    }

    click (browser().saveButton);
    click (confirm.confirmButton);
    EXPECT_FALSE (confirm.isVisible());
    EXPECT_NE (presetFile ("Mine").loadFileAsString(), savedText);
    EXPECT_EQ (manager().getCurrentPreset()->name, "MINE");
    EXPECT_FALSE (manager().modified.load());

    click (browser().deleteButton);
    click (confirm.confirmButton);
    EXPECT_FALSE (presetFile ("Mine").exists());
    EXPECT_FALSE (presetNames().contains ("MINE"));
    EXPECT_EQ (browser().getSelectedPresetRow(), -1);
    EXPECT_FALSE (browser().deleteButton.isEnabled());
    // Its sound still plays, but is stored nowhere now: the header marks it
    // as it marks a project's preset this computer lacks, and SAVE asks for
    // a name, offering the old one.
    EXPECT_EQ (header().presetNameButton.getButtonText(), "*MINE");
    editor->tick();
    EXPECT_EQ (header().presetNameButton.getButtonText(), "*MINE");
    click (browser().saveButton);
    EXPECT_TRUE (browser().saveAsDialog.isVisible());
    EXPECT_EQ (browser().saveAsDialog.nameField.getText(), "MINE");
    press (juce::KeyPress::escapeKey);
}

TEST_F (BrowserFixture, DeleteActsOnlyOnThePresetTheListShows)
{
    REQUIRE_WINDOW (hasWindow);
    editor->savePresetAs ("Mine", {});
    openBrowser();
    EXPECT_TRUE (browser().deleteButton.isEnabled());
    // In a category without it, DELETE would remove a preset the user cannot see.
    clickRow (browser().categoryList, "FACTORY");
    ASSERT_FALSE (presetNames().contains ("MINE"));
    EXPECT_EQ (manager().getLastLoadedPreset()->name, "MINE");
    EXPECT_FALSE (browser().deleteButton.isEnabled());
    EXPECT_TRUE (browser().saveButton.isEnabled()); // SAVE keeps the loaded sound, as the header names it
    clickRow (browser().categoryList, "USER");
    EXPECT_TRUE (browser().deleteButton.isEnabled());
    // Nor behind a search that leaves it out.
    click (browser().searchField);
    type ("zz");
    EXPECT_FALSE (browser().deleteButton.isEnabled());
    clearField (browser().searchField);
    EXPECT_TRUE (browser().deleteButton.isEnabled());
    EXPECT_TRUE (presetFile ("Mine").exists());
}

TEST_F (BrowserFixture, DialogsIgnoreTheirDimmedAreaAndOutliveAHiddenBrowser)
{
    REQUIRE_WINDOW (hasWindow);
    editor->savePresetAs ("Mine", {});
    openBrowser();
    struct Case
    {
        juce::Button* opener;
        Dialog* dialog;
    };
    auto& b = browser();
    for (const auto& c : { Case { &b.saveAsButton, &b.saveAsDialog }, Case { &b.deleteButton, &b.confirmDialog } })
    {
        SCOPED_TRACE (c.dialog->getName());
        click (*c.opener);
        ASSERT_TRUE (c.dialog->isVisible());
        click (*c.dialog, { 3, 3 });
        EXPECT_TRUE (c.dialog->isVisible());
        EXPECT_TRUE (b.isVisible());

        click (b, { 0, b.getHeight() / 2 }); // the browser's margin
        EXPECT_FALSE (b.isVisible());
        openBrowser();
        EXPECT_TRUE (c.dialog->isVisible());
        for (int i = b.getIndexOfChildComponent (c.dialog) + 1; i < b.getNumChildComponents(); ++i)
            EXPECT_FALSE (b.getChildComponent (i)->isVisible()) << "above the dialog: " << b.getChildComponent (i)->getName();
        EXPECT_TRUE (c.dialog->hasKeyboardFocus (true));
        press (juce::KeyPress::escapeKey);
        EXPECT_FALSE (c.dialog->isVisible());
    }
    EXPECT_TRUE (presetFile ("Mine").exists());

    // Inside the content area, away from every widget, a click keeps the browser.
    click (b, b.getContentBounds().getTopLeft() + juce::Point<int> (2, 2));
    EXPECT_TRUE (b.isVisible());
    click (b.doneButton);
    EXPECT_FALSE (b.isVisible());
}

TEST_F (BrowserFixture, TheCurrentPresetIsInViewWhenShownAndAfterAResize)
{
    REQUIRE_WINDOW (hasWindow);
    auto& list = browser().presetList;
    const auto inView = [&]
    {
        const int row = browser().getSelectedPresetRow();
        return row >= 0 && list.getViewport()->getViewArea().contains (list.getRowPosition (row, false));
    };
    // The last preset of the list and one in the middle, each at every size.
    for (const int which : { -1, 15 })
        for (float scale : { 0.8f, 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (which) + " at " + juce::String (scale));
            const auto names = presetNames();
            auto* preset = findPreset (names[which < 0 ? names.size() - 1 : which]);
            ASSERT_NE (preset, nullptr);
            editor->loadPreset (preset);
            editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
            openBrowser();
            EXPECT_TRUE (inView());
            // Resized while shown: the rows change height, the current one stays in view.
            const float other = scale == 1.5f ? 0.8f : 1.5f;
            editor->setSize (juce::roundToInt (692 * other), juce::roundToInt (330 * other));
            EXPECT_TRUE (inView());
            click (browser().doneButton);
            ASSERT_FALSE (browser().isVisible());
        }
}

TEST_F (BrowserFixture, AboutOverlayShowsProductVersionAndLink)
{
    REQUIRE_WINDOW (hasWindow);
    auto& about = header().getAboutOverlay();
    click (header().titleButton);
    ASSERT_TRUE (about.isVisible());
    EXPECT_EQ (about.productLabel.getText(), "VELMOR Chorus");
    EXPECT_EQ (about.versionLabel.getText(), "version 1.4.5");
    EXPECT_EQ (about.productLabel.getFont().getTypefacePtr(), boldTypeface());
    EXPECT_EQ (about.versionLabel.getFont().getTypefacePtr(), lightTypeface());
    EXPECT_EQ (about.webLink.getButtonText(), "velmor.audio");
    EXPECT_TRUE (about.iconButton.isVisible()); // the design's drawing
    EXPECT_GE (about.productLabel.getY(), about.iconButton.getBottom());

    // At every size the version keeps clear of the title above it (read from
    // the pixels: the title is white, the version in the accent colour).
    for (float scale : { 0.8f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
        const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
        const auto area = about.getLocalArea (about.productLabel.getParentComponent(),
                                              about.productLabel.getBounds().getUnion (about.versionLabel.getBounds()));
        int whiteBottom = -1, accentTop = image.getHeight();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getRed() > 0xc0 && c.getGreen() > 0xc0 && c.getBlue() > 0xc0)
                    whiteBottom = std::max (whiteBottom, y);
                else if (c.getBlue() > 0xb0 && c.getRed() < 0x60)
                    accentTop = std::min (accentTop, y);
            }
        ASSERT_GE (whiteBottom, 0);
        ASSERT_LT (accentTop, image.getHeight());
        EXPECT_GT (accentTop, whiteBottom + 1);
        // The title is drawn at its font's size, not shrunk to fit its label.
        EXPECT_GE (about.productLabel.getHeight(), int (about.productLabel.getFont().getHeight()));
    }

    click (about.webLink);
    EXPECT_EQ (openedPages, juce::StringArray ("https://velmor.audio"));
    click (about, about.getContentBounds().getCentre().withY (about.getContentBounds().getBottom() - 2));
    EXPECT_TRUE (about.isVisible());
    click (about, { 1, 1 });
    EXPECT_FALSE (about.isVisible());
}

TEST_F (BrowserFixture, RenderedRowsAlternateAndTheCurrentOneIsLit)
{
    REQUIRE_WINDOW (hasWindow);
    openBrowser();
    auto& list = browser().presetList;
    const int current = browser().getSelectedPresetRow();
    ASSERT_GE (current, 0);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    auto pixelOfRow = [&] (int row)
    {
        const auto area = editor->getLocalArea (&list, list.getRowPosition (row, true));
        return image.getPixelAt (area.getRight() - 20, area.getCentreY());
    };
    EXPECT_EQ (pixelOfRow (current).getARGB(), 0xff00b8f8u);
    for (int row : { current + 1, current + 2 })
        EXPECT_EQ (pixelOfRow (row).getARGB(), row % 2 == 0 ? 0xff252525u : 0xff2d2d2du) << row;
}

TEST_F (BrowserFixture, SavedStateRestoresTheNewPresetAndItsValues)
{
    REQUIRE_WINDOW (hasWindow);
    // Load a factory preset from the browser, turn a knob, save as "My Sound".
    openBrowser();
    clickRow (browser().presetList, "DEEP CHORUS");
    ASSERT_EQ (manager().getCurrentPreset()->name, "DEEP CHORUS");
    click (browser().doneButton);
    auto& knob = dynamic_cast<KnobContainer&> (*editor->getContainer (ChorusSlot::delayTime)).slider;
    const float before = value ("DelayTime");
    drag (knob, knob.getLocalBounds().getCentre(), knob.getLocalBounds().getCentre() - juce::Point<int> (0, 40));
    const float turned = value ("DelayTime");
    ASSERT_NE (turned, before);
    editor->tick();
    EXPECT_EQ (header().presetNameButton.getButtonText(), "*DEEP CHORUS");

    openBrowser();
    click (browser().saveAsButton);
    clearField (browser().saveAsDialog.nameField);
    type ("My Sound");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (presetFile ("My Sound").existsAsFile());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    closeEditor();
    processor.reset();

    processor = std::make_unique<ChorusProcessor>();
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    openEditor();
    editor->tick();
    EXPECT_EQ (manager().getCurrentPreset()->name, "MY SOUND");
    EXPECT_EQ (header().presetNameButton.getButtonText(), "MY SOUND");
    EXPECT_FLOAT_EQ (value ("DelayTime"), turned);
    EXPECT_EQ (static_cast<Preset*> (browser().presetModel->entryAt (browser().getSelectedPresetRow())),
               manager().getCurrentPreset());
}

TEST_F (BrowserFixture, AProjectWhosePresetIsMissingHereSavesUnderANameAndNeverOverAnother)
{
    REQUIRE_WINDOW (hasWindow);
    juce::MemoryBlock project;
    {
        ChorusProcessor author;
        auto* delayTime = author.getParameters().getParameter ("DelayTime");
        delayTime->setValueNotifyingHost (delayTime->convertTo0to1 (21.0f));
        ASSERT_TRUE (author.getPresetManager().savePreset ("Song Pad", {}));
        ASSERT_TRUE (author.getPresetManager().selectPresetByName ("Song Pad", true));
        author.getStateInformation (project);
    }
    // Opened on a machine without that preset, where another of the user's is loaded.
    ASSERT_TRUE (presetFile ("Song Pad").deleteFile());
    editor->savePresetAs ("Other", {});
    ASSERT_EQ (manager().getCurrentPreset()->name, "OTHER");
    const auto other = presetFile ("Other").loadFileAsString();

    processor->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    pumpMessages (2000, [this] { return header().presetNameButton.getButtonText() == "*SONG PAD"; });
    EXPECT_EQ (header().presetNameButton.getButtonText(), "*SONG PAD");
    EXPECT_TRUE (header().presetNameButton.getTitle().contains ("not found"));

    openBrowser();
    EXPECT_EQ (browser().getSelectedPresetRow(), -1);
    EXPECT_FALSE (browser().deleteButton.isEnabled());
    ASSERT_TRUE (browser().saveButton.isEnabled());
    click (browser().saveButton);
    EXPECT_FALSE (browser().confirmDialog.isVisible());
    ASSERT_TRUE (browser().saveAsDialog.isVisible());
    EXPECT_EQ (browser().saveAsDialog.nameField.getText(), "SONG PAD");
    click (browser().saveAsDialog.saveButton);

    EXPECT_EQ (presetFile ("Other").loadFileAsString(), other);
    EXPECT_TRUE (presetFile ("SONG PAD").existsAsFile());
    EXPECT_EQ (manager().displayedPresetName(), "SONG PAD");
    EXPECT_FLOAT_EQ (value ("DelayTime"), 21.0f);
}

TEST_F (BrowserFixture, APresetThatCannotBeReadIsReportedAndChangesNothing)
{
    REQUIRE_WINDOW (hasWindow);
    editor->savePresetAs ("Cut", {});
    editor->savePresetAs ("Gone", {});
    openBrowser();
    clickRow (browser().presetList, "FLANGUS");
    set ("DelayTime", 22.0f);
    editor->tick();
    // Cut short, or deleted, by another instance or a sync.
    presetFile ("Cut").replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>DryWet</key>");
    ASSERT_TRUE (presetFile ("Gone").deleteFile());
    auto& notice = browser().confirmDialog;
    for (const char* name : { "GONE", "CUT" })
    {
        SCOPED_TRACE (name);
        clickRow (browser().presetList, name);
        ASSERT_TRUE (notice.isVisible());
        EXPECT_TRUE (notice.message.getText().contains (name)) << notice.message.getText();
        click (notice.confirmButton);
        EXPECT_FALSE (notice.isVisible());

        editor->tick();
        EXPECT_EQ (header().presetNameButton.getButtonText(), "*FLANGUS");
        EXPECT_EQ (manager().displayedPresetName(), "FLANGUS");
        EXPECT_FLOAT_EQ (value ("DelayTime"), 22.0f);
        // SAVE and DELETE act on the loaded preset: off while another row is chosen.
        EXPECT_FALSE (browser().saveButton.isEnabled());
        EXPECT_FALSE (browser().deleteButton.isEnabled());
    }
    // A file that has gone leaves the list; a damaged one stays, and its row
    // stays chosen so that the keys walk on past it rather than back.
    EXPECT_FALSE (presetNames().contains ("GONE"));
    ASSERT_NE (selectedPreset(), nullptr);
    EXPECT_EQ (selectedPreset()->name, "CUT");
    browser().presetList.grabKeyboardFocus();
    press (juce::KeyPress::downKey);
    EXPECT_EQ (manager().displayedPresetName(), "DEEP CHORUS");
}

TEST_F (BrowserFixture, AnUnreadableSettingsFileIsReportedOnceWhereTheFavouritesAre)
{
    closeEditor();
    processor.reset();
    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("VELMOR/VELMOR Chorus/VELMOR Chorus.settings");
    ASSERT_TRUE (settings.replaceWithText ("not a settings file"));
    processor = std::make_unique<ChorusProcessor>();
    openEditor();
    REQUIRE_WINDOW (showInWindow());

    auto& notice = browser().confirmDialog;
    openBrowser();
    ASSERT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.message.getText().containsIgnoreCase ("settings")) << notice.message.getText();
    click (notice.confirmButton);
    click (browser().doneButton);
    openBrowser();
    EXPECT_FALSE (notice.isVisible());
}

// Records what the browser reports, and the preset selection at the moment a category is chosen.
struct RecordingBrowserDelegate : PresetBrowserDelegate
{
    explicit RecordingBrowserDelegate (PresetBrowser& b) : browser (b) {}
    void categorySelected (PresetCategory* c) override
    {
        calls.add ("category " + c->name + " with preset row " + juce::String (browser.getSelectedPresetRow()));
    }
    void presetSelected (Preset* p) override { calls.add ("preset " + p->name); }
    void saveRequested() override { calls.add ("save"); }
    void saveAsRequested (const juce::String& name, const juce::StringArray& tags) override
    {
        calls.add ("saveAs " + name + " [" + tags.joinIntoString (",") + "]");
    }
    void deleteRequested() override { calls.add ("delete with preset row " + juce::String (browser.getSelectedPresetRow())); }
    void tagFilterChanged (const juce::StringArray& tags) override { calls.add ("tags [" + tags.joinIntoString (",") + "]"); }
    void searchTextChanged (const juce::String& text) override { calls.add ("search " + text); }
    void favouriteRequested (Preset* p, bool on) override { calls.add ("favourite " + p->name + (on ? " on" : " off")); }

    PresetBrowser& browser;
    juce::StringArray calls;
};

// Toggles a button as a click does.
void toggle (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
    button.onClick();
}

class BareBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        browser.delegate = &recorder;
        browser.setSize (1000, 400);
        auto& m = processor.getPresetManager();
        ASSERT_TRUE (m.savePreset ("Mine", { "pad" }));
        for (const auto& c : m.getCategories())
            categories.push_back (c.get());
        browser.setCategories (categories);
        presets = m.filteredPresets();
        browser.setPresets (presets);
        recorder.calls.clear();
    }

    Preset* named (const juce::String& name)
    {
        for (auto* p : presets)
            if (p->name == name)
                return p;
        return nullptr;
    }

    TemporaryHome home;
    ChorusProcessor processor;
    PresetBrowser browser { { "pad", "wide", "lead" }, false };
    RecordingBrowserDelegate recorder { browser };
    std::vector<PresetCategory*> categories;
    std::vector<Preset*> presets;
};

TEST_F (BareBrowser, LayoutMakesRoomForTagsUnderTheCategories)
{
    PresetBrowser untagged ({}, false);
    untagged.setSize (1000, 400);
    for (auto* b : { &browser, &untagged })
    {
        const bool tagged = b == &browser;
        SCOPED_TRACE (tagged ? "tags" : "no tags");
        const auto content = b->getContentBounds();
        EXPECT_EQ (content, juce::Rectangle<int> (20, 4, 960, 392));
        const float m = 0.03f * 392.0f, h = m / 2.0f, B = 0.89f * 392.0f, o = tagged ? 0.57f : 0.89f;
        EXPECT_EQ (b->categoryList.getHeight(), static_cast<int> (o * B - h));
        EXPECT_EQ (b->presetList.getBounds(),
                   juce::Rectangle<int> (static_cast<int> (20 + 0.35f * 960 + h), static_cast<int> (4 + h),
                                         static_cast<int> (0.65f * 960 - m), static_cast<int> (B - h)));
        EXPECT_EQ (b->presetList.getRowHeight(), static_cast<int> (0.1f * B));
        EXPECT_EQ (b->doneButton.getX(), static_cast<int> (20 + h + (3 * 960) / 4));
        EXPECT_EQ (b->tagSelector.isVisible(), tagged);
        EXPECT_EQ (b->tagSelector.buttons.size(), tagged ? 3u : 0u);
        EXPECT_EQ (b->confirmDialog.getBounds(), content);
    }
    EXPECT_EQ (browser.tagSelector.buttons[1]->getButtonText(), "WIDE");
}

TEST_F (BareBrowser, ReportsSelectionsAndTagsAsTheUserMakesThem)
{
    // Choosing a category clears the preset selection first.
    browser.setCurrentPreset (named ("RAINBOW"));
    EXPECT_EQ (recorder.calls, juce::StringArray ("preset RAINBOW")); // the selection is reported like a click
    recorder.calls.clear();
    browser.categoryList.selectRow (1);
    EXPECT_EQ (recorder.calls, juce::StringArray ("category " + categories[1]->name + " with preset row -1"));

    // A current preset the list does not hold: no selection, nothing reported.
    browser.setCurrentPreset (named ("RAINBOW"));
    recorder.calls.clear();
    browser.setPresets ({ presets[0], presets[1] });
    browser.setCurrentPreset (named ("RAINBOW"));
    EXPECT_EQ (browser.getSelectedPresetRow(), -1);
    EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString ("; ");

    // Tags: switched on in order; switching one off removes every copy.
    browser.setSelectedTags ({ "lead", "pad", "lead" });
    EXPECT_TRUE (browser.tagSelector.buttons[2]->getToggleState());
    toggle (*browser.tagSelector.buttons[2]);
    toggle (*browser.tagSelector.buttons[1]);
    toggle (*browser.tagSelector.buttons[2]);
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "tags [pad]", "tags [pad,wide]", "tags [pad,wide,lead]" }));

    browser.searchField.setText ("ra", true);
    browser.searchField.onTextChange();
    EXPECT_EQ (recorder.calls.strings.getLast(), "search ra");
}

TEST_F (BareBrowser, CurrentPresetDecidesButtonsTagMarksAndTheSaveAsName)
{
    auto* factoryPreset = named ("RAINBOW");
    auto* userPreset = named ("MINE");
    auto* defaultPreset = presets.front();
    ASSERT_TRUE (factoryPreset != nullptr && userPreset != nullptr);
    ASSERT_EQ (defaultPreset->type, Default);

    struct Case
    {
        Preset* preset;
        bool editable;
        const char* nameInDialog;
    };
    for (const auto& c : { Case { userPreset, true, "MINE" }, Case { factoryPreset, false, "RAINBOW" },
                           Case { defaultPreset, false, "RAINBOW" } }) // the default preset leaves the name
    {
        SCOPED_TRACE (c.preset->name);
        browser.setCurrentPreset (c.preset);
        EXPECT_EQ (browser.saveButton.isEnabled(), c.editable);
        EXPECT_EQ (browser.deleteButton.isEnabled(), c.editable);
        EXPECT_EQ (browser.saveAsDialog.nameField.getText(), c.nameInDialog);
    }

    // The user preset's tag is outlined in white; the others are not.
    browser.setCurrentPreset (userPreset);
    EXPECT_EQ (browser.tagSelector.buttons[0]->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (browser.tagSelector.buttons[1]->findColour (juce::TextButton::textColourOffId), juce::Colour());
    EXPECT_EQ (browser.saveAsDialog.tagSelector.getSelectedTags(), juce::StringArray ("pad"));

    // Confirmed deletes clear the selection before they are reported; overwrites report a save.
    browser.confirmed (ConfirmDialog::overwriteMode);
    browser.confirmed (ConfirmDialog::deleteMode);
    const int n = recorder.calls.size();
    ASSERT_GE (n, 2);
    EXPECT_EQ (recorder.calls[n - 2], "save");
    EXPECT_EQ (recorder.calls[n - 1], "delete with preset row -1");
}

struct RecordingSaveAs : SaveAsDialogDelegate
{
    void saveAs (const juce::String& name, const juce::StringArray& tags) override
    {
        calls.add (name + " [" + tags.joinIntoString (",") + "]");
    }
    juce::StringArray calls;
};

TEST (Dialogs, ActWithADelegateAndOnlyCancelWithout)
{
    ConfirmDialog lone (nullptr);
    lone.setVisible (true);
    lone.confirmButton.onClick();
    EXPECT_TRUE (lone.isVisible());
    lone.cancelButton.onClick();
    EXPECT_FALSE (lone.isVisible());

    RecordingSaveAs recorder;
    SaveAsDialog dialog (&recorder);
    dialog.tagSelector.setTags ({ "pad", "wide" });
    dialog.tagSelector.setSelectedTags ({ "wide" });
    dialog.setVisible (true);
    dialog.save(); // empty name
    EXPECT_TRUE (recorder.calls.isEmpty());
    EXPECT_FALSE (dialog.saveButton.isEnabled());
    dialog.nameField.setText ("Warm", true);
    dialog.nameField.onTextChange();
    EXPECT_TRUE (dialog.saveButton.isEnabled());
    dialog.saveButton.onClick();
    EXPECT_EQ (recorder.calls, juce::StringArray ("Warm [wide]"));
    EXPECT_FALSE (dialog.isVisible());

    SaveAsDialog without (nullptr);
    without.setVisible (true);
    without.nameField.setText ("Warm", true);
    without.save();
    EXPECT_TRUE (without.isVisible());
}

TEST (Dialogs, PanelsAndTheirFillsFollowTheirSize)
{
    // Wide enough for the question on one line.
    ConfirmDialog confirm (nullptr);
    confirm.setSize (1200, 300);
    EXPECT_EQ (confirm.panelBounds, juce::Rectangle<float> (360.0f, 120.0f, 480.0f, 60.0f));
    EXPECT_EQ (confirm.confirmButton.getBounds(), juce::Rectangle<int> (360, 153, 238, 27));
    EXPECT_EQ (confirm.cancelButton.getX(), 601);

    juce::Image image (juce::Image::ARGB, 1200, 300, true);
    {
        juce::Graphics g (image);
        confirm.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (600, 116).getARGB(), 0xff003d52u); // the panel, grown by a tenth
    EXPECT_EQ (image.getPixelAt (20, 150).getAlpha(), 0x80);        // the dimmed area

    // A question naming a long preset takes the lines it needs, as a notice does.
    confirm.setMode (ConfirmDialog::deleteMode, juce::String::repeatedString ("LONG NAME ", 12).trim());
    EXPECT_GT (confirm.message.getHeight(), 45);
    EXPECT_TRUE (confirm.getLocalBounds().contains (confirm.message.getBounds()));
    EXPECT_GE (confirm.confirmButton.getY(), confirm.message.getBottom());
}

TEST (Dialogs, ANoticeTakesTheLinesItsTextNeeds)
{
    ConfirmDialog notice (nullptr);
    notice.setSize (700, 330);
    notice.setNotice ("The preset could not be saved.");
    const auto oneLine = notice.message.getBounds();
    auto& look = dynamic_cast<PresetButtonLookAndFeel&> (notice.message.getLookAndFeel());
    const float lineHeight = look.getLabelFont (notice.message).getHeight();

    const juce::String longText ("The settings could not be read and start afresh; the file was moved to "
                                 "\"/home/someone/.config/VELMOR/VELMOR Chorus/VELMOR Chorus.settings.unreadable-20261214\".");
    notice.setNotice (longText);
    const auto grown = notice.message.getBounds();
    const auto font = look.getLabelFont (notice.message);
    // Lines of the one-line size, enough of them for the text, all inside the
    // dialog and above its button.
    EXPECT_NEAR (font.getHeight(), lineHeight, 0.5f);
    const int lines = juce::roundToInt (static_cast<float> (grown.getHeight()) / static_cast<float> (oneLine.getHeight()));
    EXPECT_GE (lines, 3);
    EXPECT_GE (static_cast<float> (lines * grown.getWidth()), font.getStringWidthFloat (longText));
    EXPECT_TRUE (notice.getLocalBounds().contains (grown));
    EXPECT_GE (notice.confirmButton.getY(), grown.getBottom());
    EXPECT_TRUE (notice.getLocalBounds().contains (notice.confirmButton.getBounds()));

    notice.setNotice ("Short again.");
    EXPECT_EQ (notice.message.getBounds(), oneLine);
}
} // namespace
