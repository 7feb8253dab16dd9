#include "plugin/SettingsLock.h"

#include <chrono>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr auto pollInterval = std::chrono::milliseconds (3);
}

SettingsLock::SettingsLock (const juce::File& lockFile, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

#if JUCE_WINDOWS
    // A handle is not inherited by child processes unless asked for. Locks
    // taken with LockFileEx belong to the handle, so two handles in one
    // process exclude each other.
    auto* h = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    if (GetFileType (h) != FILE_TYPE_DISK)
    {
        CloseHandle (h);
        return;
    }
    handle = h;
    for (;;)
    {
        OVERLAPPED start {};
        if (LockFileEx (h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
        {
            held = true;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for (pollInterval);
    }
#else
    // flock, not fcntl: fcntl's locks belong to the process, so they would
    // not keep two objects in one process apart, and closing any descriptor
    // of the file would drop them. Non-blocking open: a pipe put in the lock
    // file's place must not stall us.
    const auto path = lockFile.getFullPathName();
    do
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return;
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for (pollInterval);
    }
#endif
}

SettingsLock::~SettingsLock()
{
#if JUCE_WINDOWS
    if (handle != nullptr)
    {
        if (held)
        {
            OVERLAPPED start {};
            UnlockFileEx (handle, 0, 1, 0, &start);
        }
        CloseHandle (handle);
    }
#else
    if (fd >= 0)
    {
        // Unlocked before closing: a child forked meanwhile shares the
        // descriptor, and would otherwise keep the lock until it exits.
        if (held)
            ::flock (fd, LOCK_UN);
        ::close (fd);
    }
#endif
}
