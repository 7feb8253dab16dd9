#pragma once

#include "parameters/ParameterList.h"

// Slot indices of the chorus: the numbers by which kernel, design and editor
// address each parameter. Slots after the oscilloscope came later: the host
// lists them after DryWet.
namespace ChorusSlot
{
enum : int
{
    dryWet = 0,
    inputGain = 1,
    inputFilterResonance = 2,
    inputFilterFrequency = 3,
    inputFilterType = 4,
    delayTime = 5,
    delayLineCount = 6,
    delayLinesOffset = 7,
    stereoWidth = 8,
    feedback = 9,
    modulationRate = 10,
    equalDepths = 11,
    modulationDepthLeft = 12,
    modulationDepthRight = 13,
    oscilloscope = 14,
    modulationSync = 15,
    modulationNote = 16,
    count = 17
};
}

// The note lengths ModulationNote chooses from while the rate follows the
// song's tempo, longest first: the Rate knob then turns faster to the right
// in both of its modes. Each lasts numerator / denominator bars, a bar being
// four quarter notes whatever the song's metre.
const SyncRateOptions& noteLengths();
// ModulationNote's default, "1 bar".
constexpr int defaultNoteLength = 3;
// One cycle of the note length at `step` (clamped to the list), in quarter
// notes, exact in double precision.
double noteLengthBeats (int step);

class ChorusParameterList : public ParameterList
{
public:
    ChorusParameterList();

    std::vector<std::array<int, 4>> linkedParameterGroups() const override;
    std::vector<int> randomizeExclusions() const override;
};
