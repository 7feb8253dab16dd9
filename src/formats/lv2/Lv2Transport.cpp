#include "formats/lv2/Lv2Transport.h"

#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// Positions and beat counts beyond this are no song's: past it a double no
// longer holds every whole frame.
constexpr double largestPosition = 9007199254740992.0;
// Faster than this is no playback speed (hosts offer a few times normal).
constexpr double largestSpeed = 1000.0;

// Atoms follow each other at 8-byte boundaries.
constexpr uint64_t padded (uint64_t size)
{
    return (size + 7u) & ~uint64_t (7u);
}

template <typename T>
T readAt (const uint8_t* bytes)
{
    // Hosts align atoms, but nothing here counts on it.
    T value;
    std::memcpy (&value, bytes, sizeof value);
    return value;
}

bool wholeNumber (double value)
{
    return std::floor (value) == value;
}
} // namespace

void Lv2Transport::mapUris (LV2_URID_Map* map)
{
    if (map == nullptr)
        return;
    const auto id = [map] (const char* uri) { return map->map (map->handle, uri); };
    objectType = id (LV2_ATOM__Object);
    blankType = id (LV2_ATOM__Blank);
    frameTimeUnit = id (LV2_ATOM__frameTime);
    floatType = id (LV2_ATOM__Float);
    doubleType = id (LV2_ATOM__Double);
    intType = id (LV2_ATOM__Int);
    longType = id (LV2_ATOM__Long);
    positionType = id (LV2_TIME__Position);
    frameKey = id (LV2_TIME__frame);
    speedKey = id (LV2_TIME__speed);
    bpmKey = id (LV2_TIME__beatsPerMinute);
    barKey = id (LV2_TIME__bar);
    barBeatKey = id (LV2_TIME__barBeat);
    beatKey = id (LV2_TIME__beat);
    beatsPerBarKey = id (LV2_TIME__beatsPerBar);
    beatUnitKey = id (LV2_TIME__beatUnit);
    // Last: a map that answers 0 for it leaves the transport deaf.
    sequenceType = id (LV2_ATOM__Sequence);
}

Lv2Transport::Positions::Positions (const Lv2Transport& owner, const LV2_Atom* sequence) : transport (owner)
{
    if (sequence == nullptr || transport.sequenceType == 0 || sequence->type != transport.sequenceType
        || sequence->size < sizeof (LV2_Atom_Sequence_Body))
        return;
    body = reinterpret_cast<const uint8_t*> (sequence + 1);
    size = sequence->size;
    // Events stamped in any other unit (beats: no host sends those to an
    // effect) count as at the block's start.
    const auto unit = readAt<LV2_Atom_Sequence_Body> (body).unit;
    inFrames = unit == 0 || unit == transport.frameTimeUnit;
    offset = sizeof (LV2_Atom_Sequence_Body);
}

bool Lv2Transport::Positions::next (int64_t& frame, const uint8_t*& object, uint32_t& objectSize)
{
    while (body != nullptr && size - offset >= sizeof (LV2_Atom_Event))
    {
        const auto event = readAt<LV2_Atom_Event> (body + offset);
        const uint64_t start = offset + sizeof (LV2_Atom_Event);
        if (event.body.size > size - start)
        {
            // An event that runs past the sequence's end: the rest is not
            // to be trusted.
            body = nullptr;
            return false;
        }
        offset = std::min (size, start + padded (event.body.size));
        if ((event.body.type != transport.objectType && event.body.type != transport.blankType)
            || event.body.size < sizeof (LV2_Atom_Object_Body)
            || readAt<LV2_Atom_Object_Body> (body + start).otype != transport.positionType)
            continue;
        frame = inFrames ? event.time.frames : 0;
        object = body + start;
        objectSize = event.body.size;
        return true;
    }
    return false;
}

void Lv2Transport::apply (const uint8_t* object, uint32_t size)
{
    // A number of any of the four types hosts use, of the right size.
    const auto number = [this] (const LV2_Atom& atom, const uint8_t* value) -> std::optional<double>
    {
        double result;
        if (atom.type == floatType && atom.size == sizeof (float))
            result = double (readAt<float> (value));
        else if (atom.type == doubleType && atom.size == sizeof (double))
            result = readAt<double> (value);
        else if (atom.type == intType && atom.size == sizeof (int32_t))
            result = double (readAt<int32_t> (value));
        else if (atom.type == longType && atom.size == sizeof (int64_t))
            result = double (readAt<int64_t> (value));
        else
            return std::nullopt;
        if (! std::isfinite (result))
            return std::nullopt;
        return result;
    };

    if (object == nullptr || size < sizeof (LV2_Atom_Object_Body))
        return;
    std::optional<double> newFrame, newSpeed, newTempo, bar, barBeat, beat, newBeatsPerBar, newBeatUnit;
    for (uint64_t at = sizeof (LV2_Atom_Object_Body); size - at >= sizeof (LV2_Atom_Property_Body);)
    {
        const auto property = readAt<LV2_Atom_Property_Body> (object + at);
        const uint64_t start = at + sizeof (LV2_Atom_Property_Body);
        if (property.value.size > size - start)
            break;
        at = std::min<uint64_t> (size, start + padded (property.value.size));
        const auto value = number (property.value, object + start);
        if (! value.has_value())
            continue;
        const double v = *value;
        if (property.key == frameKey && std::abs (v) <= largestPosition)
            newFrame = v;
        else if (property.key == speedKey && std::abs (v) <= largestSpeed)
            newSpeed = v;
        else if (property.key == bpmKey && DSPKernel::isSongTempo (v))
            newTempo = v;
        else if (property.key == barKey && std::abs (v) <= largestPosition && wholeNumber (v))
            bar = v;
        else if (property.key == barBeatKey && std::abs (v) <= largestPosition)
            barBeat = v;
        else if (property.key == beatKey && std::abs (v) <= largestPosition)
            beat = v;
        else if (property.key == beatsPerBarKey && v > 0.0 && v <= 1000.0)
            newBeatsPerBar = v;
        else if (property.key == beatUnitKey && v >= 1.0 && v <= 256.0 && wholeNumber (v))
            newBeatUnit = v;
    }

    if (newSpeed)
        speed = *newSpeed;
    if (newFrame)
    {
        frame = *newFrame;
        frameKnown = true;
    }
    if (newTempo)
    {
        tempo = *newTempo;
        tempoKnown = true;
    }
    if (newBeatsPerBar)
    {
        beatsPerBar = *newBeatsPerBar;
        beatsPerBarKnown = true;
    }
    if (newBeatUnit)
    {
        beatUnit = int (*newBeatUnit);
        beatUnitKnown = true;
    }

    // The running beat if the host gives it, else bar and beat in the bar
    // (Ardour sends only these) in the current meter; counted in the beat
    // unit either way.
    std::optional<double> beats = beat;
    if (! beats && bar && barBeat && beatsPerBarKnown)
        beats = *bar * beatsPerBar + *barBeat;
    if (beats && std::abs (*beats) <= largestPosition)
    {
        ppq = *beats * 4.0 / double (beatUnit);
        beatKnown = true;
    }
}

void Lv2Transport::advance (uint32_t frames, double sampleRate)
{
    if (speed == 0.0 || frames == 0)
        return;
    const double moved = double (frames) * speed;
    if (frameKnown)
        frame += moved;
    if (beatKnown && sampleRate > 0.0)
        ppq += moved / sampleRate * tempo / 60.0;
}

void Lv2Transport::fill (DSPKernel& kernel) const
{
    kernel.timeKnown = frameKnown;
    kernel.beatKnown = beatKnown;
    kernel.isPlaying = speed != 0.0;
    if (tempoKnown)
        kernel.tempo = tempo;
    if (beatKnown)
        kernel.ppqPosition = ppq;
    if (beatsPerBarKnown)
        kernel.timeSignatureNumerator = beatsPerBar;
    if (beatUnitKnown)
        kernel.timeSignatureDenominator = beatUnit;
    if (frameKnown)
        kernel.timeInSamples = frame;
}

void Lv2Transport::fillUnknown (DSPKernel& kernel)
{
    kernel.timeKnown = kernel.beatKnown = false;
    kernel.isPlaying = false;
}
