#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <mutex>

// One per-user settings file shared by every instance in every process.
//
// The file is in juce::PropertiesFile's compressed binary format, so that
// older versions of the plug-in, which used that class, read it as before.
// Reads never trust it: anything that is not such a file within the limits
// below is set aside under a new name and the settings start afresh. Every
// write happens under a lock on a file beside it, rereads the file and
// changes only what it was asked to, so no instance drops another's change.
class SettingsFile
{
public:
    explicit SettingsFile (juce::File file); // touches no disk

    // The settings file of this application: "<name>.settings" in the
    // folder "VELMOR/<name>" of the user's application data.
    static juce::File defaultLocation (const juce::String& applicationName);

    // Reads the file as it is now. Absent: no values. Unreadable (not a
    // regular file after following links, too large, not this format,
    // corrupt, beyond the parser's limits): moved aside to a sibling
    // "<file name>.unreadable-<yyyymmdd-hhmmss>" (with "-2", "-3"... when that
    // name is taken; nothing is ever overwritten), no values, and a problem
    // report is kept. If it cannot be moved aside it stays, and update()
    // refuses to write over it.
    void load();

    // A value from the last load() or update(); any thread.
    juce::String getValue (const juce::String& key, const juce::String& fallback = {}) const;

    // Under the lock: reads the file as it is now (as load() does), applies
    // `change` to its key/value pairs (keys compared case-sensitively) and
    // replaces the file whole, or leaves it as it was. Keys the change does
    // not touch keep the values the file holds, including keys this version
    // does not know. False, with the file unchanged, when the lock cannot be
    // had within about three seconds, the file is unreadable and could not be
    // set aside, the values would make a file too large to read back, or the
    // write fails. On success the values here are those written; when
    // `change` leaves them as the file held them, nothing is written and the
    // result is true.
    bool update (const std::function<void (juce::StringPairArray&)>& change);

    // A one-line message for the user, once: non-empty only the first time
    // it is asked after load() or update() set an unreadable file aside
    // (naming where it went), or found one it could not move.
    juce::String takeProblemReport();

    const juce::File& getFile() const { return file; }

private:
    struct Reading;
    Reading readGuarded();
    // Sets the unreadable file aside when the lock is held; false when it
    // stays. Either way it keeps the report for the user.
    bool settleUnreadable (bool lockHeld);
    // Values read from or written to the file.
    void keep (juce::StringPairArray newValues);

    const juce::File file;
    const juce::File lockFile;
    // Guards the members below it.
    mutable std::mutex mutex;
    juce::StringPairArray values { false };
    juce::String problemReport;
    // An unreadable file that could not be moved is reported once, not at
    // every attempt to save.
    bool stuckFileReported = false;
};

// Opens the per-user settings file of this application (creating its folder),
// loads it and records the application name in it if it is missing.
std::unique_ptr<SettingsFile> openSettingsFile (const juce::String& applicationName);
