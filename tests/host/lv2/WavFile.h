// A minimal WAV reader and writer for the LV2 host checks, written without
// JUCE so that the files the plug-in's own renderer writes are read by code
// that shares nothing with it. Reads 16/24/32-bit PCM and 32-bit float
// (plain or extensible); writes 32-bit float.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Holds decoded audio as one float vector per channel; readWav fills it and writeWav writes it
// back out.
struct WavFile
{
    // readWav leaves this at 0.0 after any failed read, because it resets the whole struct before
    // parsing.
    double sampleRate = 0.0;
    // channels[c][i]
    std::vector<std::vector<float>> channels;

    // The frame count is taken from the first channel only. writeWav reads channel[i] from every
    // channel up to this count, so every channel must be at least this long.
    size_t length() const { return channels.empty() ? 0 : channels.front().size(); }
};

namespace wav_detail
{
// Assembles a little-endian value, least significant byte first; for example, the bytes 01 02 00
// 00 give 0x0201 = 513.
inline uint32_t u32 (const unsigned char* p) { return uint32_t (p[0]) | uint32_t (p[1]) << 8 | uint32_t (p[2]) << 16 | uint32_t (p[3]) << 24; }
inline uint16_t u16 (const unsigned char* p) { return uint16_t (p[0] | p[1] << 8); }

// Appends bytes in the same little-endian order that u32 reads, so a written header reads back
// unchanged.
inline void put32 (std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back (char ((v >> (8 * i)) & 0xff));
}
inline void put16 (std::string& s, uint16_t v)
{
    s.push_back (char (v & 0xff));
    s.push_back (char (v >> 8));
}
} // namespace wav_detail

// Returns false (and leaves `out` empty) for anything it cannot read.
inline bool readWav (const std::string& path, WavFile& out, std::string& error)
{
    using namespace wav_detail;
    // Resetting here, before any check, is what leaves `out` empty on every false return.
    out = {};
    std::ifstream in (path, std::ios::binary);
    // Reads the whole file into memory. A path that cannot be opened gives zero bytes, which then
    // fails the size check below.
    const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = "not a WAV file: " + path;
        return false;
    }

    int format = 0, channelCount = 0, bits = 0;
    double rate = 0.0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    // Walks the chunks that follow the 12-byte RIFF header. Each chunk has a 4-byte tag and a
    // 4-byte size, so the loop needs at least 8 bytes left.
    for (size_t pos = 12; pos + 8 <= bytes.size();)
    {
        const unsigned char* chunk = bytes.data() + pos;
        const size_t size = u32 (chunk + 4);
        // Limits the declared size to the bytes actually present, so a truncated data chunk reads
        // only the frames it really holds.
        const size_t available = std::min (size, bytes.size() - pos - 8);
        if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
        {
            format = u16 (chunk + 8);
            channelCount = u16 (chunk + 10);
            rate = u32 (chunk + 12);
            bits = u16 (chunk + 22);
            // For the extensible layout, the format code is taken from the start of the sub-format
            // field, 24 bytes into the chunk body.
            if (format == 0xfffe && available >= 26)
                format = u16 (chunk + 8 + 24); // the sub-format's first two bytes
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            data = chunk + 8;
            dataSize = available;
        }
        // Advances by the declared size plus a pad byte when the size is odd. A size that runs
        // past the file ends the loop.
        pos += 8 + size + (size & 1);
    }

    const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool ieee = format == 3 && bits == 32;
    if (data == nullptr || channelCount < 1 || rate <= 0.0 || ! (pcm || ieee))
    {
        error = "unsupported WAV layout in " + path;
        return false;
    }

    // For example, stereo 24-bit gives 2 × 3 = 6 bytes per frame. Trailing bytes that do not fill
    // a whole frame are dropped by the division.
    const size_t frameBytes = size_t (channelCount) * size_t (bits / 8);
    const size_t frames = dataSize / frameBytes;
    out.sampleRate = rate;
    out.channels.assign (size_t (channelCount), std::vector<float> (frames));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
        {
            // Samples are interleaved, so frame i starts at i × frameBytes and channel c sits c
            // sample widths into it.
            const unsigned char* p = data + i * frameBytes + size_t (c) * size_t (bits / 8);
            float v = 0.0f;
            // For 24-bit data, the three bytes are placed in the top of a 32-bit word and shifted
            // back by 8 to carry the sign; FF FF 7F gives 8388607, which scales to just under 1.0.
            if (ieee)
            {
                const uint32_t raw = u32 (p);
                std::memcpy (&v, &raw, 4);
            }
            else if (bits == 16)
                v = float (int16_t (u16 (p))) / 32768.0f;
            else if (bits == 24)
                v = float (int32_t (uint32_t (p[0]) << 8 | uint32_t (p[1]) << 16 | uint32_t (p[2]) << 24) >> 8) / 8388608.0f;
            else
                v = float (double (int32_t (u32 (p))) / 2147483648.0);
            out.channels[size_t (c)][i] = v;
        }
    return true;
}

inline bool writeWav (const std::string& path, const WavFile& wav)
{
    using namespace wav_detail;
    const auto channelCount = uint16_t (wav.channels.size());
    const auto frames = uint32_t (wav.length());
    // The size is computed in 32 bits; for example, 48000 stereo frames take 48000 × 2 × 4 =
    // 384000 bytes.
    const uint32_t dataBytes = frames * channelCount * 4u;

    std::string s;
    s += "RIFF";
    // 36 is the 4 bytes of "WAVE", plus the 8-byte fmt header and its 16-byte body, plus the
    // 8-byte data header.
    put32 (s, 36u + dataBytes);
    s += "WAVEfmt ";
    put32 (s, 16);
    put16 (s, 3); // IEEE float
    put16 (s, channelCount);
    put32 (s, uint32_t (wav.sampleRate));
    // Bytes per second: at 48000 Hz stereo this is 48000 × 2 × 4 = 384000.
    put32 (s, uint32_t (wav.sampleRate) * channelCount * 4u);
    put16 (s, uint16_t (channelCount * 4));
    put16 (s, 32);
    s += "data";
    put32 (s, dataBytes);
    // Writes frame by frame, with each channel's sample in turn, which is the interleaving readWav
    // expects.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : wav.channels)
        {
            uint32_t raw = 0;
            // Copies the float's bits unchanged, so put32 stores the IEEE value little-endian.
            std::memcpy (&raw, &channel[i], 4);
            put32 (s, raw);
        }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (s.data(), std::streamsize (s.size()));
    // False if the file could not be opened or the write failed.
    return bool (out);
}
