// The preset manager inside a real chorus processor, with the documents and
// settings folders of a temporary home (see JuceTestMain.cpp).
#include "chorus/ChorusProcessor.h"
#include "presets/PresetParser.h"

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each test starts with the product's folders removed from both the documents and the
// application-data locations, so presets, favourites and settings from one test never reach the
// next.
class Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents().getChildFile ("VELMOR").deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VELMOR").deleteRecursively();
    }

    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
    // userFolder is the older location. presetFolder, inside it, is where saves now go, as the
    // shadowing tests show.
    static juce::File userFolder() { return documents().getChildFile ("VELMOR/VELMOR Chorus"); }
    static juce::File presetFolder() { return userFolder().getChildFile ("Presets"); }

    // Reads the plain value that the restore and load paths write, not the normalised one.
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

    // The favourites file. Its bytes and its folder's listing are compared before and after failed
    // writes.
    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("VELMOR/VELMOR Chorus/VELMOR Chorus.settings");
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // Every name in a folder, hidden ones included.
    static juce::StringArray listing (const juce::File& folder)
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }

    // Considers only user-file entries, so a user RAINBOW is found even beside the factory
    // RAINBOW. Returns null when none matches.
    static Preset* userPreset (PresetManager& manager, const juce::String& name)
    {
        for (const auto& p : manager.getPresets())
            if (p->type == UserFile && p->name == name)
                return p.get();
        return nullptr;
    }

    // Creates the parent folder first. An empty body gives a preset file with no keys at all.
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
    // 33 entries: the 32 factory presets plus DEFAULT.
    ASSERT_EQ (all.size(), 33);
    // DEFAULT comes first whatever its name, so the order check starts with the pair after it.
    EXPECT_EQ (all[0], "DEFAULT");
    // strcmp compares bytes. A space sorts before letters, so "BRIGHT NOISE" precedes
    // "BRIGHTENER", as the next line checks.
    for (int i = 2; i < all.size(); ++i)
        EXPECT_LT (std::strcmp (all[i - 1].toRawUTF8(), all[i].toRawUTF8()), 0) << all[i - 1] << " / " << all[i];
    EXPECT_LT (all.indexOf ("BRIGHT NOISE"), all.indexOf ("BRIGHTENER"));
    EXPECT_EQ (manager.getCategories().size(), 4u);
    ASSERT_NE (manager.findCategory ("FACTORY"), nullptr);
    // Of the 33 listed, 32 belong to FACTORY; DEFAULT is not counted there.
    EXPECT_EQ (manager.findCategory ("FACTORY")->presetCount, 32);

    EXPECT_EQ (manager.lastLoadedPresetName(), "RAINBOW");
    EXPECT_FALSE (manager.modified.load());
    EXPECT_NEAR (value (processor, "DelayTime"), 7.67f, 0.01f);
    EXPECT_NEAR (value (processor, "ModulationDepthLeft"), 59.0f, 0.01f);
    EXPECT_NEAR (value (processor, "InputFilterResonance"), -6.477f, 0.01f);

    // The user category's image is 480 pixels wide, with a transparent corner at (2, 2) and a
    // white outline at (240, 38), halfway across.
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
    // Setting a parameter through the host path marks the loaded preset as modified.
    set (processor, "Feedback", 0.5f);
    EXPECT_TRUE (manager.modified.load());

    // Asking again for the preset already loaded is refused and keeps the change.
    EXPECT_FALSE (manager.loadPreset (manager.getLastLoadedPreset()));
    // Matching by name ignores case. For the preset already loaded the call still returns true,
    // yet Feedback keeps the edited 0.5.
    EXPECT_TRUE (manager.selectPresetByName ("rainbow", true));
    EXPECT_NEAR (value (processor, "Feedback"), 0.5f, 1e-4f);
    EXPECT_TRUE (manager.modified.load());

    // A different preset applies its values and clears the mark.
    ASSERT_TRUE (manager.selectPresetByName ("Flangus", true));
    EXPECT_FALSE (manager.modified.load());
    EXPECT_EQ (manager.lastLoadedPresetName(), "FLANGUS");
    EXPECT_NEAR (value (processor, "Feedback"), 0.8673f, 1e-3f);
    EXPECT_EQ (value (processor, "DelayLineCount"), 1.0f);

    // Stored as 2.1 and 3.2: the count rounds on its way in.
    ASSERT_TRUE (manager.selectPresetByName ("ASYMMETRIC", true));
    // The file stores 2.1 lines; the count arrives as 2, and 3.2 arrives as 3 for SLOW PANNER.
    EXPECT_EQ (value (processor, "DelayLineCount"), 2.0f);
    ASSERT_TRUE (manager.selectPresetByName ("slow panner", true));
    EXPECT_EQ (value (processor, "DelayLineCount"), 3.0f);

    // An unknown name returns false and leaves SLOW PANNER current.
    EXPECT_FALSE (manager.selectPresetByName ("NO SUCH PRESET", true));
    EXPECT_EQ (manager.lastLoadedPresetName(), "SLOW PANNER");
}

TEST_F (Presets, SaveOverwriteAndDeleteUserPresets)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "DelayTime", 22.0f);

    // The categories are given in mixed case, and the file stores them lower-cased, as the "pads"
    // check shows.
    ASSERT_TRUE (manager.savePreset ("My Sound", { "Warm", "PADS" }));
    const auto file = presetFolder().getChildFile ("My Sound.chprs");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (file.loadFileAsString().contains ("<string>pads</string>"));

    // selectedCategory filters the list; an empty value shows every category again.
    manager.selectedCategory = "USER";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "MY SOUND" }));
    manager.selectedCategory = {};
    EXPECT_TRUE (names (manager.filteredPresets()).contains ("MY SOUND"));

    // Load it back after changing things; then overwrite it.
    set (processor, "DelayTime", 3.0f);
    ASSERT_TRUE (manager.selectPresetByName ("my sound", true));
    EXPECT_NEAR (value (processor, "DelayTime"), 22.0f, 1e-3f);
    set (processor, "DelayTime", 11.0f);
    // Saving with an empty category list drops the Categories key and rewrites the same file,
    // leaving one file in the folder.
    ASSERT_TRUE (manager.savePreset ("My Sound", {}));
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_FALSE (file.loadFileAsString().contains ("Categories"));
    // Selecting the overwritten preset applies the new file and clears the mark.
    EXPECT_TRUE (manager.modified.load());
    // Selecting the preset re-reads the file and restores DelayTime 11.
    ASSERT_TRUE (manager.selectPresetByName ("My Sound", true));
    EXPECT_FALSE (manager.modified.load());
    EXPECT_EQ (manager.lastLoadedPresetName(), "MY SOUND");
    EXPECT_NEAR (value (processor, "DelayTime"), 11.0f, 1e-3f);

    // Deleting the loaded preset leaves no current preset; its sound still
    // plays, named as a preset this computer lacks: shown as "*MY SOUND" and
    // kept under that name in the host state, so that a saved project does
    // not claim to hold "Default".
    ASSERT_TRUE (manager.selectPresetByName ("MY SOUND", true));
    Preset* mine = manager.getLastLoadedPreset();
    ASSERT_NE (mine, nullptr);
    ASSERT_TRUE (manager.deletePreset (mine));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager.getLastLoadedPreset(), nullptr);
    EXPECT_EQ (manager.getCurrentPreset(), nullptr);
    EXPECT_FALSE (names (manager.filteredPresets()).contains ("MY SOUND"));
    // After deletion the name survives as the missing preset's name and is still displayed.
    EXPECT_EQ (manager.missingPresetName(), "MY SOUND");
    EXPECT_EQ (manager.displayedPresetName(), "MY SOUND");
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), int (state.getSize()));
    // The host state keeps the deleted preset's name and marks it as a user preset.
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "MY SOUND");
    EXPECT_TRUE (xml->getBoolAttribute ("IsUserPreset")) << xml->toString();

    // Factory presets are not files: nothing to delete.
    manager.selectPresetByName ("RAINBOW", false);
    // Selecting a factory preset makes deletePreset return false, since there is no file to
    // remove.
    EXPECT_FALSE (manager.deletePreset (manager.getLastLoadedPreset()));
}

TEST_F (Presets, OverwritesAndDeletesTheFileThatProducedThePresetWhateverItsCase)
{
    // A second file whose name extends the first in upper case, so a save or delete that matched
    // the wrong entry would touch it.
    writePreset (presetFolder().getChildFile ("Mixed Case.chprs"), "<key>DryWet</key><real>40</real>");
    writePreset (presetFolder().getChildFile ("MIXED CASE OTHER.chprs"), "<key>DryWet</key><real>40</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    // Saving under the listed (upper-case) name overwrites the stored file rather than adding a second one.
    ASSERT_TRUE (manager.selectPresetByName ("mixed case", true));
    // Normalised 0.9 makes DryWet differ from 40, so the rewritten file can be told apart.
    processor.getParameters().getParameter ("DryWet")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (manager.savePreset ("MIXED CASE", {}));
    // Still two files: the save under the upper-case name rewrote "Mixed Case.chprs" instead of
    // adding another file.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*.chprs"), 2);
    EXPECT_FALSE (presetFolder().getChildFile ("Mixed Case.chprs").loadFileAsString().contains ("<real>40</real>"));

    ASSERT_TRUE (manager.selectPresetByName ("mixed case", false));
    ASSERT_TRUE (manager.deletePreset (manager.getLastLoadedPreset()));
    EXPECT_FALSE (presetFolder().getChildFile ("Mixed Case.chprs").exists());
    // Deleting removes only the loaded preset's own file; the other file stays.
    EXPECT_TRUE (presetFolder().getChildFile ("MIXED CASE OTHER.chprs").exists());
}

TEST_F (Presets, OlderLocationIsListedUnlessShadowedAndSavingRemovesIt)
{
    // Old One exists only in the older location; Both exists in both, with DryWet 11 in the old
    // one and 12 in the new one.
    writePreset (userFolder().getChildFile ("Old One.chprs"), "<key>DryWet</key><real>10</real>");
    writePreset (userFolder().getChildFile ("Both.chprs"), "<key>DryWet</key><real>11</real>");
    writePreset (presetFolder().getChildFile ("Both.chprs"), "<key>DryWet</key><real>12</real>");

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    manager.selectedCategory = "USER";
    // BOTH is listed once, and loading it gives 12, so the new folder's file shadows the old one.
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "BOTH", "OLD ONE" }));
    ASSERT_TRUE (manager.selectPresetByName ("both", true));
    EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);

    // Saving OLD ONE writes it into the new folder and removes the old file, so each name is still
    // listed once.
    ASSERT_TRUE (manager.savePreset ("Old One", {}));
    EXPECT_FALSE (userFolder().getChildFile ("Old One.chprs").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Old One.chprs").existsAsFile());
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "BOTH", "OLD ONE" }));
}

TEST_F (Presets, NamesThatCouldLeaveThePresetFolderAreRefused)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    // The refused names cover blank names, path separators and dot segments, colons, control
    // characters, reserved device names with or without an extension, a trailing dot, a leading
    // space, and wildcard or quoting characters.
    const char* refused[] = { "", " ", "../Escape", "..", ".", "a/b", "a\\b", "C:evil", "x:y", "tab\there", "line\nbreak",
                              "con", "NUL.txt", "com1", "trailing.", " leading", "what?", "star*", "pipe|", "<angle>",
                              "quote\"" };
    for (const char* name : refused)
    {
        EXPECT_FALSE (PresetManager::isValidPresetName (name)) << name;
        // Both the static check and savePreset refuse each name, and nothing is written anywhere,
        // including above the user folder.
        EXPECT_FALSE (manager.savePreset (name, {})) << name;
    }
    EXPECT_TRUE (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
    EXPECT_FALSE (userFolder().getChildFile ("Escape.chprs").exists());
    EXPECT_FALSE (userFolder().getParentDirectory().getChildFile ("Escape.chprs").exists());

    // Non-ASCII letters, inner dots, hyphens, underscores and brackets are all accepted.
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
    // No stray or temporary file is left beside the blocking directory.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}

TEST_F (Presets, KeysMissingFromAFileLoadAsDefaults)
{
    // Nope is not a parameter and is ignored. Every parameter the file leaves out takes its
    // default.
    writePreset (presetFolder().getChildFile ("Partial.chprs"), "<key>DelayTime</key><real>9</real><key>Nope</key><real>1</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    ASSERT_TRUE (manager.selectPresetByName ("PARTIAL", true));
    EXPECT_NEAR (value (processor, "DelayTime"), 9.0f, 1e-4f);
    EXPECT_NEAR (value (processor, "ModulationDepthLeft"), 30.0f, 1e-4f); // the default, not Rainbow's 59
}

// Presets saved before the tempo sync existed (every factory preset among
// them) play with the sync off and the note at its default, whatever was
// playing before, and load unmodified; presets saved now keep both.
TEST_F (Presets, PresetsWithoutTheTempoSyncLoadItOffAndSavedOnesKeepIt)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "ModulationSync", 1.0f);
    set (processor, "ModulationNote", 14.0f);
    // DEEP CHORUS has no sync keys, so loading it turns sync off and sets the note to 3, whatever
    // was set before.
    ASSERT_TRUE (manager.selectPresetByName ("DEEP CHORUS", true));
    EXPECT_EQ (value (processor, "ModulationSync"), 0.0f);
    EXPECT_EQ (value (processor, "ModulationNote"), 3.0f);
    EXPECT_FALSE (manager.modified.load());

    set (processor, "ModulationSync", 1.0f);
    set (processor, "ModulationNote", 14.0f);
    // A preset saved now writes both sync keys.
    ASSERT_TRUE (manager.savePreset ("Synced", {}));
    const auto text = presetFolder().getChildFile ("Synced.chprs").loadFileAsString();
    EXPECT_TRUE (text.contains ("<key>ModulationSync</key>")) << text;
    // The note is stored by name: 14 is written as "1/16", and the clean-file test below sees 3
    // written as "1 bar".
    EXPECT_TRUE (text.contains ("<string>1/16</string>")) << text;

    // Loading another preset first makes sure SYNCED is not the preset already loaded, which would
    // refuse the reload.
    ASSERT_TRUE (manager.selectPresetByName ("DEEP CHORUS", true));
    ASSERT_TRUE (manager.selectPresetByName ("SYNCED", true));
    EXPECT_EQ (value (processor, "ModulationSync"), 1.0f);
    EXPECT_EQ (value (processor, "ModulationNote"), 14.0f);
    EXPECT_FALSE (manager.modified.load());
}

TEST_F (Presets, FavouritesFilterAndPersistAcrossInstances)
{
    {
        ChorusProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.selectedCategory = "FAVOURITES";
        EXPECT_TRUE (manager.filteredPresets().empty());

        ASSERT_TRUE (manager.selectPresetByName ("FLANGUS", false));
        ASSERT_TRUE (manager.setFavourite (manager.getLastLoadedPreset(), true));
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
    // Each line is a category and a name. Unknown names, USER/RAINBOW (RAINBOW is not a user
    // preset), lines with extra parts, junk and blank lines are skipped. The call also replaced
    // the earlier FLANGUS star.
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "DEEP CHORUS" }));
    // Each preset carries FAVOURITES at most once in its category list; only DEEP CHORUS carries
    // it here.
    for (const auto& p : manager.getPresets())
    {
        int marks = 0;
        for (const auto& c : p->categories)
            marks += c == "FAVOURITES" ? 1 : 0;
        EXPECT_EQ (marks, p->name == "DEEP CHORUS" ? 1 : 0) << p->name;
    }
}

TEST_F (Presets, SearchAndTagFilters)
{
    writePreset (presetFolder().getChildFile ("Tagged.chprs"),
                 "<key>Categories</key><array><string>pads</string><string></string></array>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    // Search ignores case. Combined with the USER category it finds nothing, since both DEEP
    // presets are factory ones.
    manager.searchText = "DeeP";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "DEEP CHORUS", "DEEP TEXTURE" }));
    manager.selectedCategory = "USER";
    EXPECT_TRUE (manager.filteredPresets().empty());

    manager.searchText = {};
    // The tag filter matches the stored lower-case tag. TAGGED is a user file, so it still shows
    // under USER.
    manager.selectedTags = { "pads" };
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "TAGGED" }));
    manager.selectedCategory = {};
    manager.selectedTags = { "nothing" };
    EXPECT_TRUE (manager.filteredPresets().empty());
}

TEST (PresetEntries, FavouriteMarksNamesAndOrders)
{
    PresetCategory pack ("FACTORY", Pack);
    // The name is the file's stem upper-cased. The index is kept, and the categories are ALL plus
    // the pack's name.
    auto preset = Preset::fromArchive (7, "Presets/Factory/Mono Vibrato.chprs", "chprs", &pack, {});
    EXPECT_EQ (preset->name, "MONO VIBRATO");
    EXPECT_EQ (preset->archiveIndex, 7);
    EXPECT_EQ (preset->categories, juce::StringArray ({ "ALL", "FACTORY" }));

    // Starring twice and then clearing once leaves the categories as before, so the mark is added
    // at most once and removed completely.
    preset->setFavourite (true);
    preset->setFavourite (true);
    preset->setFavourite (false);
    EXPECT_EQ (preset->categories, juce::StringArray ({ "ALL", "FACTORY" }));
    EXPECT_FALSE (preset->isFavourite);

    auto user = Preset::fromUserFile (juce::File ("/tmp/x/My.Sound.chprs"), nullptr, {});
    // Only the last extension is stripped: "My.Sound.chprs" gives MY.SOUND.
    EXPECT_EQ (user->name, "MY.SOUND");
    auto byDefault = Preset::makeDefault (&pack);
    // presetOrder puts the default entry before any other preset, and never after.
    EXPECT_TRUE (presetOrder (byDefault.get(), preset.get()));
    EXPECT_FALSE (presetOrder (preset.get(), byDefault.get()));

    PresetCategory all ("ALL", All), user2 ("USER", User), favourites ("FAVOURITES", Favourites), zeta ("ZETA", Pack),
        maker ("ZZZ", Pack);
    PackInfo info;
    info.isMakerPack = true;
    info.displayName = "Zed";
    maker.apply (info);
    std::vector<PresetCategory*> order { &zeta, &maker, &favourites, &user2, &all };
    // Sorted order is ALL, USER, FAVOURITES, then the maker pack before the plain pack, even
    // though "ZZZ" sorts after "ZETA".
    std::sort (order.begin(), order.end(), categoryOrder);
    EXPECT_EQ (order, (std::vector<PresetCategory*> { &all, &user2, &favourites, &maker, &zeta }));
    EXPECT_EQ (maker.displayName, "Zed");
}

TEST_F (Presets, HostileFilesInTheUserFolderNeitherHangNorCrash)
{
    // Inputs that make JUCE's XML parser loop, overrun or recurse endlessly.
    writePreset (presetFolder().getChildFile ("Loop.chprs"), "<key>DryWet</key><?x?>a<real>40</real>");
    // The entity refers to itself, so expanding it could never finish.
    presetFolder().getChildFile ("Entity.chprs").replaceWithText (
        "<!DOCTYPE p [<!ENTITY a \"x&a;\">]><plist><dict><key>DryWet</key><real>&a;</real></dict></plist>");
    const char overlong[] = { '<', 'p', 'l', 'i', 's', 't', '>', char (0xc0), char (0xbc), 'x', 0 };
    presetFolder().getChildFile ("Overlong.chprs").replaceWithText (juce::String::fromUTF8 (overlong));

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    // DryWet 61 on top of RAINBOW gives a known state that each refused load must leave intact.
    set (processor, "DryWet", 61.0f);
    for (const char* name : { "LOOP", "ENTITY", "OVERLONG" })
    {
        // Listed, but refused when loaded: nothing changes.
        EXPECT_EQ (manager.load (manager.findPresetByName (name, UserFile)), PresetManager::LoadResult::unreadable) << name;
        EXPECT_NEAR (value (processor, "DryWet"), 61.0f, 1e-4f) << name;
        EXPECT_EQ (manager.lastLoadedPresetName(), "RAINBOW");
    }
}

namespace
{
// Parameter ids in creation order, the order in which saved preset keys and host-state children
// appear.
const char* const creationOrder[] = { "InputGain",  "InputFilterFrequency", "InputFilterResonance", "InputFilterType",
                                      "DelayTime",  "DelayLineCount",       "DelayLinesOffset",     "StereoWidth",
                                      "Feedback",   "ModulationRate",       "EqualDepths",          "ModulationDepthLeft",
                                      "ModulationDepthRight", "DryWet", "ModulationSync", "ModulationNote" };
} // namespace

TEST_F (Presets, FailedWritesLeaveEveryFileAsItWasAndReportIt)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "DelayTime", 22.0f);
    ASSERT_TRUE (manager.savePreset ("Mine", {}));
    // Starring a preset writes the settings file, so there is a file to compare after the failed
    // writes.
    ASSERT_TRUE (manager.setFavourite (manager.getPresets()[3].get(), true));

    const auto file = presetFolder().getChildFile ("Mine.chprs");
    const auto presetBefore = bytesOf (file);
    const auto settingsBefore = bytesOf (settingsFile());
    // The preset is above 512 bytes, so the 512-byte limit below stops its write partway.
    ASSERT_GT (presetBefore.getSize(), 512u);
    const auto presetFolderBefore = listing (presetFolder());
    const auto settingsFolderBefore = listing (settingsFile().getParentDirectory());

    set (processor, "DelayTime", 5.0f);
    {
        // Room for part of a preset, and for none of the settings file.
        const FileSizeLimit limit (512);
        // Three save paths (overwriting by entry, by name in another case, and a new name) each
        // report writeFailed under the limit.
        EXPECT_EQ (manager.savePreset (userPreset (manager, "MINE"), {}).problem, PresetManager::SaveResult::writeFailed);
        EXPECT_EQ (manager.savePreset ("mine", {}).problem, PresetManager::SaveResult::writeFailed);
        EXPECT_EQ (manager.savePreset ("Fresh", {}).problem, PresetManager::SaveResult::writeFailed);
    }
    {
        // 8 bytes leaves no room for the settings file, so starring fails and the in-memory flag
        // stays off.
        const FileSizeLimit limit (8);
        EXPECT_FALSE (manager.setFavourite (manager.getPresets()[4].get(), true));
        EXPECT_FALSE (manager.getPresets()[4]->isFavourite);
    }
    // Byte-for-byte comparisons show the originals were neither truncated nor replaced.
    EXPECT_EQ (bytesOf (file), presetBefore);
    EXPECT_EQ (bytesOf (settingsFile()), settingsBefore);
    EXPECT_EQ (listing (presetFolder()), presetFolderBefore); // no temporary file left
    EXPECT_EQ (listing (settingsFile().getParentDirectory()), settingsFolderBefore);
    manager.selectedCategory = "USER";
    // The failed save of Fresh adds no entry to the list.
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "MINE" }));

    // With room again the same saves go through, whole.
    const auto saved = manager.savePreset (userPreset (manager, "MINE"), {});
    ASSERT_TRUE (saved);
    ASSERT_TRUE (manager.loadPreset (saved.preset));
    // The save wrote the edited DelayTime 5, and loading the file back applies it.
    EXPECT_NEAR (value (processor, "DelayTime"), 5.0f, 1e-4f);
    // With room again the star is kept.
    EXPECT_TRUE (manager.setFavourite (manager.getPresets()[4].get(), true));
    ChorusProcessor again;
    again.getPresetManager().selectedCategory = "FAVOURITES";
    // Two favourites reach a new instance: the preset starred first and the one starred now.
    EXPECT_EQ (again.getPresetManager().filteredPresets().size(), 2u);
}

TEST_F (Presets, BuiltInNamesAreRefusedAndUserFilesSharingThemStayTheUsers)
{
    // A user file named like a factory preset, with DryWet 12.
    writePreset (presetFolder().getChildFile ("Rainbow.chprs"), "<key>DryWet</key><real>12</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    for (const char* name : { "Rainbow", "rainbow", "FLANGUS", "Deep chorus", "Default", "DEFAULT", "default" })
    {
        // Factory names and DEFAULT are reserved in any case. Each save reports reservedName and
        // writes nothing, so the user's file keeps its 12.
        EXPECT_TRUE (manager.isReservedPresetName (name)) << name;
        EXPECT_EQ (manager.savePreset (name, {}).problem, PresetManager::SaveResult::reservedName) << name;
    }
    EXPECT_EQ (listing (presetFolder()), juce::StringArray ({ "Rainbow.chprs" }));
    EXPECT_TRUE (presetFolder().getChildFile ("Rainbow.chprs").loadFileAsString().contains ("<real>12</real>"));

    // Loading, saving, restoring from the host, starring and deleting the
    // user's RAINBOW all act on it and its file, never on the factory one.
    auto* mine = userPreset (manager, "RAINBOW");
    ASSERT_NE (mine, nullptr);
    // hasUserPreset matches the name in any case.
    EXPECT_TRUE (manager.hasUserPreset ("rainbow"));
    ASSERT_TRUE (manager.loadPreset (mine));
    EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);

    set (processor, "DryWet", 70.0f);
    // Saving through the user entry keeps it a UserFile and rewrites Rainbow.chprs with DryWet 70.
    const auto saved = manager.savePreset (mine, {});
    ASSERT_TRUE (saved);
    EXPECT_EQ (saved.preset->type, UserFile);
    EXPECT_TRUE (presetFolder().getChildFile ("Rainbow.chprs").loadFileAsString().contains ("<real>70</real>"));
    ASSERT_TRUE (manager.loadPreset (saved.preset));
    EXPECT_NEAR (value (processor, "DryWet"), 70.0f, 1e-4f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    {
        ChorusProcessor restored;
        // The restore resolves RAINBOW to the user entry that was loaded, not to the factory
        // preset.
        restored.setStateInformation (state.getData(), int (state.getSize()));
        ASSERT_NE (restored.getPresetManager().getLastLoadedPreset(), nullptr);
        EXPECT_EQ (restored.getPresetManager().getLastLoadedPreset()->type, UserFile);
        EXPECT_NEAR (value (restored, "DryWet"), 70.0f, 1e-4f);
    }

    ASSERT_TRUE (manager.setFavourite (userPreset (manager, "RAINBOW"), true));
    {
        ChorusProcessor next;
        // In a new instance only the user RAINBOW is starred; the factory one is not.
        for (const auto& p : next.getPresetManager().getPresets())
            EXPECT_EQ (p->isFavourite, p->type == UserFile) << p->name;
    }

    ASSERT_TRUE (manager.deletePreset (userPreset (manager, "RAINBOW")));
    EXPECT_TRUE (listing (presetFolder()).isEmpty());
    // With the user file gone, the name resolves to the factory preset again.
    ASSERT_TRUE (manager.selectPresetByName ("RAINBOW", true));
    EXPECT_EQ (manager.getLastLoadedPreset()->type, Factory);
}

TEST_F (Presets, SaveWritesTheFileThePresetCameFrom)
{
    // Two files whose names differ only in case (one is listed), and one in
    // the older location.
    writePreset (presetFolder().getChildFile ("PAD.chprs"), "<key>DryWet</key><real>21</real>");
    // On a case-sensitive filesystem both files exist, as the final listing confirms; only one of
    // them is listed as PAD.
    writePreset (presetFolder().getChildFile ("Pad.chprs"), "<key>DryWet</key><real>22</real>");
    writePreset (userFolder().getChildFile ("Old.chprs"), "<key>DryWet</key><real>23</real>");
    // Pad.chprs's bytes are kept to show that nothing ever writes to it.
    const auto otherPad = bytesOf (presetFolder().getChildFile ("Pad.chprs"));
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    // PAD loads 21 from its listed file; OLD loads 23 from the older location.
    for (const auto& [name, dryWet] : { std::pair<const char*, float> { "PAD", 21.0f }, { "OLD", 23.0f } })
    {
        SCOPED_TRACE (name);
        auto* preset = userPreset (manager, name);
        ASSERT_NE (preset, nullptr);
        // The path is captured before the save, so the check reads the file the entry came from
        // rather than one derived from its name.
        const juce::File file (preset->filePath);
        ASSERT_TRUE (manager.loadPreset (preset));
        EXPECT_NEAR (value (processor, "DryWet"), dryWet, 1e-4f);
        set (processor, "DryWet", 90.0f);
        // Saving through the entry rewrites its own file in place; OLD is not moved, as the
        // listing below shows.
        ASSERT_TRUE (manager.savePreset (preset, {}));
        EXPECT_TRUE (file.loadFileAsString().contains ("<real>90</real>"));
    }
    EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Pad.chprs")), otherPad);
    EXPECT_EQ (listing (presetFolder()), juce::StringArray ({ "PAD.chprs", "Pad.chprs" }));
    manager.selectedCategory = "USER";
    EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "OLD", "PAD" }));
}

TEST_F (Presets, OddFolderEntriesAreSkippedAndLeftAlone)
{
    presetFolder().createDirectory();
    const auto folder = presetFolder();
    // A named pipe, symlinks to /dev/zero and to a missing target, a symlink to a real preset, a
    // folder, and a file of 3 << 20 = 3145728 spaces all carry the preset extension.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.chprs").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (::symlink ("/dev/zero", folder.getChildFile ("Zero.chprs").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/nonexistent/x", folder.getChildFile ("Dangling.chprs").getFullPathName().toRawUTF8()), 0);
    writePreset (folder.getChildFile ("Real.chprs"), "<key>DryWet</key><real>31</real>");
    ASSERT_EQ (::symlink (folder.getChildFile ("Real.chprs").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("Linked.chprs").getFullPathName().toRawUTF8()),
               0);
    const auto huge = folder.getChildFile ("Huge.chprs");
    {
        juce::FileOutputStream out (huge);
        out.writeRepeatedByte (' ', 3 << 20);
    }
    folder.getChildFile ("Folder.chprs").createDirectory();
    const auto before = listing (folder);

    // A pipe used to block the constructor for ever: fail rather than hang.
    ::alarm (60);
    {
        // The constructor scans the folder, so a hang there would trip the alarm.
        ChorusProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.selectedCategory = "USER";
        // Only REAL and the link to it are listed; every other odd entry is skipped.
        EXPECT_EQ (names (manager.filteredPresets()), juce::StringArray ({ "LINKED", "REAL" }));
        // The linked entry loads the target's DryWet 31.
        ASSERT_TRUE (manager.loadPreset (userPreset (manager, "LINKED")));
        EXPECT_NEAR (value (processor, "DryWet"), 31.0f, 1e-4f);
        // A rescan finds the same two entries.
        manager.rescanUserPresets();
        EXPECT_EQ (manager.filteredPresets().size(), 2u);
    }
    ::alarm (0);
    // Nothing is created, removed or rewritten: the listing, the large file's size and the pipe's
    // type are all unchanged.
    EXPECT_EQ (listing (folder), before);
    EXPECT_EQ (huge.getSize(), 3 << 20);
    struct stat info;
    // lstat does not follow links, so it checks the pipe entry itself.
    ASSERT_EQ (::lstat (folder.getChildFile ("Pipe.chprs").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

TEST_F (Presets, FavouritesWithAnyCharacterRoundTripWithoutTakingOthersAlong)
{
    // File names with quotes, a newline, a backslash and apostrophes test how the settings file
    // escapes names.
    writePreset (presetFolder().getChildFile ("Say \"Hi\".chprs"), "");
    writePreset (presetFolder().getChildFile ("Two\nLines.chprs"), "");
    writePreset (presetFolder().getChildFile ("Back\\slash 'n' co.chprs"), "");
    {
        ChorusProcessor processor;
        auto& manager = processor.getPresetManager();
        for (const auto& p : manager.getPresets())
        {
            // Stars every user preset plus two factory ones. setFavourite returns false only for
            // the name that contains a line break.
            if (p->type == UserFile || p->name == "FLANGUS" || p->name == "THESE DAYS")
            {
                EXPECT_EQ (manager.setFavourite (p.get(), true), ! p->name.contains ("\n")) << p->name;
            }
        }
    }
    ChorusProcessor again;
    juce::StringArray favourites;
    for (const auto& p : again.getPresetManager().getPresets())
        if (p->isFavourite)
            favourites.add (p->name);
    // A name with a line break cannot be stored as a line; it alone is left out.
    EXPECT_EQ (favourites, juce::StringArray ({ "BACK\\SLASH 'N' CO", "FLANGUS", "SAY \"HI\"", "THESE DAYS" }));
}

TEST_F (Presets, NonFiniteValuesCountAsMissingAndOthersAreClamped)
{
    // The file mixes non-finite reals (including -NaN and 1e999, which overflows) with finite
    // values far outside each parameter's range.
    writePreset (presetFolder().getChildFile ("Odd.chprs"),
                 "<key>DryWet</key><real>nan</real><key>DelayTime</key><real>inf</real><key>Feedback</key><real>-inf</real>"
                 "<key>InputGain</key><real>1e999</real><key>ModulationRate</key><real>-NaN</real>"
                 "<key>ModulationDepthLeft</key><real>500</real><key>StereoWidth</key><integer>-3</integer>"
                 "<key>DelayLineCount</key><real>1e30</real><key>InputFilterFrequency</key><real>-1e30</real>");
    // An empty dict: loading it gives each parameter's missing-key value as the baseline.
    writePreset (presetFolder().getChildFile ("Empty.chprs"), "");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();

    // What a file without those keys loads.
    ASSERT_TRUE (manager.selectPresetByName ("EMPTY", true));
    std::map<juce::String, float> missing;
    for (const char* id : creationOrder)
        missing[id] = value (processor, id);

    // The five non-finite entries load as if missing, matching the EMPTY baseline.
    ASSERT_TRUE (manager.selectPresetByName ("ODD", true));
    for (const char* id : { "DryWet", "DelayTime", "Feedback", "InputGain", "ModulationRate" })
        EXPECT_EQ (value (processor, id), missing[id]) << id;
    // The finite values are clamped: depth 500 to 100, the integer -3 to 0, 1e30 lines to 4, and
    // -1e30 Hz to about 20.
    EXPECT_EQ (value (processor, "ModulationDepthLeft"), 100.0f);
    EXPECT_EQ (value (processor, "StereoWidth"), 0.0f);
    EXPECT_EQ (value (processor, "DelayLineCount"), 4.0f);
    EXPECT_NEAR (value (processor, "InputFilterFrequency"), 20.0f, 0.5f);

    // The sound stays finite, and so does every file written from here.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (7);
    // 40 blocks of noise in [-0.5, 0.5), from nextFloat minus 0.5.
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    // Saving right after the odd load checks that no non-finite value reaches a file.
    ASSERT_TRUE (manager.savePreset ("Clean", {}));
    const auto text = presetFolder().getChildFile ("Clean.chprs").loadFileAsString();

    // Keys are written in the parameters' creation order, every one with a
    // finite value; the note length by its name.
    juce::StringArray keys;
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Each non-key element is checked against the key just before it. ModulationNote is missing
    // here, so its default 3 is written as "1 bar".
    for (const auto* e : xml->getFirstChildElement()->getChildIterator())
    {
        if (e->hasTagName ("key"))
            keys.add (e->getAllSubText());
        else if (keys[keys.size() - 1] == "ModulationNote")
            EXPECT_EQ (e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), "<string>1 bar</string>");
        else
            EXPECT_TRUE (e->hasTagName ("real") && std::isfinite (e->getAllSubText().getDoubleValue())) << e->toString();
    }
    // Keys appear exactly once each, in creationOrder.
    EXPECT_EQ (keys, juce::StringArray (creationOrder, int (std::size (creationOrder))));
}
