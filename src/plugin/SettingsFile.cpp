#include "plugin/SettingsFile.h"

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
constexpr size_t largestUnpackedBytes = 4 << 20;
constexpr int mostEntries = 10000;
constexpr int lockTimeoutMs = 3000;

// juce::PropertiesFile's binary formats: the magic number, then the body,
// compressed as a zlib stream or as it is. This plug-in has only ever written
// the compressed form; the plain one costs nothing to read. Its XML form is
// not read: no version of the plug-in wrote it.
constexpr auto compressedMagic = static_cast<int> (juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
constexpr auto plainMagic = static_cast<int> (juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));

using Bytes = const unsigned char*;

bool isStrictUtf8 (Bytes text, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t following;
        juce::uint32 code;
        juce::uint32 smallest;
        if ((lead & 0xe0) == 0xc0)
        {
            following = 1;
            code = lead & 0x1f;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            following = 2;
            code = lead & 0x0f;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            following = 3;
            code = lead & 0x07;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }
        if (size - i <= following)
            return false;
        for (size_t k = 1; k <= following; ++k)
        {
            const unsigned next = text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode.
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += following + 1;
    }
    return true;
}

// The checksum that ends a zlib stream (RFC 1950).
juce::uint32 adler32 (Bytes data, size_t size)
{
    constexpr juce::uint32 modulus = 65521;
    juce::uint32 a = 1, b = 0;
    while (size > 0)
    {
        // The most bytes before b can overflow 32 bits.
        auto run = juce::jmin (size, static_cast<size_t> (5552));
        size -= run;
        for (; run > 0; --run)
        {
            a += *data++;
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    return (b << 16) | a;
}

// The contents of a zlib stream that fills `data` exactly, when they are no
// more than the limit and match the stream's checksum: a cut or damaged
// stream, or anything after its end, fails the checksum.
std::optional<juce::MemoryBlock> unpack (Bytes data, size_t size)
{
    if (size < 6)
        return std::nullopt;
    const unsigned method = data[0], flags = data[1];
    const bool deflate = (method & 0x0f) == 8 && (method >> 4) <= 7;
    const bool presetDictionary = (flags & 0x20) != 0;
    if (! deflate || presetDictionary || ((method << 8) | flags) % 31 != 0)
        return std::nullopt;

    juce::MemoryInputStream source (data, size, false);
    juce::GZIPDecompressorInputStream unzipped (source);
    juce::MemoryOutputStream out;
    juce::HeapBlock<char> chunk (1 << 16);
    for (;;)
    {
        const auto got = unzipped.read (chunk.get(), 1 << 16);
        if (got <= 0)
            break;
        if (out.getDataSize() + static_cast<size_t> (got) > largestUnpackedBytes)
            return std::nullopt;
        out.write (chunk.get(), static_cast<size_t> (got));
    }

    const auto* end = data + size - 4;
    const auto stated = (juce::uint32 (end[0]) << 24) | (juce::uint32 (end[1]) << 16) | (juce::uint32 (end[2]) << 8)
                        | juce::uint32 (end[3]);
    if (adler32 (static_cast<Bytes> (out.getData()), out.getDataSize()) != stated)
        return std::nullopt;
    return out.getMemoryBlock();
}

// A string as juce::OutputStream::writeString stores it: UTF-8, then a zero.
std::optional<juce::String> readString (Bytes data, size_t size, size_t& position)
{
    const auto* start = data + position;
    const auto* zero = static_cast<Bytes> (std::memchr (start, 0, size - position));
    if (zero == nullptr)
        return std::nullopt;
    const auto length = static_cast<size_t> (zero - start);
    if (! isStrictUtf8 (start, length))
        return std::nullopt;
    position += length + 1;
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), static_cast<int> (length));
}

// The body: a count, then that many key and value strings, and nothing more.
std::optional<juce::StringPairArray> parseBody (Bytes data, size_t size)
{
    if (size < 4)
        return std::nullopt;
    const auto count = static_cast<int> (juce::ByteOrder::littleEndianInt (data));
    size_t position = 4;
    // Each pair takes at least its two terminating zeros.
    if (count < 0 || count > mostEntries || static_cast<size_t> (count) > (size - position) / 2)
        return std::nullopt;

    std::map<juce::String, juce::String> entries;
    for (int i = 0; i < count; ++i)
    {
        auto key = readString (data, size, position);
        if (! key.has_value())
            return std::nullopt;
        auto value = readString (data, size, position);
        if (! value.has_value())
            return std::nullopt;
        // Skipped, as juce::PropertiesFile skips it; a later copy of a key
        // wins, as it does there.
        if (key->isNotEmpty())
            entries[*key] = std::move (*value);
    }
    if (position != size)
        return std::nullopt;

    juce::StringPairArray values (false);
    values.addMap (entries);
    return values;
}

std::optional<juce::StringPairArray> decode (const juce::MemoryBlock& file)
{
    const auto* data = static_cast<Bytes> (file.getData());
    const auto size = file.getSize();
    if (size < 4)
        return std::nullopt;
    const auto magic = static_cast<int> (juce::ByteOrder::littleEndianInt (data));
    if (magic == plainMagic)
        return parseBody (data + 4, size - 4);
    if (magic != compressedMagic)
        return std::nullopt;
    const auto body = unpack (data + 4, size - 4);
    if (! body.has_value())
        return std::nullopt;
    return parseBody (static_cast<Bytes> (body->getData()), body->getSize());
}

juce::MemoryBlock encode (const juce::StringPairArray& values)
{
    juce::MemoryOutputStream bytes;
    bytes.writeInt (compressedMagic);
    {
        juce::GZIPCompressorOutputStream zipped (bytes, 9);
        zipped.writeInt (values.size());
        for (int i = 0; i < values.size(); ++i)
        {
            zipped.writeString (values.getAllKeys()[i]);
            zipped.writeString (values.getAllValues()[i]);
        }
        zipped.flush();
    }
    return bytes.getMemoryBlock();
}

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
        if (auto values = decode (*bytes))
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
    const auto bytes = encode (changed);
    const auto written = bytes.getSize() <= largestSettingsFileBytes ? decode (bytes) : std::nullopt;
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
