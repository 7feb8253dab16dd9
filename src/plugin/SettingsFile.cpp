#include "plugin/SettingsFile.h"

#include "plugin/SettingsFormat.h"
#include "plugin/SettingsLock.h"
#include "presets/FileStorage.h"

#include <cstring>
#include <map>
#include <optional>
#include <utility>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
#endif

namespace
{
// Limits of what is read (and so of what is written): the file holds a few
// short values, so anything near these is not ours.
constexpr size_t largestSettingsFileBytes = 1 << 20;
constexpr int lockTimeoutMs = 3000;

std::map<juce::String, juce::String> asMap (const juce::StringPairArray& values)
{
    std::map<juce::String, juce::String> result;
    for (int i = 0; i < values.size(); ++i)
        result[values.getAllKeys()[i]] = values.getAllValues()[i];
    return result;
}

bool sameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    return a.size() == b.size() && asMap (a) == asMap (b);
}

// Anything under that name, a dangling link included.
bool entryExists (const juce::File& file)
{
    return file.exists() || file.isSymbolicLink();
}

enum class Move
{
    done,
    nameTaken,
    failed
};

// Renames the entry itself (a link stays a link), never over an existing one.
Move moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING it fails when the target exists.
    if (MoveFileW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer()))
        return Move::done;
    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Move::nameTaken : Move::failed;
#else
    const auto fromPath = from.getFullPathName().toStdString();
    const auto toPath = to.getFullPathName().toStdString();
 #if defined(RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, fromPath.c_str(), AT_FDCWD, toPath.c_str(), RENAME_NOREPLACE) == 0)
        return Move::done;
    if (errno == EEXIST)
        return Move::nameTaken;
    // Only file systems that cannot refuse to replace get past here.
    if (errno != EINVAL && errno != ENOSYS)
        return Move::failed;
 #endif
    // Under the settings lock, only a program that does not take it could
    // create the name between this look and the move.
    if (entryExists (to))
        return Move::nameTaken;
    return ::rename (fromPath.c_str(), toPath.c_str()) == 0 ? Move::done : Move::failed;
#endif
}

// The name the entry went to, or nothing when it stays where it is.
juce::File setAside (const juce::File& file)
{
    const auto base = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        const auto target = file.getSiblingFile (attempt == 1 ? base : base + "-" + juce::String (attempt));
        switch (moveWithoutReplacing (file, target))
        {
            case Move::done:
                return target;
            case Move::nameTaken:
                continue;
            case Move::failed:
                return {};
        }
    }
    return {};
}
} // namespace

struct SettingsFile::Reading
{
    enum State
    {
        absent,
        readable,
        unreadable
    } state = absent;
    juce::StringPairArray values { false };
};

SettingsFile::SettingsFile (juce::File settingsFile)
    : file (std::move (settingsFile)), lockFile (file.getSiblingFile (file.getFileName() + ".lock"))
{
}

juce::File SettingsFile::defaultLocation (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "VELMOR/" + applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
#if JUCE_LINUX || JUCE_BSD
    // JUCE's default on Linux is a folder in the home directory; keep the
    // file with the other applications' settings instead.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

SettingsFile::Reading SettingsFile::readGuarded()
{
    Reading reading;
    if (! entryExists (file))
        return reading;
    if (const auto bytes = readRegularFile (file, largestSettingsFileBytes))
    {
        if (auto values = decodeSettings (*bytes))
        {
            reading.state = Reading::readable;
            reading.values = std::move (*values);
            return reading;
        }
    }
    // It may have gone between the two looks.
    reading.state = entryExists (file) ? Reading::unreadable : Reading::absent;
    return reading;
}

bool SettingsFile::settleUnreadable (bool lockHeld)
{
    const auto aside = lockHeld ? setAside (file) : juce::File();
    const std::lock_guard<std::mutex> guard (mutex);
    if (aside != juce::File())
    {
        stuckFileReported = false;
        problemReport = "The settings could not be read and start afresh; the file was moved to \""
                        + aside.getFullPathName() + "\".";
        return true;
    }
    if (! stuckFileReported)
    {
        stuckFileReported = true;
        problemReport = "The settings file \"" + file.getFullPathName()
                        + "\" could not be read nor moved aside; settings will not be saved until it is removed.";
    }
    return false;
}

void SettingsFile::keep (juce::StringPairArray newValues)
{
    const std::lock_guard<std::mutex> guard (mutex);
    values = std::move (newValues);
    stuckFileReported = false;
}

void SettingsFile::load()
{
    auto reading = readGuarded();
    if (reading.state == Reading::unreadable)
    {
        // Moved only under the lock, after a second look: another instance
        // may have set it aside and written a fresh file meanwhile.
        const SettingsLock lock (lockFile, lockTimeoutMs);
        if (lock.isHeld())
            reading = readGuarded();
        if (reading.state == Reading::unreadable && ! settleUnreadable (lock.isHeld()))
        {
            const std::lock_guard<std::mutex> guard (mutex);
            values.clear();
            return;
        }
    }
    keep (std::move (reading.values));
}

juce::String SettingsFile::getValue (const juce::String& key, const juce::String& fallback) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return values.getValue (key, fallback);
}

bool SettingsFile::update (const std::function<void (juce::StringPairArray&)>& change)
{
    const SettingsLock lock (lockFile, lockTimeoutMs);
    if (! lock.isHeld())
        return false;

    auto reading = readGuarded();
    if (reading.state == Reading::unreadable && ! settleUnreadable (true))
        return false;

    auto changed = reading.values;
    change (changed);
    if (sameValues (changed, reading.values))
    {
        keep (std::move (reading.values));
        return true;
    }

    // Nothing is written that would not read back as it was meant: too
    // large, or not representable, it would be set aside at the next read.
    const auto bytes = encodeSettings (changed);
    const auto written = bytes.getSize() <= largestSettingsFileBytes ? decodeSettings (bytes) : std::nullopt;
    if (! written.has_value() || ! sameValues (*written, changed))
        return false;
    if (! replaceFileContents (file, bytes.getData(), bytes.getSize()))
        return false;

    keep (std::move (*written));
    return true;
}

juce::String SettingsFile::takeProblemReport()
{
    const std::lock_guard<std::mutex> guard (mutex);
    return std::exchange (problemReport, {});
}

std::unique_ptr<SettingsFile> openSettingsFile (const juce::String& applicationName)
{
    auto settings = std::make_unique<SettingsFile> (SettingsFile::defaultLocation (applicationName));
    settings->getFile().getParentDirectory().createDirectory();
    // What a process killed mid-save left behind.
    removeStaleTemporaryFiles (settings->getFile().getParentDirectory());
    settings->load();
    if (settings->getValue ("appName").isEmpty())
        settings->update ([&] (juce::StringPairArray& values)
                          {
                              if (values["appName"].isEmpty())
                                  values.set ("appName", applicationName);
                          });
    return settings;
}
