#pragma once

#include <cstddef>
#include <cstdint>

// The plug-in's LV2 ports, as the Turtle declares them and the entry reads
// them: stereo audio in and out, then one control input per parameter of the
// parameter table, in the table's order, then the atom input the host sends
// its transport to.
namespace Lv2Ports
{
constexpr uint32_t audioInLeft = 0;
constexpr uint32_t audioInRight = 1;
constexpr uint32_t audioOutLeft = 2;
constexpr uint32_t audioOutRight = 3;
constexpr uint32_t firstControl = 4;
// Right after the control ports, wherever the parameter table ends.
constexpr uint32_t transport (size_t controlCount)
{
    return firstControl + static_cast<uint32_t> (controlCount);
}
constexpr const char* transportSymbol = "control";

constexpr const char* uiUri = VELMOR_LV2_URI "#ui";
// The state property holding what the VST3 state holds (XML text).
constexpr const char* stateKey = VELMOR_LV2_URI "#state";
// Where JUCE's LV2 client kept the same state (base64) in sessions saved
// with the bundles it built.
constexpr const char* previousStateKey = VELMOR_LV2_URI ":StateString";
} // namespace Lv2Ports
