#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock on a file, held for the object's lifetime. It excludes
// every other holder: other processes, and other objects in this process
// (each opens the file on its own). The file is created if missing and never
// deleted, so that everyone locks the same file.
class SettingsLock
{
public:
    // Tries for the lock every few milliseconds until it is had or
    // `timeoutMs` has passed. Gives up at once when the lock file cannot be
    // opened (a folder that cannot take it, or something other than a
    // regular file in its place).
    SettingsLock (const juce::File& lockFile, int timeoutMs);
    ~SettingsLock();

    bool isHeld() const { return held; }

    SettingsLock (const SettingsLock&) = delete;
    SettingsLock& operator= (const SettingsLock&) = delete;

private:
#if JUCE_WINDOWS
    void* handle = nullptr;
#else
    int fd = -1;
#endif
    bool held = false;
};
