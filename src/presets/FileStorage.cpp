#include "presets/FileStorage.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
juce::File temporarySibling (const juce::File& target)
{
    // Hidden, and not ending in the target's extension, so that no folder
    // scan ever lists a file left over from a crash.
    return target.getSiblingFile ("." + target.getFileName() + ".saving-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

#if ! JUCE_WINDOWS
int openRetrying (const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open (path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

// The move itself reaches the disk only once the folder is flushed too.
void syncFolder (const juce::File& folder)
{
    const int fd = openRetrying (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
#endif
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() < 0 || static_cast<juce::uint64> (file.getSize()) > maxBytes)
        return std::nullopt;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto size = static_cast<int> (file.getSize());
    juce::MemoryBlock bytes (static_cast<size_t> (size));
    // A short read, or more than was there a moment ago: not a file to trust.
    if ((size > 0 && in.read (bytes.getData(), size) != size) || ! in.isExhausted())
        return std::nullopt;
    return bytes;
#else
    // Non-blocking, so that opening a pipe returns at once; fstat then
    // looks at what was really opened, not at a name that may have changed.
    const int fd = openRetrying (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;

    std::optional<juce::MemoryBlock> result;
    struct stat info;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
        && static_cast<juce::uint64> (info.st_size) <= maxBytes)
    {
        // One byte more than allowed shows a file that grew meanwhile.
        juce::MemoryBlock bytes (maxBytes + 1);
        size_t total = 0;
        for (;;)
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                total = bytes.getSize();
                break;
            }
            if (got == 0)
                break;
            total += static_cast<size_t> (got);
            if (total == bytes.getSize())
                break;
        }
        if (total <= maxBytes)
        {
            bytes.setSize (total);
            result = std::move (bytes);
        }
    }
    ::close (fd);
    return result;
#endif
}

juce::String decodeFileText (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};
    return juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
}

juce::String readRegularFileText (const juce::File& file, size_t maxBytes)
{
    const auto bytes = readRegularFile (file, maxBytes);
    return bytes.has_value() ? decodeFileText (*bytes) : juce::String();
}

bool replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    const auto temporary = temporarySibling (target);

#if JUCE_WINDOWS
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            written = out.write (data, size);
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }
    // The stream reports no short write on its last flush: compare the size.
    written = written && temporary.getSize() == static_cast<juce::int64> (size);
    if (! written || ! temporary.replaceFileIn (target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
#else
    const auto temporaryPath = temporary.getFullPathName();
    const int fd = openRetrying (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;

    bool ok = writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return false;
    }
    syncFolder (target.getParentDirectory());
    return true;
#endif
}

bool replaceFileContents (const juce::File& target, const juce::String& text)
{
    return replaceFileContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
