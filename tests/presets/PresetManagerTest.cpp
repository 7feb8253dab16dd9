// The preset manager inside a real chorus processor, with the documents and
// settings folders of a temporary home (see JuceTestMain.cpp).
#include "chorus/ChorusProcessor.h"
#include "presets/PresetParser.h"

#include <gtest/gtest.h>

namespace
{
class Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents().getChildFile ("VELMOR").deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VELMOR").deleteRecursively();
    }

    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
    static juce::File userFolder() { return documents().getChildFile ("VELMOR/VELMOR Chorus"); }
    static juce::File presetFolder() { return userFolder().getChildFile ("Presets"); }

    static float value (ChorusProcessor& p, const char* id) { return p.getParameters().getRawParameterValue (id)->load(); }
    static void set (ChorusProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    static juce::StringArray names (const std::vector<Preset*>& list)
    {
        juce::StringArray result;
        for (auto* p : list)
            result.add (p->name);
        return result;
    }

    static void writePreset (const juce::File& file, const juce::String& dictBody)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody
                              + "</dict></plist>\n");
    }
};
} // namespace

TEST_F (Presets, FreshInstanceListsTheFactoryBankAndAppliesRainbow)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    const auto all = names (manager.filteredPresets());
    ASSERT_EQ (all.size(), 33);
    EXPECT_EQ (all[0], "DEFAULT");
    for (int i = 2; i < all.size(); ++i)
        EXPECT_LT (std::strcmp (all[i - 1].toRawUTF8(), all[i].toRawUTF8()), 0) << all[i - 1] << " / " << all[i];
    EXPECT_LT (all.indexOf ("BRIGHT NOISE"), all.indexOf ("BRIGHTENER"));
    EXPECT_EQ (manager.getCategories().size(), 4u);
    ASSERT_NE (manager.findCategory ("FACTORY"), nullptr);
    EXPECT_EQ (manager.findCategory ("FACTORY")->presetCount, 32);

    EXPECT_EQ (manager.lastLoadedPresetName(), "RAINBOW");
    EXPECT_FALSE (manager.modified.load());
    EXPECT_NEAR (value (processor, "DelayTime"), 7.67f, 0.01f);
    EXPECT_NEAR (value (processor, "ModulationDepthLeft"), 59.0f, 0.01f);
    EXPECT_NEAR (value (processor, "InputFilterResonance"), -6.477f, 0.01f);

    const auto& user = *manager.getUserCategory();
    EXPECT_EQ (user.displayName, "User Presets");
    EXPECT_EQ (user.image.getWidth(), 480);
    EXPECT_TRUE (user.image.hasAlphaChannel());
    EXPECT_EQ (user.image.getPixelAt (2, 2).getAlpha(), 0);              // transparent corner
    EXPECT_EQ (user.image.getPixelAt (240, 38), juce::Colours::white);    // white outline
}

TEST_F (Presets, ModifiedFollowsChangesAndLoads)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "Feedback", 0.5f);
    EXPECT_TRUE (manager.modified.load());

    // Asking again for the preset already loaded keeps the change.
    EXPECT_FALSE (manager.selectPresetByName ("rainbow", true) && ! manager.modified.load());
    EXPECT_NEAR (value (processor, "Feedback"), 0.5f, 1e-4f);
    EXPECT_TRUE (manager.modified.load());

    ASSERT_TRUE (manager.selectPresetByName ("Flangus", true));
    EXPECT_FALSE (manager.modified.load());
    EXPECT_EQ (manager.lastLoadedPresetName(), "FLANGUS");
    EXPECT_NEAR (value (processor, "Feedback"), 0.8673f, 1e-3f);
    EXPECT_EQ (value (processor, "DelayLineCount"), 1.0f);

    // Stored as 2.1 and 3.2: the count rounds on its way in.
    ASSERT_TRUE (manager.selectPresetByName ("ASYMMETRIC", true));
    EXPECT_EQ (value (processor, "DelayLineCount"), 2.0f);
    ASSERT_TRUE (manager.selectPresetByName ("slow panner", true));
    EXPECT_EQ (value (processor, "DelayLineCount"), 3.0f);

    EXPECT_FALSE (manager.selectPresetByName ("NO SUCH PRESET", true));
    EXPECT_EQ (manager.lastLoadedPresetName(), "SLOW PANNER");
}

TEST_F (Presets, SaveOverwriteAndDeleteUserPresets)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "DelayTime", 22.0f);

    ASSERT_TRUE (manager.savePreset ("My Sound", { "Warm", "PADS" }));
    const auto file = presetFolder().getChildFile ("My Sound.chprs");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (file.loadFileAsString().contains ("<string>pads</string>"));

    manager.selectedCategory = "USER";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "MY SOUND" }));
    manager.selectedCategory = {};
    EXPECT_TRUE (names (manager.filteredPresets()).contains ("MY SOUND"));

    // Load it back after changing things; then overwrite it.
    set (processor, "DelayTime", 3.0f);
    ASSERT_TRUE (manager.selectPresetByName ("my sound", true));
    EXPECT_NEAR (value (processor, "DelayTime"), 22.0f, 1e-3f);
    set (processor, "DelayTime", 11.0f);
    ASSERT_TRUE (manager.savePreset ("My Sound", {}));
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_FALSE (file.loadFileAsString().contains ("Categories"));
    // Selecting the overwritten preset applies the new file and clears the mark.
    EXPECT_TRUE (manager.modified.load());
    ASSERT_TRUE (manager.selectPresetByName ("My Sound", true));
    EXPECT_FALSE (manager.modified.load());
    EXPECT_EQ (manager.lastLoadedPresetName(), "MY SOUND");
    EXPECT_NEAR (value (processor, "DelayTime"), 11.0f, 1e-3f);

    // Deleting the loaded preset leaves no current preset; the host state
    // then names "Default".
    ASSERT_TRUE (manager.selectPresetByName ("MY SOUND", true));
    Preset* mine = manager.getLastLoadedPreset();
    ASSERT_NE (mine, nullptr);
    ASSERT_TRUE (manager.deletePreset (mine));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager.getLastLoadedPreset(), nullptr);
    EXPECT_EQ (manager.getCurrentPreset(), nullptr);
    EXPECT_FALSE (names (manager.filteredPresets()).contains ("MY SOUND"));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), int (state.getSize()))->getStringAttribute ("PresetName"),
               "Default");

    // Factory presets are not files: nothing to delete.
    manager.selectPresetByName ("RAINBOW", false);
    EXPECT_FALSE (manager.deletePreset (manager.getLastLoadedPreset()));
}

TEST_F (Presets, OverwritesAndDeletesTheFileThatProducedThePresetWhateverItsCase)
{
    writePreset (presetFolder().getChildFile ("Mixed Case.chprs"), "<key>DryWet</key><real>40</real>");
    writePreset (presetFolder().getChildFile ("MIXED CASE OTHER.chprs"), "<key>DryWet</key><real>40</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    // Saving under the listed (upper-case) name overwrites the stored file rather than adding a second one.
    ASSERT_TRUE (manager.selectPresetByName ("mixed case", true));
    processor.getParameters().getParameter ("DryWet")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (manager.savePreset ("MIXED CASE", {}));
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*.chprs"), 2);
    EXPECT_FALSE (presetFolder().getChildFile ("Mixed Case.chprs").loadFileAsString().contains ("<real>40</real>"));

    ASSERT_TRUE (manager.selectPresetByName ("mixed case", false));
    ASSERT_TRUE (manager.deletePreset (manager.getLastLoadedPreset()));
    EXPECT_FALSE (presetFolder().getChildFile ("Mixed Case.chprs").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("MIXED CASE OTHER.chprs").exists());
}

TEST_F (Presets, OlderLocationIsListedUnlessShadowedAndSavingRemovesIt)
{
    writePreset (userFolder().getChildFile ("Old One.chprs"), "<key>DryWet</key><real>10</real>");
    writePreset (userFolder().getChildFile ("Both.chprs"), "<key>DryWet</key><real>11</real>");
    writePreset (presetFolder().getChildFile ("Both.chprs"), "<key>DryWet</key><real>12</real>");

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    manager.selectedCategory = "USER";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "BOTH", "OLD ONE" }));
    ASSERT_TRUE (manager.selectPresetByName ("both", true));
    EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);

    ASSERT_TRUE (manager.savePreset ("Old One", {}));
    EXPECT_FALSE (userFolder().getChildFile ("Old One.chprs").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Old One.chprs").existsAsFile());
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "BOTH", "OLD ONE" }));
}

TEST_F (Presets, NamesThatCouldLeaveThePresetFolderAreRefused)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    const char* refused[] = { "", " ", "../Escape", "..", ".", "a/b", "a\\b", "C:evil", "x:y", "tab\there", "line\nbreak",
                              "con", "NUL.txt", "com1", "trailing.", " leading", "what?", "star*", "pipe|", "<angle>",
                              "quote\"" };
    for (const char* name : refused)
    {
        EXPECT_FALSE (PresetManager::isValidPresetName (name)) << name;
        EXPECT_FALSE (manager.savePreset (name, {})) << name;
    }
    EXPECT_TRUE (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
    EXPECT_FALSE (userFolder().getChildFile ("Escape.chprs").exists());
    EXPECT_FALSE (userFolder().getParentDirectory().getChildFile ("Escape.chprs").exists());

    for (const char* name : { "My Sound", "Ünïcödé Pad", "v1.2 bright", "a-b_c (2)" })
        EXPECT_TRUE (manager.savePreset (name, {})) << name;
}

TEST_F (Presets, FailedSaveLeavesNothingBehind)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    // A folder (not empty) where the file should go makes the final move fail.
    presetFolder().getChildFile ("Blocked.chprs").getChildFile ("inside").create();
    EXPECT_FALSE (manager.savePreset ("Blocked", {}));
    EXPECT_TRUE (presetFolder().getChildFile ("Blocked.chprs").isDirectory());
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}

TEST_F (Presets, MalformedFilesLoadAsDefaults)
{
    presetFolder().createDirectory();
    presetFolder().getChildFile ("Broken.chprs").replaceWithText ("<plist><dict><key>DryWet</key><real>12");
    writePreset (presetFolder().getChildFile ("Partial.chprs"), "<key>DelayTime</key><real>9</real><key>Nope</key><real>1</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    ASSERT_TRUE (manager.selectPresetByName ("BROKEN", true));
    EXPECT_NEAR (value (processor, "DryWet"), 50.0f, 1e-4f);
    EXPECT_NEAR (value (processor, "DelayTime"), 15.0f, 1e-4f);
    ASSERT_TRUE (manager.selectPresetByName ("PARTIAL", true));
    EXPECT_NEAR (value (processor, "DelayTime"), 9.0f, 1e-4f);
    EXPECT_NEAR (value (processor, "ModulationDepthLeft"), 30.0f, 1e-4f); // the default, not Rainbow's 59
}

TEST_F (Presets, FavouritesFilterAndPersistAcrossInstances)
{
    {
        ChorusProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.selectedCategory = "FAVOURITES";
        EXPECT_TRUE (manager.filteredPresets().empty());

        ASSERT_TRUE (manager.selectPresetByName ("FLANGUS", false));
        manager.getLastLoadedPreset()->setFavourite (true);
        manager.saveFavourites();
        EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "FLANGUS" }));
    }
    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("VELMOR/VELMOR Chorus/VELMOR Chorus.settings");
    EXPECT_TRUE (settings.existsAsFile());

    ChorusProcessor again;
    auto& manager = again.getPresetManager();
    manager.selectedCategory = "FAVOURITES";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "FLANGUS" }));

    // Unknown presets, other categories and malformed lines are ignored.
    manager.applyFavourites ("FACTORY/NO SUCH ONE\nUSER/RAINBOW\nFACTORY/RAINBOW/EXTRA\njunk\n\nFACTORY/DEEP CHORUS\n");
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "DEEP CHORUS" }));
    for (const auto& p : manager.getPresets())
        EXPECT_LE (p->categories.indexOf ("FAVOURITES"), p->categories.size() - 1);
}

TEST_F (Presets, SearchAndTagFilters)
{
    writePreset (presetFolder().getChildFile ("Tagged.chprs"),
                 "<key>Categories</key><array><string>pads</string><string></string></array>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    manager.searchText = "DeeP";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "DEEP CHORUS", "DEEP TEXTURE" }));
    manager.selectedCategory = "USER";
    EXPECT_TRUE (manager.filteredPresets().empty());

    manager.searchText = {};
    manager.selectedTags = { "pads" };
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "TAGGED" }));
    manager.selectedCategory = {};
    manager.selectedTags = { "nothing" };
    EXPECT_TRUE (manager.filteredPresets().empty());
}

TEST (PresetEntries, FavouriteMarksNamesAndOrders)
{
    PresetCategory pack ("FACTORY", Pack);
    auto preset = Preset::fromArchive (7, "Presets/Factory/Mono Vibrato.chprs", "chprs", &pack, {});
    EXPECT_EQ (preset->name, "MONO VIBRATO");
    EXPECT_EQ (preset->archiveIndex, 7);
    EXPECT_EQ (preset->categories, juce::StringArray ({ "ALL", "FACTORY" }));

    preset->setFavourite (true);
    preset->setFavourite (true);
    preset->setFavourite (false);
    EXPECT_EQ (preset->categories, juce::StringArray ({ "ALL", "FACTORY" }));
    EXPECT_FALSE (preset->isFavourite);

    auto user = Preset::fromUserFile (juce::File ("/tmp/x/My.Sound.chprs"), nullptr, {});
    EXPECT_EQ (user->name, "MY.SOUND");
    auto byDefault = Preset::makeDefault (&pack);
    EXPECT_TRUE (presetOrder (byDefault.get(), preset.get()));
    EXPECT_FALSE (presetOrder (preset.get(), byDefault.get()));

    PresetCategory all ("ALL", All), user2 ("USER", User), favourites ("FAVOURITES", Favourites), zeta ("ZETA", Pack),
        maker ("ZZZ", Pack);
    PackInfo info;
    info.isMakerPack = true;
    info.displayName = "Zed";
    maker.apply (info);
    std::vector<PresetCategory*> order { &zeta, &maker, &favourites, &user2, &all };
    std::sort (order.begin(), order.end(), categoryOrder);
    EXPECT_EQ (order, (std::vector<PresetCategory*> { &all, &user2, &favourites, &maker, &zeta }));
    EXPECT_EQ (maker.displayName, "Zed");
}

TEST_F (Presets, HostileFilesInTheUserFolderNeitherHangNorCrash)
{
    // Inputs that make JUCE's XML parser loop, overrun or recurse endlessly.
    writePreset (presetFolder().getChildFile ("Loop.chprs"), "<key>DryWet</key><?x?>a<real>40</real>");
    presetFolder().getChildFile ("Entity.chprs").replaceWithText (
        "<!DOCTYPE p [<!ENTITY a \"x&a;\">]><plist><dict><key>DryWet</key><real>&a;</real></dict></plist>");
    const char overlong[] = { '<', 'p', 'l', 'i', 's', 't', '>', char (0xc0), char (0xbc), 'x', 0 };
    presetFolder().getChildFile ("Overlong.chprs").replaceWithText (juce::String::fromUTF8 (overlong));

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    for (const char* name : { "LOOP", "ENTITY", "OVERLONG" })
    {
        ASSERT_TRUE (manager.selectPresetByName (name, true)) << name;
        EXPECT_NEAR (value (processor, "DryWet"), 50.0f, 1e-4f) << name; // loads as the defaults
    }
}
