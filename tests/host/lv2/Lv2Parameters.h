// The chorus parameters as an LV2 host sees them: plain ranges and defaults,
// as the bundle's Turtle declares them and LV2 hosts show them.
#pragma once

#include <string>
#include <vector>

struct ExpectedParameter
{
    const char* id;
    float minimum, maximum, defaultValue;
    bool toggled;
    std::vector<std::string> scaleLabels; // by rising value (JUCE writes them for on/off parameters)
};

// The host-facing parameter table. Frequency and rate step in thousandths of
// their normalised range, so their defaults sit on the nearest step.
inline const std::vector<ExpectedParameter> lv2Parameters = {
    { "InputGain", -30.0f, 12.0f, 0.0f, false, {} },
    { "InputFilterFrequency", 20.0f, 20000.0f, 400.0f, false, {} },
    { "InputFilterResonance", -24.0f, 24.0f, -3.0f, false, {} },
    { "InputFilterType", 0.0f, 1.0f, 0.0f, true, { "Off", "On" } },
    { "DelayTime", 1.0f, 30.0f, 15.0f, false, {} },
    { "DelayLineCount", 1.0f, 4.0f, 4.0f, false, {} },
    { "DelayLinesOffset", 0.0f, 1.0f, 1.0f, false, {} },
    { "StereoWidth", 0.0f, 1.0f, 1.0f, false, {} },
    { "Feedback", 0.0f, 0.98f, 0.0f, false, {} },
    { "ModulationRate", 0.025f, 10.0f, 1.0f, false, {} },
    { "EqualDepths", 0.0f, 1.0f, 1.0f, true, { "Off", "On" } },
    { "ModulationDepthLeft", 0.0f, 100.0f, 30.0f, false, {} },
    { "ModulationDepthRight", 0.0f, 100.0f, 30.0f, false, {} },
    { "DryWet", 0.0f, 100.0f, 50.0f, false, {} },
};
