// Writes and compares PCM WAV files for the renderer test under Wine, with no
// JUCE involved (the renderer reads and writes them with JUCE).
//
//   velmor_win_wav make FILE CHANNELS       one second of 16-bit 48 kHz tones
//   velmor_win_wav compare A B same|differ  same: identical format and audio
//                                           bytes; differ: same length, audio
//                                           clearly different
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Wav
{
    int channels = 0, sampleRate = 0, bits = 0;
    std::vector<uint8_t> data;

    // Frames are the audio bytes divided by the bytes per frame, so stereo 16-bit data of 192000
    // bytes gives 192000 / 4 = 48000 frames.
    size_t frames() const { return channels > 0 && bits > 0 ? data.size() / size_t (channels * bits / 8) : 0; }

    // Sample `i` of the interleaved data as -1…1.
    double sample (size_t i) const
    {
        // The index `i` counts interleaved samples, not frames, so frame f of channel c is at f *
        // channels + c.
        const uint8_t* p = data.data() + i * size_t (bits / 8);
        if (bits == 16)
            return int16_t (p[0] | p[1] << 8) / 32768.0;
        if (bits == 24)
            return int32_t (uint32_t (p[0] << 8 | p[1] << 16 | p[2] << 24)) / 2147483648.0;
        // Other depths give silence, but `load` accepts only 16 and 24 bits.
        return 0.0;
    }
};

uint32_t read32 (const uint8_t* p) { return uint32_t (p[0] | p[1] << 8 | p[2] << 16 | uint32_t (p[3]) << 24); }
uint16_t read16 (const uint8_t* p) { return uint16_t (p[0] | p[1] << 8); }

bool load (const char* path, Wav& wav)
{
    std::ifstream in (path, std::ios::binary);
    // The whole file is read into memory; a file that cannot be opened yields no bytes and fails
    // the size check below.
    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    // Chunks follow the 12-byte RIFF/WAVE header, each with a 4-byte id, a 4-byte little-endian
    // size and its body.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = read32 (&bytes[at + 4]);
        const size_t body = at + 8;
        // A chunk that runs past the end of the file rejects the whole file.
        if (body + size > bytes.size())
            return false;
        if (std::memcmp (&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            // Only the channel count (offset 2), rate (offset 4) and bits per sample (offset 14)
            // of the fmt body are read.
            wav.channels = read16 (&bytes[body + 2]);
            wav.sampleRate = int (read32 (&bytes[body + 4]));
            wav.bits = read16 (&bytes[body + 14]);
        }
        else if (std::memcmp (&bytes[at], "data", 4) == 0)
        {
            // If there is more than one data chunk, the last one wins.
            wav.data.assign (bytes.begin() + long (body), bytes.begin() + long (body + size));
        }
        // Odd-sized bodies carry one pad byte, so a 3-byte body puts the next chunk at body + 4.
        at = body + size + (size & 1);
    }
    return wav.channels > 0 && (wav.bits == 16 || wav.bits == 24) && ! wav.data.empty();
}

void put32 (std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (uint8_t (v >> (8 * i)));
}
void put16 (std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back (uint8_t (v));
    out.push_back (uint8_t (v >> 8));
}

int make (const char* path, int channels)
{
    const uint32_t rate = 48000, frames = rate;
    std::vector<uint8_t> data;
    // Channel ch gets a 220 + 110 * ch Hz sine at amplitude 12000, written frame by frame with
    // channels interleaved.
    for (uint32_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            put16 (data, uint16_t (int16_t (std::lround (12000.0 * std::sin (2.0 * 3.14159265358979 * (220.0 + 110.0 * ch) * i / rate)))));

    std::vector<uint8_t> file { 'R', 'I', 'F', 'F' };
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (24) and
    // the data header (8), which is 36 plus the audio.
    put32 (file, uint32_t (36 + data.size()));
    file.insert (file.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32 (file, 16);
    put16 (file, 1); // PCM
    put16 (file, uint16_t (channels));
    put32 (file, rate);
    // The byte rate and block align for 16-bit stereo are 192000 and 4.
    put32 (file, rate * uint32_t (channels) * 2);
    put16 (file, uint16_t (channels * 2));
    put16 (file, 16);
    file.insert (file.end(), { 'd', 'a', 't', 'a' });
    put32 (file, uint32_t (data.size()));
    file.insert (file.end(), data.begin(), data.end());

    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (file.data()), std::streamsize (file.size()));
    // A failed open or write leaves the stream failed, giving exit code 1.
    return out ? 0 : 1;
}

int compare (const char* pathA, const char* pathB, const std::string& expectation)
{
    Wav a, b;
    if (! load (pathA, a) || ! load (pathB, b))
    {
        std::fprintf (stderr, "cannot read %s or %s as PCM WAV\n", pathA, pathB);
        return 1;
    }
    std::printf ("%s: %d ch, %d Hz, %d bit, %zu frames\n%s: %d ch, %d Hz, %d bit, %zu frames\n", pathA, a.channels,
                 a.sampleRate, a.bits, a.frames(), pathB, b.channels, b.sampleRate, b.bits, b.frames());
    // These checks apply to both modes; bit depth is compared only for "same", so "differ" can
    // compare 16-bit against 24-bit through normalised samples.
    if (a.channels != b.channels || a.sampleRate != b.sampleRate || a.frames() != b.frames())
    {
        std::fprintf (stderr, "channels, rate or length differ\n");
        return 1;
    }
    if (expectation == "same")
        return a.bits == b.bits && a.data == b.data ? 0 : (std::fprintf (stderr, "audio differs\n"), 1);

    double largest = 0.0;
    for (size_t i = 0; i < a.frames() * size_t (a.channels); ++i)
        largest = std::max (largest, std::fabs (a.sample (i) - b.sample (i)));
    std::printf ("largest difference %.4f\n", largest);
    // "differ" passes only if some sample moves by more than 0.05 of full scale, about 1638 steps
    // at 16 bits.
    return largest > 0.05 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::string (argv[1]) == "make")
        return make (argv[2], std::atoi (argv[3]));
    if (argc == 5 && std::string (argv[1]) == "compare" && (std::string (argv[4]) == "same" || std::string (argv[4]) == "differ"))
        return compare (argv[2], argv[3], argv[4]);
    std::fprintf (stderr, "usage: velmor_win_wav make FILE CHANNELS | compare A B same|differ\n");
    // Exit code 2 marks bad arguments, apart from the 1 of a failed check.
    return 2;
}
