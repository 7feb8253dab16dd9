#pragma once

#include "dsp/DSPKernel.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

// The host's transport as an LV2 host tells it: time:Position objects in the
// sequence on the plug-in's atom input, each for the frame it arrives at,
// with any subset of their properties. Hosts send one when something changes
// (playback starts or stops, the song jumps, the tempo moves), not every
// block, so the last position is carried forward through the frames that
// follow at the speed and tempo it gave.
//
// Real-time safe: reading and advancing touch only the host's buffer and
// this object. Whatever a host puts into the buffer is read within the sizes
// the buffer declares; values that are no number, or no number a song has,
// are ignored.
class Lv2Transport
{
public:
    // The URIDs it reads, mapped once (at instantiate). Without a map it
    // hears nothing.
    void mapUris (LV2_URID_Map* map);
    bool canListen() const { return sequenceType != 0; }

    // The time:Position objects in one block's sequence, in the host's order,
    // each with the frame it applies to (as the host wrote it: a caller
    // keeps it inside the block).
    class Positions
    {
    public:
        Positions (const Lv2Transport& transport, const LV2_Atom* sequence);
        // The next position object's body and its size, or false at the end
        // (or where the sequence stops making sense).
        bool next (int64_t& frame, const uint8_t*& object, uint32_t& size);

    private:
        const Lv2Transport& transport;
        const uint8_t* body = nullptr;
        uint64_t size = 0, offset = 0;
        bool inFrames = true;
    };

    // Takes what one position object reports (its body as Positions gives it).
    void apply (const uint8_t* object, uint32_t size);
    // The position `frames` frames later, at the last speed and tempo.
    void advance (uint32_t frames, double sampleRate);
    // The kernel's transport fields for the frame the state is at, as the
    // processor fills them from a VST3 host's play head.
    void fill (DSPKernel& kernel) const;
    // The kernel's transport fields when no host speaks: nothing known, not
    // playing.
    static void fillUnknown (DSPKernel& kernel);

private:
    LV2_URID sequenceType = 0, objectType = 0, blankType = 0, frameTimeUnit = 0;
    LV2_URID floatType = 0, doubleType = 0, intType = 0, longType = 0;
    LV2_URID positionType = 0, frameKey = 0, speedKey = 0, bpmKey = 0, barKey = 0, barBeatKey = 0, beatKey = 0,
             beatsPerBarKey = 0, beatUnitKey = 0;

    // The running state, for the frame the host's last position was
    // carried forward to.
    bool frameKnown = false, beatKnown = false, tempoKnown = false;
    bool beatsPerBarKnown = false, beatUnitKnown = false;
    double frame = 0.0;
    // In quarter notes.
    double ppq = 0.0;
    double speed = 0.0;
    // Quarter notes per minute (what Ardour and JUCE's LV2 hosting send, and
    // what VST3 hosts report).
    double tempo = 120.0;
    double beatsPerBar = 4.0;
    int beatUnit = 4;
};
