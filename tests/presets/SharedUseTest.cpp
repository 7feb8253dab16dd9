// Presets, favourites and project recall as a musician's work crosses
// boundaries: several instances in one process, several processes sharing one
// settings file, a project opened where its preset is missing, files that
// cannot be read, links and protected files, other locales. Real processors in
// a temporary home (see JuceTestMain.cpp); child processes where the fault
// lies between processes.
#include "chorus/ChorusProcessor.h"
#include "presets/FileStorage.h"

#include <gtest/gtest.h>

#include "support/ChildTask.h"

#include <clocale>
#include <grp.h>
#include <csignal>
#include <cwctype>
#include <future>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every location resolves inside the temporary home that the test main sets up, so the tests never
// touch real user files.
juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
juce::File userFolder() { return documents().getChildFile ("VELMOR/VELMOR Chorus"); }
juce::File presetFolder() { return userFolder().getChildFile ("Presets"); }
// Favourites are stored in this settings file, under a "favorites" value with one "SOURCE/NAME"
// line per star.
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("VELMOR/VELMOR Chorus/VELMOR Chorus.settings");
}

// Used to compare a file's bytes before and after an action, to prove it was not rewritten.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The parent folder is created first, so presets can be placed before any processor exists; a
// failing ASSERT here returns only from this helper.
void writePreset (const juce::File& file, const juce::String& dictBody)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                       + dictBody + "</dict></plist>\n"));
}

// Reads the raw value in plain units, e.g. DryWet 12 rather than a normalised fraction.
float value (ChorusProcessor& p, const char* id) { return p.getParameters().getRawParameterValue (id)->load(); }

// Converts the plain value to the normalised 0 to 1 range and notifies the host, as a user moving
// the control would.
void set (ChorusProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Temporarily selects the FAVOURITES category to list the starred presets, then sets the category
// to empty, not back to its previous value.
juce::StringArray favourites (ChorusProcessor& p)
{
    auto& manager = p.getPresetManager();
    manager.selectedCategory = "FAVOURITES";
    juce::StringArray names;
    for (auto* preset : manager.filteredPresets())
        names.add (preset->name);
    manager.selectedCategory = {};
    return names;
}

// Returns false when no preset is found or when setFavourite fails, for example when the settings
// file cannot be written.
bool star (ChorusProcessor& p, const juce::String& name, bool on = true)
{
    auto& manager = p.getPresetManager();
    auto* preset = manager.findPresetByName (name, UserFile);
    return preset != nullptr && manager.setFavourite (preset, on);
}

// Parses what the host would store back into XML, or returns null if the state is not XML.
std::unique_ptr<juce::XmlElement> stateOf (ChorusProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
}

// Stars the presets named in its arguments, one at a time, as a user in
// another host would.
const RegisterChildTask starInAnotherProcess { "star", [] (const std::vector<std::string>& names)
{
    // The first star that fails ends the task with 1, so the parent's check for exit code 0 fails.
    ChorusProcessor processor;
    for (const auto& name : names)
        if (! star (processor, juce::String (name)))
            return 1;
    return 0;
} };

// Saves the user preset named in its argument under a file-size limit that
// kills the process mid-write (the default action of SIGXFSZ), as a crash or
// a killed host would.
const RegisterChildTask killedWhileSaving { "save-and-die", [] (const std::vector<std::string>& names)
{
    ChorusProcessor processor;
    // A changed value makes the save write real content that passes the size limit.
    set (processor, "DryWet", 99.0f);
    auto& manager = processor.getPresetManager();
    auto* preset = manager.findPresetByName (juce::String (names.at (0)), UserFile);
    if (preset == nullptr)
        return 1;
    // Restores the default action, so passing the limit kills the process instead of only making
    // the write fail.
    std::signal (SIGXFSZ, SIG_DFL);
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    // 100 bytes is smaller than a written preset, so the temporary file grows past the limit
    // partway through the save.
    limit.rlim_cur = 100;
    ::setrlimit (RLIMIT_FSIZE, &limit);
    manager.savePreset (preset, {});
    return 0; // not reached: the write past the limit ends the process
} };

// As a user other than the file's owner ("nobody"), tries to replace the file
// named in its argument: 0 when refused, 1 when it was replaced.
const RegisterChildTask replaceAsAnotherUser { "replace-as-nobody", [] (const std::vector<std::string>& paths)
{
    // Groups are dropped first, then the group id, then the user id, because after setuid the
    // process may no longer change its groups; 2 reports that the switch itself failed.
    if (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0)
        return 2;
    return replaceFileContents (juce::File (juce::String (paths.at (0))), juce::String ("another user's")) ? 1 : 0;
} };

class SharedUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes user presets, settings and the Synced folder before each test, so no state
        // carries over between tests.
        documents().getChildFile ("VELMOR").deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VELMOR").deleteRecursively();
        documents().getChildFile ("Synced").deleteRecursively();
    }
};
} // namespace

TEST_F (SharedUse, StarsMergeAcrossInstancesAndOnlyTheUserRemovesThem)
{
    ChorusProcessor first;
    // Held in a unique_ptr so it can be closed partway through the test.
    auto second = std::make_unique<ChorusProcessor>();
    // Saved after the second instance scanned: only the first one lists it.
    ASSERT_TRUE (first.getPresetManager().savePreset ("Late", {}));
    // "LATE" finds the preset saved as "Late", so the name lookup ignores case.
    ASSERT_TRUE (star (first, "LATE"));
    ASSERT_TRUE (star (first, "FLANGUS"));
    ASSERT_TRUE (star (*second, "RAINBOW"));
    // Each instance shows every star the file holds.
    EXPECT_EQ (favourites (*second), juce::StringArray ({ "FLANGUS", "RAINBOW" }));
    // The first instance sees the second's star when it next reads the file (as its browser opens).
    first.reloadFavourites();
    EXPECT_EQ (favourites (first), juce::StringArray ({ "FLANGUS", "LATE", "RAINBOW" }));

    // Closing an instance changes nothing.
    const auto before = bytesOf (settingsFile());
    second.reset();
    // Identical settings bytes show that destroying an instance writes nothing.
    EXPECT_EQ (bytesOf (settingsFile()), before);

    // An instance started while the preset folder is away (a synced or
    // removable drive not there yet) keeps the stars of what it cannot see.
    const auto away = documents().getChildFile ("Away");
    // Moving the preset folder makes user presets invisible to the next instance while the
    // settings file keeps their stars.
    ASSERT_TRUE (presetFolder().moveFileTo (away));
    {
        ChorusProcessor blind;
        ASSERT_TRUE (star (blind, "ASYMMETRIC"));
        ASSERT_TRUE (star (blind, "FLANGUS", false));
    }
    ASSERT_TRUE (away.moveFileTo (presetFolder()));

    ChorusProcessor later;
    // LATE keeps its star even though the blind instance could not see it, while FLANGUS's removal
    // and ASYMMETRIC's addition both land.
    EXPECT_EQ (favourites (later), juce::StringArray ({ "ASYMMETRIC", "LATE", "RAINBOW" }));
    // Deleting a preset is the user removing it, star and all.
    auto& manager = later.getPresetManager();
    // Deleting and re-saving under the same name does not bring back the old star.
    ASSERT_TRUE (manager.deletePreset (manager.findPresetByName ("Late", UserFile)));
    ASSERT_TRUE (manager.savePreset ("Late", {}));
    EXPECT_EQ (favourites (later), juce::StringArray ({ "ASYMMETRIC", "RAINBOW" }));
}

TEST_F (SharedUse, StarsSetInSeveralProcessesAtOnceAllLand)
{
    // Three batches of seven distinct names, plus four starred here, make 25 stars that must all
    // survive concurrent writes to one settings file.
    const std::vector<std::vector<std::string>> batches {
        { "Asymmetric", "Bad tape", "Bright - XQV", "Bright Noise", "Brightener", "Clean Widener", "Close Layer" },
        { "Deep Texture", "Deep chorus", "Double trouble", "Drunk Alien", "Fast Vibes", "Flangus", "Harsh Resonator" },
        { "LoFi - XQV", "Lower Fidelity", "MetaString - XQV", "Mono Vibrato", "More Character", "Parallels - XQV",
          "Rainbow" },
    };
    { ChorusProcessor settingsMade; }
    std::vector<pid_t> children;
    for (const auto& batch : batches)
        children.push_back (startChildTask ("star", batch));
    // This process stars its own share meanwhile.
    ChorusProcessor here;
    for (const char* name : { "ShortVerb - XQV", "Slow Panner", "Slow motion", "Spacey - XQV" })
        EXPECT_TRUE (star (here, name)) << name;
    // A pid of 0 or less means the child was never started.
    for (const auto pid : children)
    {
        ASSERT_GT (pid, 0);
        EXPECT_EQ (waitForChild (pid), 0);
    }

    ChorusProcessor after;
    // 7 * 3 + 4 = 25, so any star lost to a concurrent write shows up as a smaller count.
    EXPECT_EQ (favourites (after).size(), 25);
}

TEST_F (SharedUse, AProjectWhosePresetIsMissingKeepsItsNameAndOverwritesNothing)
{
    for (const bool modified : { false, true })
    {
        SCOPED_TRACE (modified ? "modified" : "as saved");
        // Cleared each round, so the modified round does not find the previous round's files.
        presetFolder().deleteRecursively();
        juce::MemoryBlock project;
        {
            ChorusProcessor author;
            set (author, "DelayTime", 21.0f);
            ASSERT_TRUE (author.getPresetManager().savePreset ("Song Pad", {}));
            ASSERT_TRUE (author.getPresetManager().selectPresetByName ("Song Pad", true));
            if (modified)
                set (author, "DryWet", 33.0f);
            author.getStateInformation (project);
        }
        // This machine has another preset of the user's loaded, and not the project's.
        ASSERT_TRUE (presetFolder().getChildFile ("Song Pad.chprs").deleteFile());
        ChorusProcessor host;
        auto& manager = host.getPresetManager();
        set (host, "DelayTime", 9.0f);
        ASSERT_TRUE (manager.savePreset ("Other", {}));
        ASSERT_TRUE (manager.selectPresetByName ("Other", true));
        // The loaded preset's bytes are recorded to prove that recalling the project never saves
        // over it.
        const auto other = bytesOf (presetFolder().getChildFile ("Other.chprs"));

        // Recalling the project must take its parameters and its displayed name without linking to
        // any preset object.
        host.setStateInformation (project.getData(), static_cast<int> (project.getSize()));
        EXPECT_EQ (manager.getLastLoadedPreset(), nullptr);
        EXPECT_EQ (manager.getCurrentPreset(), nullptr);
        EXPECT_EQ (manager.displayedPresetName(), "SONG PAD");
        EXPECT_NEAR (value (host, "DelayTime"), 21.0f, 1e-4f);
        // DryWet is 33 only when the project was saved after that change; otherwise it is the 50
        // that the preset held.
        EXPECT_NEAR (value (host, "DryWet"), modified ? 33.0f : 50.0f, 1e-4f);

        // The host's next save keeps the project's name and flags.
        const auto saved = stateOf (host);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("PresetName"), "SONG PAD");
        EXPECT_EQ (saved->getBoolAttribute ("HasPresetBeenModified"), modified);
        EXPECT_TRUE (saved->getBoolAttribute ("IsUserPreset"));
        EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Other.chprs")), other);

        // Loading a preset ends it.
        ASSERT_TRUE (manager.selectPresetByName ("Flangus", true));
        EXPECT_EQ (manager.displayedPresetName(), "FLANGUS");
        // Once a real preset is loaded, the missing name is cleared.
        EXPECT_TRUE (manager.missingPresetName().isEmpty());
    }
}

TEST_F (SharedUse, APresetThatCannotBeReadChangesNothing)
{
    writePreset (presetFolder().getChildFile ("Good.chprs"), "<key>DryWet</key><real>12</real>");
    // A zero-byte file and, on the next line, a file cut off mid-value: both stay listed but
    // cannot be read.
    presetFolder().getChildFile ("Empty.chprs").create();
    presetFolder().getChildFile ("Cut.chprs").replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>DryWet</key><real>1");
    writePreset (presetFolder().getChildFile ("Gone.chprs"), "<key>DryWet</key><real>14</real>");
    writePreset (presetFolder().getChildFile ("Folder.chprs"), "<key>DryWet</key><real>15</real>");

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    // Deleted or replaced by another instance after this one listed them.
    ASSERT_TRUE (presetFolder().getChildFile ("Gone.chprs").deleteFile());
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.chprs").deleteFile());
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.chprs").createDirectory());

    ASSERT_TRUE (manager.selectPresetByName ("Good", true));
    // Changing a value after loading makes the state modified, which each failed load below must
    // leave unchanged.
    set (processor, "DelayTime", 23.0f);
    for (const char* name : { "EMPTY", "CUT", "GONE", "FOLDER" })
    {
        SCOPED_TRACE (name);
        auto* preset = manager.findPresetByName (name, UserFile);
        ASSERT_NE (preset, nullptr);
        // Each failed load leaves the displayed name, the parameter values and the modified flag
        // alone, although getCurrentPreset now points at the requested preset.
        EXPECT_EQ (manager.load (preset), PresetManager::LoadResult::unreadable);
        EXPECT_FALSE (manager.selectPresetByName (name, true, UserFile));
        EXPECT_EQ (manager.displayedPresetName(), "GOOD");
        EXPECT_EQ (manager.getCurrentPreset(), preset); // asked for, though not loaded
        EXPECT_TRUE (manager.modified.load());
        EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);
        EXPECT_NEAR (value (processor, "DelayTime"), 23.0f, 1e-4f);
    }
    // Files that are gone leave the list at the next scan; damaged ones stay
    // there for the user to see (and delete).
    manager.rescanUserPresets();
    manager.selectedCategory = "USER";
    juce::StringArray listed;
    for (auto* p : manager.filteredPresets())
        listed.add (p->name);
    EXPECT_EQ (listed, juce::StringArray ({ "CUT", "EMPTY", "GOOD" }));
}

TEST_F (SharedUse, SavesGoThroughLinksAndNeverReplaceProtectedFiles)
{
    const auto synced = documents().getChildFile ("Synced");
    writePreset (synced.getChildFile ("Real.chprs"), "<key>DryWet</key><real>12</real>");
    presetFolder().createDirectory();
    // A relative link: three levels up from the Presets folder reaches the documents folder, where
    // Synced lives.
    ASSERT_EQ (::symlink ("../../../Synced/Real.chprs", presetFolder().getChildFile ("Linked.chprs").getFullPathName().toRawUTF8()), 0);
    writePreset (presetFolder().getChildFile ("Locked.chprs"), "<key>DryWet</key><real>13</real>");
    writePreset (presetFolder().getChildFile ("Shared.chprs"), "<key>DryWet</key><real>14</real>");
    ::chmod (presetFolder().getChildFile ("Locked.chprs").getFullPathName().toRawUTF8(), 0444);
    ::chmod (presetFolder().getChildFile ("Shared.chprs").getFullPathName().toRawUTF8(), 0664);

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    set (processor, "DryWet", 70.0f);
    // lstat reports the link itself rather than its target, so S_ISLNK shows whether a save
    // replaced the link with a regular file.
    auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode;
    };

    ASSERT_TRUE (manager.savePreset (manager.findPresetByName ("Linked", UserFile), {}));
    EXPECT_TRUE (S_ISLNK (modeOf (presetFolder().getChildFile ("Linked.chprs"))));
    // The new value lands in the link's target while the link stays in place.
    EXPECT_TRUE (synced.getChildFile ("Real.chprs").loadFileAsString().contains ("<real>70</real>"));

    const auto locked = bytesOf (presetFolder().getChildFile ("Locked.chprs"));
    // A read-only file is refused with writeFailed, and its bytes and its 0444 mode are both kept.
    EXPECT_EQ (manager.savePreset (manager.findPresetByName ("Locked", UserFile), {}).problem,
               PresetManager::SaveResult::writeFailed);
    EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Locked.chprs")), locked);
    EXPECT_EQ (modeOf (presetFolder().getChildFile ("Locked.chprs")) & 07777, 0444u);

    ASSERT_TRUE (manager.savePreset (manager.findPresetByName ("Shared", UserFile), {}));
    EXPECT_TRUE (presetFolder().getChildFile ("Shared.chprs").loadFileAsString().contains ("<real>70</real>"));
    // The replaced file keeps the group-write mode it had before the save.
    EXPECT_EQ (modeOf (presetFolder().getChildFile ("Shared.chprs")) & 07777, 0664u);
    // No temporary file left in either folder.
    for (const auto& folder : { presetFolder(), synced })
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            EXPECT_FALSE (f.getFileName().startsWithChar ('.')) << f.getFullPathName();

    // The settings file alike: through its link, and never when protected.
    const auto settingsTarget = synced.getChildFile ("chorus.settings");
    // The settings file is moved into Synced and linked back by absolute path, so stars must be
    // written through the link.
    ASSERT_TRUE (settingsFile().moveFileTo (settingsTarget));
    ASSERT_EQ (::symlink (settingsTarget.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (star (processor, "FLANGUS"));
    EXPECT_TRUE (S_ISLNK (modeOf (settingsFile())));
    {
        // A fresh instance reads the star through the link.
        ChorusProcessor reader;
        EXPECT_EQ (favourites (reader), juce::StringArray ({ "FLANGUS" }));
    }
    ::chmod (settingsTarget.getFullPathName().toRawUTF8(), 0444);
    const auto settings = bytesOf (settingsTarget);
    // With the target read-only the star fails, the file is unchanged, and this instance's own
    // list does not show RAINBOW.
    EXPECT_FALSE (star (processor, "RAINBOW"));
    EXPECT_EQ (bytesOf (settingsTarget), settings);
    EXPECT_EQ (favourites (processor), juce::StringArray ({ "FLANGUS" }));
}

TEST_F (SharedUse, NamesAreTheSameKeysInEveryLocale)
{
    // Each name is paired with the upper-case key it is expected to list under.
    const juce::String cafe = juce::CharPointer_UTF8 ("Caf\xc3\xa9"), cafeKey = juce::CharPointer_UTF8 ("CAF\xc3\x89");
    const juce::String dottedIris = juce::CharPointer_UTF8 ("\xc4\xb0ris"), dottedKey = juce::CharPointer_UTF8 ("\xc4\xb0RIS");
    writePreset (presetFolder().getChildFile (cafe + ".chprs"), "<key>DryWet</key><real>11</real>");
    writePreset (presetFolder().getChildFile ("iris.chprs"), "<key>DryWet</key><real>12</real>");
    writePreset (presetFolder().getChildFile (dottedIris + ".chprs"), "<key>DryWet</key><real>13</real>");

    // Restore resets the locale when the test scope ends, including when an ASSERT returns early.
    const std::string formerLocale = std::setlocale (LC_ALL, nullptr);
    struct Restore
    {
        std::string locale;
        ~Restore() { std::setlocale (LC_ALL, locale.c_str()); }
    } restore { formerLocale };

    // Stars set in one locale are found in the other; no two names share an entry.
    bool starred = false;
    for (const char* locale : { "C", "tr_TR.UTF-8", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        // setlocale returns null for a locale that is not installed; with CI set this is a
        // failure, and otherwise the test is skipped.
        if (std::setlocale (LC_ALL, locale) == nullptr)
        {
            if (std::getenv ("CI") != nullptr)
                FAIL() << "locale " << locale << " is not installed (tools/setup.sh --tests installs it)";
            GTEST_SKIP() << "locale " << locale << " is not installed";
        }
        if (juce::String (locale).startsWith ("tr_TR"))
        {
            // Checks that this locale upper-cases i differently from C; otherwise running under it
            // would prove nothing.
            ASSERT_EQ (std::towupper (L'i'), static_cast<wint_t> (0x130)) << "not really a Turkish locale";
        }

        ChorusProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.selectedCategory = "USER";
        juce::StringArray listed;
        for (auto* p : manager.filteredPresets())
            listed.add (p->name);
        // "iris" lists as "IRIS" in every locale, separately from the dotted name, so the keys do
        // not depend on the current locale.
        EXPECT_EQ (listed, juce::StringArray (cafeKey, "IRIS", dottedKey));
        ASSERT_TRUE (manager.selectPresetByName ("iris", true));
        EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);
        ASSERT_TRUE (manager.selectPresetByName (dottedIris, true));
        EXPECT_NEAR (value (processor, "DryWet"), 13.0f, 1e-4f);
        // Stars are set only in the first locale, so every later locale must find the same
        // entries.
        if (! starred)
        {
            ASSERT_TRUE (star (processor, cafe));
            ASSERT_TRUE (star (processor, "iris"));
            starred = true;
        }
        EXPECT_EQ (favourites (processor), juce::StringArray (cafeKey, "IRIS"));
    }
}

TEST_F (SharedUse, StarsWrittenByEarlierVersionsInAnyLocaleAreKept)
{
    writePreset (presetFolder().getChildFile (juce::CharPointer_UTF8 ("Caf\xc3\xa9.chprs")), "<key>DryWet</key><real>11</real>");
    { ChorusProcessor settingsMade; }
    // How an earlier version upper-cased "Café" under the C locale, beside a
    // line that no longer names a preset.
    auto store = std::make_unique<SettingsFile> (settingsFile());
    store->load();
    ASSERT_TRUE (store->update ([] (juce::StringPairArray& values)
                                { values.set ("favorites", juce::CharPointer_UTF8 ("USER/CAF\xc3\xa9\nFACTORY/GONE\n")); }));
    ChorusProcessor processor;
    // The old line is shown under the preset's current key, while the line naming a missing preset
    // is not listed.
    EXPECT_EQ (favourites (processor).joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("CAF\xc3\x89")));
    ASSERT_TRUE (star (processor, "Flangus"));
    store->load();
    // Starring another preset keeps both old lines exactly as they were and appends the new one.
    EXPECT_EQ (store->getValue ("favorites"), juce::CharPointer_UTF8 ("USER/CAF\xc3\xa9\nFACTORY/GONE\nFACTORY/FLANGUS\n"));
}

TEST_F (SharedUse, AnUnreadableSettingsFileIsSetAsideAndSaidOnce)
{
    const auto folder = settingsFile().getParentDirectory();
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    // The cases are unparseable text, a header followed by a compressed count too large to honour,
    // and a FIFO whose read would block.
    const Case cases[] = {
        { "garbage", [] { settingsFile().replaceWithText ("favorites=FACTORY/FLANGUS"); } },
        { "huge count", []
          {
              juce::MemoryOutputStream bytes;
              bytes.writeInt (static_cast<int> (juce::ByteOrder::makeInt ('C', 'P', 'R', 'P')));
              {
                  juce::GZIPCompressorOutputStream zipped (bytes, 9);
                  zipped.writeInt (0x7fffffff);
              }
              settingsFile().replaceWithData (bytes.getData(), bytes.getDataSize());
          } },
        { "pipe", [] { ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        c.make();
        // A FIFO holds no bytes to compare with what is set aside.
        const bool pipe = juce::String (c.name) == "pipe";
        const auto original = pipe ? juce::MemoryBlock() : bytesOf (settingsFile());

        // Starts at once, with no favourites, whatever the file holds (a
        // start that hangs is left behind, failed).
        auto starting = std::make_shared<std::promise<std::unique_ptr<ChorusProcessor>>>();
        auto started = starting->get_future();
        std::thread ([starting] { starting->set_value (std::make_unique<ChorusProcessor>()); }).detach();
        ASSERT_EQ (started.wait_for (std::chrono::seconds (20)), std::future_status::ready);
        auto processor = started.get();
        EXPECT_TRUE (favourites (*processor).isEmpty());
        const auto report = processor->takeSettingsProblem();
        EXPECT_TRUE (report.isNotEmpty());
        // The problem is reported once; taking it a second time gives empty text.
        EXPECT_TRUE (processor->takeSettingsProblem().isEmpty());

        // The file is kept beside, as it was.
        const auto aside = folder.findChildFiles (juce::File::findFiles, false, "*.unreadable-*");
        ASSERT_EQ (aside.size(), 1);
        if (! pipe)
        {
            EXPECT_EQ (bytesOf (aside[0]), original);
        }

        // Starring afterwards writes a new, readable settings file, which the next instance reads
        // without reporting a problem.
        ASSERT_TRUE (star (*processor, "FLANGUS"));
        ChorusProcessor next;
        EXPECT_EQ (favourites (next), juce::StringArray ({ "FLANGUS" }));
        EXPECT_TRUE (next.takeSettingsProblem().isEmpty());
    }
}

TEST_F (SharedUse, NamesSaveWhereverTheFileSystemCanHoldThem)
{
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto e = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    struct Case
    {
        juce::String name;
        PresetManager::SaveResult::Problem problem;
    };
    // File names hold 255 bytes; ".chprs" takes six of them.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 249), PresetManager::SaveResult::none },
        { juce::String::repeatedString ("a", 250), PresetManager::SaveResult::nameTooLong },
        { juce::String::repeatedString (e, 124), PresetManager::SaveResult::none },
        { juce::String::repeatedString (e, 125), PresetManager::SaveResult::nameTooLong },
        { "~Pad", PresetManager::SaveResult::none },
        { "~", PresetManager::SaveResult::none },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // checkPresetName must predict exactly the problem that savePreset reports.
        EXPECT_EQ (manager.checkPresetName (c.name), c.problem);
        const auto result = manager.savePreset (c.name, {});
        EXPECT_EQ (result.problem, c.problem);
        if (c.problem == PresetManager::SaveResult::none)
        {
            // The path is built from the name as given, so the file must be saved under that exact
            // name and not an altered one.
            const auto path = presetFolder().getFullPathName() + "/" + c.name + ".chprs";
            EXPECT_TRUE (juce::File (path).existsAsFile());
            ASSERT_NE (result.preset, nullptr);
            EXPECT_EQ (result.preset->filePath, path);
            EXPECT_TRUE (manager.loadPreset (result.preset));
        }
    }
    // No dot-prefixed temporary files may remain after any of the saves.
    for (const auto& f : presetFolder().findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (f.getFileName().startsWithChar ('.')) << f.getFileName();
}

TEST_F (SharedUse, DeleteRemovesOnlyTheListedFile)
{
    writePreset (presetFolder().getChildFile ("Dup.chprs"), "<key>DryWet</key><real>11</real>");
    // A file with the same name one level up, in the user folder, which the Presets copy hides
    // while it exists.
    writePreset (userFolder().getChildFile ("Dup.chprs"), "<key>DryWet</key><real>12</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    ASSERT_TRUE (manager.deletePreset (manager.findPresetByName ("Dup", UserFile)));
    EXPECT_FALSE (presetFolder().getChildFile ("Dup.chprs").exists());
    ASSERT_TRUE (userFolder().getChildFile ("Dup.chprs").existsAsFile());
    // The older file, no longer hidden behind the other, is listed now.
    ASSERT_TRUE (manager.selectPresetByName ("Dup", true, UserFile));
    EXPECT_NEAR (value (processor, "DryWet"), 12.0f, 1e-4f);
}

TEST_F (SharedUse, SaveKeepsEntriesOfNewerVersions)
{
    // Unknown keys of several kinds, plus non-finite numbers, all in a preset that is saved over
    // below.
    writePreset (presetFolder().getChildFile ("Future.chprs"),
                 "<key>DryWet</key><real>12</real><key>FutureKnob</key><real>3</real>"
                 "<key>FutureMode</key><string>wide</string><key>FutureList</key><array><string>a</string></array>"
                 "<key>FutureNaN</key><real>nan</real><key>FutureHuge</key><real>1e999</real>");
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    ASSERT_TRUE (manager.selectPresetByName ("Future", true));
    set (processor, "DryWet", 40.0f);
    ASSERT_TRUE (manager.savePreset (manager.findPresetByName ("Future", UserFile), { "warm" }));

    const auto root = juce::parseXML (presetFolder().getChildFile ("Future.chprs"));
    ASSERT_NE (root, nullptr);
    const auto* dict = root->getChildByName ("dict");
    ASSERT_NE (dict, nullptr);
    juce::StringArray keys;
    for (const auto* key : dict->getChildWithTagNameIterator ("key"))
        keys.add (key->getAllSubText());
    // Each kept key must appear exactly once, so unknown entries are neither dropped nor
    // duplicated by the save.
    for (const char* kept : { "FutureKnob", "FutureMode", "FutureList", "DryWet", "Categories" })
        EXPECT_EQ (std::count (keys.begin(), keys.end(), juce::String (kept)), 1) << kept;
    // Numbers that are not finite never reach a saved file, whatever their key.
    EXPECT_FALSE (keys.contains ("FutureNaN") || keys.contains ("FutureHuge"));
    const auto text = presetFolder().getChildFile ("Future.chprs").loadFileAsString();
    EXPECT_TRUE (text.contains ("<string>wide</string>"));
    EXPECT_TRUE (text.contains ("<real>40</real>"));
    EXPECT_FALSE (text.contains ("<real>12</real>"));
}

TEST_F (SharedUse, ASaveKilledMidWriteLeavesThePresetAndItsLitterIsSweptLater)
{
    writePreset (presetFolder().getChildFile ("Keep.chprs"), "<key>DryWet</key><real>12</real>");
    const auto before = bytesOf (presetFolder().getChildFile ("Keep.chprs"));
    const auto child = startChildTask ("save-and-die", { "Keep" });
    ASSERT_GT (child, 0);
    // The child is expected to end by the file-size signal, reported as 128 plus the signal
    // number.
    EXPECT_EQ (waitForChild (child), 128 + SIGXFSZ);
    EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Keep.chprs")), before);

    // A killed save leaves exactly one dot-prefixed temporary file and an unchanged preset.
    auto litter = presetFolder().findChildFiles (juce::File::findFiles, false, ".*");
    ASSERT_EQ (litter.size(), 1);
    // Young temporary files may be another process's save in progress: kept.
    ChorusProcessor processor;
    EXPECT_TRUE (litter[0].existsAsFile());
    // Backdating the file by five minutes makes the next rescan treat it as abandoned and remove
    // it.
    ASSERT_TRUE (litter[0].setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));
    processor.getPresetManager().rescanUserPresets();
    EXPECT_FALSE (litter[0].exists());
    EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Keep.chprs")), before);
}

TEST_F (SharedUse, AStateOfAnotherPlugInIsIgnored)
{
    ChorusProcessor processor;
    set (processor, "DryWet", 77.0f);
    // Another plug-in's state whose root differs only in case.
    juce::XmlElement foreign ("parameters");
    auto* parameter = foreign.createNewChildElement ("PARAM");
    parameter->setAttribute ("id", "DryWet");
    parameter->setAttribute ("value", 5.0);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (foreign, blob);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    // Values set before the call stay, including DelayTime, which the foreign state does not
    // mention.
    EXPECT_NEAR (value (processor, "DryWet"), 77.0f, 1e-4f);
    EXPECT_NEAR (value (processor, "DelayTime"), 7.67f, 0.01f);
}

TEST_F (SharedUse, AFileTheUserMayNotWriteIsNeverReplaced)
{
    // Switching to another user needs root; under CI this is a failure, and otherwise the test is
    // skipped.
    if (::geteuid() != 0)
    {
        if (std::getenv ("CI") != nullptr)
            FAIL() << "needs root to act as another user";
        GTEST_SKIP() << "needs root to act as another user";
    }
    // A folder everybody may write to, holding a file only its owner may write.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmor-shared", "");
    ASSERT_TRUE (folder.createDirectory());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    const auto theirs = folder.getChildFile ("Theirs.chprs");
    ASSERT_TRUE (theirs.replaceWithText ("the owner's"));
    ::chmod (theirs.getFullPathName().toRawUTF8(), 0644);

    const auto child = startChildTask ("replace-as-nobody", { theirs.getFullPathName().toStdString() });
    ASSERT_GT (child, 0);
    // Exit code 0 means the child's replacement was refused.
    EXPECT_EQ (waitForChild (child), 0);
    EXPECT_EQ (theirs.loadFileAsString(), "the owner's");
    // A single file shows that the refused attempt left no temporary file behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    folder.deleteRecursively();
}
