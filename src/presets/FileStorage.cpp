#include "presets/FileStorage.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
constexpr const char* temporaryPrefix = ".vcsave-";
// What versions before this one named their temporary files: "." + the
// final name + this + a number.
constexpr const char* olderTemporaryMarker = ".saving-";

juce::File temporaryFileIn (const juce::File& folder)
{
    // Hidden, and not ending in any preset's extension, so that no folder scan
    // lists a file left over from a crash; short and of one length, so that
    // every name the final file can carry can also be saved.
    return folder.getChildFile (temporaryPrefix
                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16));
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

juce::File resolveLinks (const juce::File& target)
{
#if JUCE_WINDOWS
    auto file = target;
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = file.getLinkedTarget();
    return file;
#else
    // Link by link, so that a link to a file that does not exist yet still
    // says where the file is to be made.
    auto path = target.getFullPathName();
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            break;
        char buffer[4096];
        const auto length = ::readlink (path.toRawUTF8(), buffer, sizeof (buffer));
        if (length <= 0 || static_cast<size_t> (length) >= sizeof (buffer))
            break;
        const auto link = juce::String::fromUTF8 (buffer, static_cast<int> (length));
        path = link.startsWithChar ('/') ? link
                                         : juce::File (path).getParentDirectory().getFullPathName() + "/" + link;
    }
    return juce::File (path);
#endif
}

bool isTemporaryFileName (const juce::String& name)
{
    return name.startsWith (temporaryPrefix) || (name.startsWithChar ('.') && name.contains (olderTemporaryMarker));
}

void removeStaleTemporaryFiles (const juce::File& folder, juce::RelativeTime minimumAge)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    const auto cutOff = juce::Time::getCurrentTime() - minimumAge;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isTemporaryFileName (file.getFileName()) && ! file.isSymbolicLink()
            && file.getLastModificationTime() < cutOff)
            file.deleteFile();
}

bool replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return false;
    const auto file = resolveLinks (target);
    const auto temporary = temporaryFileIn (file.getParentDirectory());

#if JUCE_WINDOWS
    if (file.isDirectory() || (file.exists() && ! file.hasWriteAccess()))
        return false;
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
    if (! written || ! temporary.replaceFileIn (file))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
#else
    const auto path = file.getFullPathName();
    struct stat existing;
    const bool exists = ::lstat (path.toRawUTF8(), &existing) == 0;
    if (! exists && errno != ENOENT)
        return false;
    if (exists)
    {
        // Only a regular file is replaced, and only one the user may write:
        // a file without write permission was protected on purpose (also
        // from root, who could write it anyway).
        if (! S_ISREG (existing.st_mode) || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::access (path.toRawUTF8(), W_OK) != 0)
            return false;
    }

    const auto temporaryPath = temporary.getFullPathName();
    const int fd = openRetrying (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;

    bool ok = true;
    if (exists)
    {
        // The new file takes the old one's permissions (the creation mode went
        // through the umask) and, where this process may give it (as root),
        // its owner; a file system without owners keeps the new one's.
        ok = ::fchmod (fd, static_cast<mode_t> (existing.st_mode & 07777)) == 0;
        if (::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0))
            if (::fchown (fd, existing.st_uid, existing.st_gid) != 0)
                ok = ok && errno == EPERM;
    }
    ok = ok && writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) == 0;
    if (! ok)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return false;
    }
    syncFolder (file.getParentDirectory());
    return true;
#endif
}

bool replaceFileContents (const juce::File& target, const juce::String& text)
{
    return replaceFileContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
