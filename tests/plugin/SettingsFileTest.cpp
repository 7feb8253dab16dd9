// The per-user settings file: what it makes of files it did not write, that
// writes from several objects, threads and processes all land, that a failed
// write changes nothing, and that juce::PropertiesFile (which older versions
// of the plug-in used) and this store read each other's files.
#include "plugin/SettingsFile.h"

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Values = std::map<juce::String, juce::String>;

const juce::String settingsName = "VELMOR Chorus.settings";

// Gives each test a new, empty temporary folder, with `file` pointing at a settings file inside it
// that does not exist yet. Tests that loop over cases call TearDown then SetUp between cases, so
// each case starts from an empty folder.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name unused at that moment, so two test runs at once do
        // not share a folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("velmor-settings-", {});
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile (settingsName);
    }

    void TearDown() override
    {
        // The error code is ignored so a failed cleanup cannot fail the test.
        // std::filesystem::remove_all deletes symbolic links themselves, not their targets, which
        // matters for the case linking to /dev/zero.
        std::error_code ignored;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }

    juce::File folder;
    // Tests may point this elsewhere before use, as the long-name test does.
    juce::File file;
};

// --- Independent readers and writers -----------------------------------------

Values readWithJuce (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    // Case is kept so "favorites" and "Favorites" read back as two keys. doNotSave means reading
    // can never write the file back.
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = true;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    juce::PropertiesFile properties (file, options);
    Values result;
    // Copying into a std::map makes comparisons ignore key order while still catching extra or
    // missing keys.
    const auto& all = properties.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        result[all.getAllKeys()[i]] = all.getAllValues()[i];
    return result;
}

void writeWithJuce (const juce::File& file, const Values& values, juce::PropertiesFile::StorageFormat format)
{
    juce::PropertiesFile::Options options;
    options.ignoreCaseOfKeyNames = false;
    // A negative delay turns off automatic saving, so the explicit save() below is the only write.
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = format;
    juce::PropertiesFile properties (file, options);
    // The constructor loads whatever the file already holds, and clear() drops it so the file ends
    // up with exactly `values`.
    properties.clear();
    for (const auto& [key, value] : values)
        properties.setValue (key, value);
    ASSERT_TRUE (properties.save());
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;
    for (const auto& part : parts)
        result.append (part.getData(), part.getSize());
    return result;
}

juce::MemoryBlock raw (const std::string& text) { return { text.data(), text.size() }; }

juce::MemoryBlock littleEndian (int value)
{
    juce::MemoryBlock bytes;
    // writeInt writes the four bytes little-endian. The temporary stream is destroyed at the end
    // of the statement, which trims the block to those four bytes.
    juce::MemoryOutputStream (bytes, false).writeInt (value);
    return bytes;
}

juce::MemoryBlock zlib (const juce::MemoryBlock& data)
{
    // The inner scope destroys the compressor before the stream it writes to, so `out` holds the
    // finished compressed data trimmed to its written size by the time it is returned.
    juce::MemoryBlock out;
    {
        juce::MemoryOutputStream stream (out, false);
        juce::GZIPCompressorOutputStream zipped (stream, 9);
        zipped.write (data.getData(), data.getSize());
        zipped.flush();
    }
    return out;
}

juce::MemoryBlock cut (juce::MemoryBlock bytes, size_t keep)
{
    // Works on a copy, so the block passed in stays whole; for example cut(valid, valid.getSize()
    // - 1) drops only the last byte.
    bytes.setSize (keep);
    return bytes;
}

const juce::MemoryBlock compressedMagic = raw ("CPRP");

// "CPRP" and a zlib stream of a count and zero-terminated strings.
juce::MemoryBlock compressedFile (int count, const std::string& strings)
{
    // The count is written apart from the strings, so cases can claim more, fewer or negative
    // entries than the strings hold. For example, compressedFile(2, 22 bytes of
    // "favorites\0A\0appName\0B\0") is a well-formed file with two pairs.
    return join ({ compressedMagic, zlib (join ({ littleEndian (count), raw (strings) })) });
}

juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    // The fixed seed makes the bytes the same on every run, and different seeds give different
    // contents, so tests can tell set-aside files apart by their bytes.
    juce::MemoryBlock bytes (size);
    juce::Random (seed).fillBitsRandomly (bytes.getData(), size);
    return bytes;
}

bool isFifo (const juce::File& f)
{
    struct stat info;
    // lstat reports a symbolic link as itself rather than its target.
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

bool entryExists (const juce::File& f)
{
    struct stat info;
    // Counts any directory entry, including a pipe, a folder or a symbolic link, whatever the link
    // points to.
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
}

ino_t inodeOf (const juce::File& f)
{
    // Zero-initialised so that a failed stat returns inode 0. Comparing inodes shows whether the
    // file was replaced or left in place.
    struct stat info {};
    ::stat (f.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}

// Every name in a folder, sorted.
juce::StringArray listing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
        names.add (juce::String (entry.path().filename().string()));
    // false means a case-sensitive sort, so listings compare reliably regardless of the order the
    // directory yields names in.
    names.sort (false);
    return names;
}

// Entries the store set aside beside the settings file.
juce::Array<juce::File> setAside (const juce::File& folder)
{
    juce::Array<juce::File> result;
    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
    {
        const juce::String name (entry.path().filename().string());
        // Results come in directory order, unsorted; callers compare them only when there is one
        // entry or compare them as a whole between calls.
        if (name.startsWith (settingsName + ".unreadable-"))
            result.add (folder.getChildFile (name));
    }
    return result;
}

// The local time in a set-aside name "<file>.unreadable-yyyymmdd-hhmmss[-n]".
std::optional<juce::Time> stampOf (const juce::File& aside)
{
    // Groups 1 to 6 are the date and time fields. The optional "-n" suffix separates names stamped
    // in the same second. The match is anchored to the end of the name.
    static const std::regex pattern (R"(\.unreadable-(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(-\d+)?$)");
    std::smatch match;
    const auto name = aside.getFileName().toStdString();
    if (! std::regex_search (name, match, pattern))
        return std::nullopt;
    const auto part = [&] (int i) { return std::stoi (match[static_cast<size_t> (i)].str()); };
    // Months are shifted down by one because juce::Time counts them from 0, and the final true
    // reads the fields as local time. The stamp only has whole seconds, which is why callers allow
    // a second of slack.
    return juce::Time (part (1), part (2) - 1, part (3), part (4), part (5), part (6), 0, true);
}

// Runs `load` with a watchdog: a load that blocks fails the test, and is
// released by opening the pipe in the settings file's place for writing.
std::chrono::milliseconds timedLoad (SettingsFile& settings)
{
    const auto start = std::chrono::steady_clock::now();
    // Runs asynchronously so a load stuck opening a pipe cannot hang the test thread before the
    // watchdog fires.
    auto loading = std::async (std::launch::async, [&] { settings.load(); });
    if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "load() blocked";
        if (isFifo (settings.getFile()))
        {
            // O_NONBLOCK keeps this open from waiting itself. If the store is blocked opening the
            // pipe for reading, this open lets it through, and the close then gives it end of
            // file.
            const int fd = ::open (settings.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
    }
    // get() still waits for the load to finish and rethrows anything it threw. If the load blocked
    // on something other than a pipe, the wait continues here.
    loading.get();
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
}

bool setValue (SettingsFile& settings, const juce::String& key, const juce::String& value)
{
    // Returns whatever update reports. The callback changes one key in the values passed to it.
    return settings.update ([&] (juce::StringPairArray& values) { values.set (key, value); });
}
} // namespace

// --- Files the store did not write -------------------------------------------

TEST_F (Settings, HostileFilesAreSetAsideWithTheirBytesAndTheNextWriteStartsAfresh)
{
    // The well-formed file most damaged ones start from.
    const auto valid = compressedFile (2, std::string ("favorites\0A\0appName\0B\0", 22));
    // Checks that JUCE itself reads the undamaged base, so each case fails only because of its own
    // damage.
    ASSERT_TRUE (file.replaceWithData (valid.getData(), valid.getSize()));
    ASSERT_EQ (readWithJuce (file), (Values { { "favorites", "A" }, { "appName", "B" } }));

    std::string manyEntries;
    for (int i = 0; i < 20000; ++i)
        manyEntries += "k" + std::to_string (i) + std::string (1, '\0') + "v" + std::string (1, '\0');
    std::string huge ("favorites\0", 10);
    // 8 << 20 is 8,388,608 repeated bytes. They compress to a small file but unpack to over 8 MiB.
    huge += std::string (8 << 20, 'x') + std::string (1, '\0');

    // How each case's entry is placed on disk before loading.
    enum Kind
    {
        bytes,
        fifo,
        directory,
        linkToDevice
    };
    struct Case
    {
        const char* what;
        Kind kind;
        juce::MemoryBlock content;
    };
    // For byte cases, `content` is also what the set-aside copy must hold byte for byte. "plain
    // form with a cut string" is 19 bytes: "PROP" (4), a count of 1 (4), "favorites\0" (10) and an
    // unterminated "A" (1).
    const std::vector<Case> cases {
        { "random bytes", bytes, join ({ raw ("x"), randomBytes (4095, 1) }) },
        { "empty file", bytes, {} },
        { "zlib stream cut in half", bytes, cut (valid, 4 + (valid.getSize() - 4) / 2) },
        { "zlib checksum cut short", bytes, cut (valid, valid.getSize() - 1) },
        { "bytes after the zlib stream", bytes, join ({ valid, raw ("tail") }) },
        { "count far beyond the data", bytes, compressedFile (0x7fffffff, std::string ("favorites\0A\0", 12)) },
        { "negative count", bytes, compressedFile (-1, std::string ("favorites\0A\0", 12)) },
        { "more entries than read", bytes, compressedFile (20000, manyEntries) },
        { "pair after the counted ones", bytes, compressedFile (1, std::string ("favorites\0A\0b\0c\0", 16)) },
        { "string without terminator", bytes, compressedFile (1, std::string ("favorites\0A", 11)) },
        { "invalid UTF-8 byte", bytes, compressedFile (1, std::string ("favorites\0\xff\0", 12)) },
        { "overlong UTF-8", bytes, compressedFile (1, std::string ("favorites\0\xc0\xaf\0", 13)) },
        { "UTF-8 surrogate", bytes, compressedFile (1, std::string ("favorites\0\xed\xa0\x80\0", 14)) },
        { "unpacks past the limit", bytes, compressedFile (1, huge) },
        { "plain form with a cut string", bytes, raw (std::string ("PROP\1\0\0\0favorites\0A", 19)) },
        { "XML properties", bytes,
          raw ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<PROPERTIES><VALUE name=\"favorites\" val=\"A\"/></PROPERTIES>\n") },
        { "2 MiB file", bytes, join ({ compressedMagic, randomBytes (2 << 20, 2) }) },
        { "named pipe", fifo, {} },
        { "folder", directory, {} },
        { "link to /dev/zero", linkToDevice, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting each case in a fresh folder keeps the single-set-aside check below about this
        // case only.
        TearDown();
        SetUp();
        switch (c.kind)
        {
            case bytes:
                // (replaceWithData deletes the file when given nothing.)
                ASSERT_TRUE (c.content.isEmpty() ? file.create().wasOk()
                                                 : file.replaceWithData (c.content.getData(), c.content.getSize()));
                break;
            case fifo:
                // A pipe with no writer would block any reader that opens it, hence the watchdog
                // in timedLoad.
                ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
                break;
            case directory:
                // A folder with content inside, so setting it aside must move the whole folder
                // rather than remove it.
                ASSERT_TRUE (file.createDirectory());
                ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("kept"));
                break;
            case linkToDevice:
                // /dev/zero yields zero bytes without end, so a reader with no size bound would
                // never finish.
                ASSERT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
                break;
        }

        SettingsFile settings (file);
        const auto before = juce::Time::getCurrentTime();
        // Even the endless and blocking cases must be dealt with in under 2000 ms.
        EXPECT_LT (timedLoad (settings).count(), 2000);
        const auto after = juce::Time::getCurrentTime();
        EXPECT_EQ (settings.getValue ("favorites", "none"), "none");
        EXPECT_EQ (settings.getValue ("appName", "none"), "none");

        // The original name is gone, so the entry was moved rather than copied.
        EXPECT_FALSE (entryExists (file));
        const auto aside = setAside (folder);
        ASSERT_EQ (aside.size(), 1);
        const auto stamp = stampOf (aside[0]);
        ASSERT_TRUE (stamp.has_value()) << aside[0].getFileName();
        // One second is allowed before `before` because the stamp drops the milliseconds.
        EXPECT_GE (stamp->toMilliseconds(), before.toMilliseconds() - 1000);
        EXPECT_LE (stamp->toMilliseconds(), after.toMilliseconds());
        switch (c.kind)
        {
            case bytes:
                EXPECT_EQ (bytesOf (aside[0]), c.content);
                break;
            case fifo:
                EXPECT_TRUE (isFifo (aside[0]));
                break;
            case directory:
                EXPECT_EQ (aside[0].getChildFile ("inside").loadFileAsString(), "kept");
                break;
            case linkToDevice:
                EXPECT_TRUE (aside[0].isSymbolicLink());
                EXPECT_EQ (aside[0].getLinkedTarget(), juce::File ("/dev/zero"));
                break;
        }

        const auto report = settings.takeProblemReport();
        // The report names where the bytes went, fits on one line, and is handed out only once.
        EXPECT_TRUE (report.contains (aside[0].getFullPathName())) << report;
        EXPECT_FALSE (report.containsAnyOf ("\r\n"));
        EXPECT_EQ (settings.takeProblemReport(), "");

        // The next write starts a file holding only the new key, leaves the set-aside entry
        // untouched and adds no report.
        EXPECT_TRUE (setValue (settings, "favorites", "fresh"));
        EXPECT_EQ (readWithJuce (file), (Values { { "favorites", "fresh" } }));
        EXPECT_EQ (setAside (folder), aside);
        EXPECT_EQ (settings.takeProblemReport(), "");
    }
}

TEST_F (Settings, UpdateSetsAnUnreadableFileAsideBeforeWriting)
{
    const auto garbage = randomBytes (300, 3);
    ASSERT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));
    SettingsFile settings (file);
    // No load() comes first: update itself finds the garbage, moves it aside, then writes.
    EXPECT_TRUE (setValue (settings, "favorites", "new"));

    EXPECT_EQ (readWithJuce (file), (Values { { "favorites", "new" } }));
    const auto aside = setAside (folder);
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (bytesOf (aside[0]), garbage);
    EXPECT_TRUE (settings.takeProblemReport().contains (aside[0].getFullPathName()));
}

TEST_F (Settings, SettingAsideNeverReplacesAnEarlierOne)
{
    // Every name the next few seconds could give is taken already.
    const auto now = juce::Time::getCurrentTime();
    juce::StringArray taken;
    // Occupies the set-aside names for the current second and the three after it, so any stamp the
    // store picks in that window collides with an existing name.
    for (int second = 0; second < 4; ++second)
    {
        const auto stamp = (now + juce::RelativeTime::seconds (second)).formatted ("%Y%m%d-%H%M%S");
        const auto earlier = file.getSiblingFile (settingsName + ".unreadable-" + stamp);
        ASSERT_TRUE (earlier.replaceWithText ("earlier " + stamp));
        taken.add (earlier.getFileName());
    }

    // Two unreadable files in turn, so the second must also avoid the name the first took.
    for (const juce::int64 seed : { 4, 5 })
    {
        const auto garbage = randomBytes (100, seed);
        ASSERT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));
        SettingsFile settings (file);
        settings.load();
        EXPECT_FALSE (entryExists (file));

        int holding = 0;
        for (const auto& aside : setAside (folder))
        {
            // A set-aside entry is identified as this round's by its bytes.
            if (bytesOf (aside) != garbage)
                continue;
            ++holding;
            EXPECT_TRUE (stampOf (aside).has_value()) << aside.getFileName();
            // Dropping the text after the last "-" must leave a taken name. That only holds if the
            // store collided with a taken stamp and added a numeric suffix.
            EXPECT_TRUE (taken.contains (aside.getFileName().upToLastOccurrenceOf ("-", false, false)))
                << aside.getFileName();
        }
        EXPECT_EQ (holding, 1);
    }
    for (const auto& name : taken)
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "earlier " + name.getLastCharacters (15));
    // The four taken names plus one new entry from each of the two rounds.
    EXPECT_EQ (setAside (folder).size(), taken.size() + 2);
}

TEST_F (Settings, AnUnreadableFileThatCannotBeMovedStaysAndIsNeverWrittenOver)
{
    // Long enough that no set-aside name fits in a folder entry (255 bytes)
    // while the write's own temporary name still does: root can always
    // rename, but not to a name the file system refuses.
    file = folder.getChildFile (juce::String::repeatedString ("s", 221) + ".settings");
    // 221 characters plus ".settings" (9) give 230. Adding ".unreadable-" (12) and a 15-character
    // stamp would give 257, over the 255-byte limit.
    ASSERT_EQ (file.getFileName().length(), 230);
    SettingsFile settings (file);
    // This first write shows that the long name itself can be written.
    ASSERT_TRUE (setValue (settings, "favorites", "writable"));

    const auto garbage = randomBytes (200, 6);
    ASSERT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));
    settings.load();
    EXPECT_EQ (settings.getValue ("favorites", "none"), "none");
    settings.load();
    // With no set-aside name possible, the report names the file itself. Two loads still leave
    // only one report to take.
    const auto report = settings.takeProblemReport();
    EXPECT_TRUE (report.contains (file.getFullPathName())) << report;
    EXPECT_EQ (settings.takeProblemReport(), "");

    // Refused for any key, the garbage bytes stay exactly as they were, and no further report is
    // added.
    EXPECT_FALSE (setValue (settings, "favorites", "over it"));
    EXPECT_FALSE (setValue (settings, "other", "over it"));
    EXPECT_EQ (bytesOf (file), garbage);
    EXPECT_EQ (settings.takeProblemReport(), "");

    // Once it is gone, writes go through again.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (setValue (settings, "favorites", "again"));
    EXPECT_EQ (readWithJuce (file), (Values { { "favorites", "again" } }));
}

// --- Merging ---------------------------------------------------------------------

TEST_F (Settings, UpdateChangesOnlyWhatItTouchesOfWhatTheFileHoldsNow)
{
    SettingsFile mine (file);
    ASSERT_TRUE (mine.update ([] (auto& v) {
        v.set ("appName", "VELMOR Chorus");
        v.set ("favorites", "old");
    }));
    // Loading here makes mine's in-memory values older than the writes that follow.
    mine.load();

    // Written after that load: by a newer version, through juce::PropertiesFile,
    // then by another instance.
    writeWithJuce (file,
                   { { "appName", "VELMOR Chorus" },
                     { "favorites", "old" },
                     { "Favorites", "other case" },
                     { "fromANewerVersion", "42" } },
                   juce::PropertiesFile::storeAsCompressedBinary);
    SettingsFile theirs (file);
    ASSERT_TRUE (setValue (theirs, "theirs", "1"));

    // Merges onto what the file holds now, not onto mine's older copy, which is why every other
    // writer's keys survive.
    ASSERT_TRUE (setValue (mine, "favorites", "new"));
    const Values expected { { "appName", "VELMOR Chorus" }, { "favorites", "new" }, { "Favorites", "other case" },
                            { "fromANewerVersion", "42" },  { "theirs", "1" } };
    EXPECT_EQ (readWithJuce (file), expected);
    // After the update, mine's values reflect the merged file, not just its own change.
    for (const auto& [key, value] : expected)
        EXPECT_EQ (mine.getValue (key), value) << key;

    // Removal also touches only the named key.
    ASSERT_TRUE (mine.update ([] (auto& v) { v.remove ("theirs"); }));
    auto withoutTheirs = expected;
    withoutTheirs.erase ("theirs");
    EXPECT_EQ (readWithJuce (file), withoutTheirs);
    EXPECT_EQ (mine.getValue ("theirs", "gone"), "gone");
}

TEST_F (Settings, UpdateThatChangesNothingLeavesTheFileAlone)
{
    writeWithJuce (file, { { "favorites", "same" }, { "other", "x" } }, juce::PropertiesFile::storeAsCompressedBinary);
    const auto before = bytesOf (file);
    const auto inode = inodeOf (file);

    SettingsFile settings (file);
    // Setting the value it already has: the unchanged bytes and the same inode show the file was
    // neither rewritten nor replaced.
    EXPECT_TRUE (setValue (settings, "favorites", "same"));
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (inodeOf (file), inode);
    EXPECT_EQ (settings.getValue ("other"), "x");

    // Absent, and left absent.
    ASSERT_TRUE (file.deleteFile());
    // With the file deleted, an update that changes nothing does not create it, and the in-memory
    // values follow the empty file.
    EXPECT_TRUE (settings.update ([] (auto&) {}));
    EXPECT_FALSE (entryExists (file));
    EXPECT_EQ (settings.getValue ("other", "none"), "none");
}

// --- Several writers at once -----------------------------------------------------

TEST_F (Settings, WritesFromSeveralProcessesAllLand)
{
    constexpr int children = 3;
    constexpr int keysEach = 40;
    // Three children and the parent write 40 keys each, 160 keys in all, each under its own writer
    // prefix.
    const auto keyOf = [] (const juce::String& writer, int i) { return writer + "-" + juce::String (i); };

    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c)
    {
        // Each child's exit status is 0 only when all 40 of its updates succeeded.
        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            // Only the store here: no test framework, no exit handlers.
            SettingsFile settings (file);
            int failed = 0;
            for (int i = 0; i < keysEach; ++i)
                failed += setValue (settings, keyOf ("process" + juce::String (c), i), juce::String (i)) ? 0 : 1;
            ::_exit (failed == 0 ? 0 : 1);
        }
        pids.push_back (pid);
    }

    SettingsFile settings (file);
    for (int i = 0; i < keysEach; ++i)
        EXPECT_TRUE (setValue (settings, keyOf ("parent", i), juce::String (i)));

    // One 60-second deadline is shared by all children, not given to each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    for (const auto pid : pids)
    {
        int status = 0;
        pid_t done;
        // WNOHANG with 10 ms sleeps lets the wait give up at the deadline.
        while ((done = ::waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        if (done == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            ADD_FAILURE() << "a writing process did not finish";
            continue;
        }
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "a write in another process failed";
    }

    Values expected;
    for (int i = 0; i < keysEach; ++i)
    {
        expected[keyOf ("parent", i)] = juce::String (i);
        for (int c = 0; c < children; ++c)
            expected[keyOf ("process" + juce::String (c), i)] = juce::String (i);
    }
    // Equality with all 160 keys means no writer's update overwrote another's.
    EXPECT_EQ (readWithJuce (file), expected);
}

TEST_F (Settings, WritesFromTwoObjectsOnTwoThreadsAllLand)
{
    constexpr int keysEach = 40;
    std::atomic<int> failed { 0 };
    // The name is taken by value, so each thread's copy of the writer uses its own string. Each
    // thread has its own SettingsFile on the same path.
    const auto writer = [&] (juce::String name) {
        SettingsFile settings (file);
        for (int i = 0; i < keysEach; ++i)
            if (! setValue (settings, name + juce::String (i), juce::String (i)))
                ++failed;
    };
    std::thread first (writer, "first"), second (writer, "second");
    first.join();
    second.join();

    EXPECT_EQ (failed.load(), 0);
    Values expected;
    for (int i = 0; i < keysEach; ++i)
        expected["first" + juce::String (i)] = expected["second" + juce::String (i)] = juce::String (i);
    EXPECT_EQ (readWithJuce (file), expected);
}

// --- Failed writes -------------------------------------------------------------

TEST_F (Settings, AFailedWriteLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<FileSizeLimit> (const juce::File& lockFile)> arrange;
        juce::String value;
    };
    // 3 << 20 random bytes, 3,145,728 of them, become a base64 string of 4,194,304 characters.
    // Random data hardly compresses, so the stored result is far larger than a small value.
    const auto incompressible = randomBytes (3 << 20, 7).toBase64Encoding();
    const std::vector<Case> cases {
        { "disk full", [] (const juce::File&) { return std::make_unique<FileSizeLimit> (8); }, "a longer value" },
        { "folder in place of the lock file",
          [] (const juce::File& lockFile) {
              // Putting a folder where the lock file goes means the lock cannot be opened as a
              // file.
              lockFile.deleteFile();
              lockFile.createDirectory();
              return nullptr;
          },
          "a longer value" },
        { "values too large to read back", [] (const juce::File&) { return nullptr; }, incompressible },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        SettingsFile settings (file);
        // A successful write first, whose bytes and folder listing are the baseline.
        ASSERT_TRUE (setValue (settings, "favorites", "before"));
        const auto before = bytesOf (file);
        const auto namesBefore = listing (folder);

        {
            const auto limit = c.arrange (folder.getChildFile (settingsName + ".lock"));
            EXPECT_FALSE (setValue (settings, "favorites", c.value));
        }
        // The bytes, the folder's names (so nothing left behind) and the in-memory value all stay
        // as they were before the failed write.
        EXPECT_EQ (bytesOf (file), before);
        EXPECT_EQ (listing (folder), namesBefore);
        EXPECT_EQ (settings.getValue ("favorites"), "before");
    }
}

// --- juce::PropertiesFile ------------------------------------------------------

TEST_F (Settings, ReadsAndWritesWhatJucePropertiesFileDoes)
{
    // Covers keys that differ only in case, an empty value, multi-line text with multibyte UTF-8,
    // and quote and markup characters.
    const Values values {
        { "appName", "VELMOR Chorus" },
        { "favorites",
          juce::CharPointer_UTF8 ("FACTORY/DEEP CHORUS\nUSER/\xc3\x84\xc3\x96 \xe2\x99\xaa \xf0\x9f\x98\x80\n") },
        { "Favorites", "other case" },
        { "empty", "" },
        { "marks", "\"'\\<>&=;" },
    };

    SettingsFile written (file);
    ASSERT_TRUE (written.update ([&] (auto& v) {
        for (const auto& [key, value] : values)
            v.set (key, value);
    }));
    EXPECT_EQ (readWithJuce (file), values);

    // Both binary forms JUCE can write must load without a report, so neither is taken as
    // unreadable.
    for (const auto format : { juce::PropertiesFile::storeAsCompressedBinary, juce::PropertiesFile::storeAsBinary })
    {
        SCOPED_TRACE (format);
        ASSERT_TRUE (file.deleteFile());
        writeWithJuce (file, values, format);
        SettingsFile settings (file);
        settings.load();
        for (const auto& [key, value] : values)
            EXPECT_EQ (settings.getValue (key, "none"), value) << key;
        EXPECT_EQ (settings.takeProblemReport(), "");
    }
}

TEST_F (Settings, OpeningRecordsTheApplicationNameOnce)
{
    const juce::String name = "VELMOR Settings Check";
    // The default location sits under $HOME/.config/VELMOR, in a folder named after the
    // application.
    const auto expected =
        juce::File (juce::String (std::getenv ("HOME")) + "/.config/VELMOR/" + name + "/" + name + ".settings");
    ASSERT_EQ (SettingsFile::defaultLocation (name), expected);
    // Removed first so that opening starts with no file.
    expected.getParentDirectory().deleteRecursively();

    // Opening creates the file and records the application name as its only key.
    const auto settings = openSettingsFile (name);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), expected);
    EXPECT_EQ (readWithJuce (expected), (Values { { "appName", name } }));
    EXPECT_EQ (settings->getValue ("appName"), name);

    const auto inode = inodeOf (expected);
    EXPECT_NE (openSettingsFile (name), nullptr);
    // A second open finds the name already recorded, so the file is left in place (same inode).
    EXPECT_EQ (inodeOf (expected), inode);
    // This folder lies in the user's home, outside the fixture's temporary folder, so it is
    // removed here.
    expected.getParentDirectory().deleteRecursively();
}
