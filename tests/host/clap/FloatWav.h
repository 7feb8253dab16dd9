// 32-bit float stereo WAV files, to hand audio to the renderer and back.
#pragma once

#include "ClapHost.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

inline void writeFloatWav (const std::string& path, const Stereo& audio, uint32_t rate)
{
    const auto frames = static_cast<uint32_t> (audio.size());
    // Four bytes per sample times two channels, so 1000 frames give 8000 data bytes.
    const uint32_t dataBytes = frames * 2 * 4;
    std::vector<char> out;
    auto put = [&out] (const void* p, size_t n) { out.insert (out.end(), static_cast<const char*> (p), static_cast<const char*> (p) + n); };
    auto u32 = [&put] (uint32_t v) { put (&v, 4); };
    auto u16 = [&put] (uint16_t v) { put (&v, 2); };
    put ("RIFF", 4);
    // 36 counts the "WAVE" tag (4), the fmt chunk's header (8) and body (16), and the data chunk's
    // header (8); 1000 frames give 8036.
    u32 (36 + dataBytes);
    put ("WAVEfmt ", 8);
    u32 (16);
    u16 (3); // IEEE float
    u16 (2);
    u32 (rate);
    // Byte rate is rate × 2 channels × 4 bytes, so 48000 Hz gives 384000, and the next value is
    // the 8-byte frame.
    u32 (rate * 8);
    u16 (8);
    u16 (32);
    put ("data", 4);
    u32 (dataBytes);
    // Samples are interleaved, left then right, in each frame.
    for (uint32_t i = 0; i < frames; ++i)
    {
        put (&audio.left[i], 4);
        put (&audio.right[i], 4);
    }
    std::ofstream (path, std::ios::binary).write (out.data(), static_cast<std::streamsize> (out.size()));
}

// Reads a 32-bit float stereo WAV file, skipping chunks other than the data.
inline Stereo readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    auto u32 = [&bytes] (size_t at)
    {
        uint32_t v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error ("not a WAV file: " + path);
    uint16_t format = 0, channels = 0, bits = 0;
    // Each chunk is an 8-byte header (id, then size) followed by its body; the loop stops once no
    // whole header is left.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32 (at + 4);
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0)
        {
            std::memcpy (&format, bytes.data() + at + 8, 2);
            std::memcpy (&channels, bytes.data() + at + 10, 2);
            // The bits field sits 22 bytes in: 8 of header plus format, channels, rate, byte rate
            // and block align (2+2+4+4+2).
            std::memcpy (&bits, bytes.data() + at + 22, 2);
            if (format == 0xfffe) // extensible: the subformat's first two bytes
                std::memcpy (&format, bytes.data() + at + 32, 2);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            // A data chunk that comes before any fmt chunk still sees format 0 and throws.
            if (format != 3 || channels != 2 || bits != 32)
                throw std::runtime_error ("not 32-bit float stereo: " + path);
            // Only whole frames actually present are read, so 20 bytes left after the header give
            // 2 frames even if the size claims more.
            const size_t frames = std::min<size_t> (size, bytes.size() - at - 8) / 8;
            Stereo audio (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                std::memcpy (&audio.left[i], bytes.data() + at + 8 + i * 8, 4);
                std::memcpy (&audio.right[i], bytes.data() + at + 12 + i * 8, 4);
            }
            return audio;
        }
        // Odd-sized chunks carry one pad byte, so a size of 5 moves on 14 bytes.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error ("no data chunk: " + path);
}
