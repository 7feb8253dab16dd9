#pragma once

#include "parameters/ParameterList.h"

// Slot indices of the chorus: the numbers by which kernel, design and editor
// address each parameter.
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
    count = 15
};
}

class ChorusParameterList : public ParameterList
{
public:
    ChorusParameterList();

    std::vector<std::array<int, 4>> linkedParameterGroups() const override;
    std::vector<int> randomizeExclusions() const override;
};
