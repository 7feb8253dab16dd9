#include "plugin/SettingsFormat.h"

#include <cstring>
#include <map>

namespace
{
// Limits of what is read (and so of what is written): the file holds a few
// short values, so anything near these is not ours.
constexpr size_t largestUnpackedBytes = 4 << 20;
constexpr int mostEntries = 10000;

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

} // namespace

std::optional<juce::StringPairArray> decodeSettings (const juce::MemoryBlock& file)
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

juce::MemoryBlock encodeSettings (const juce::StringPairArray& values)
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

