// The chorus parameters as an LV2 host sees them: one control input port
// each, after the four audio ports, with plain ranges, units and port
// properties as the bundle's Turtle must declare them. A port's default is
// what a new instance plays: the value of the default preset (Rainbow).
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

enum class PortKind
{
    continuous,
    integer,     // lv2:integer
    toggled,     // lv2:toggled
    enumeration, // lv2:integer, lv2:enumeration with scale points
};

struct ExpectedParameter
{
    const char* id; // the port's symbol
    const char* name;
    float minimum, maximum;
    const char* unit; // units: name, or empty
    PortKind kind;
    std::vector<std::string> scaleLabels; // by rising value
};

constexpr unsigned firstControlPort = 4;

inline const std::vector<ExpectedParameter> lv2Parameters = {
    { "InputGain", "Input Gain", -30.0f, 12.0f, "db", PortKind::continuous, {} },
    { "InputFilterFrequency", "Input Filter Frequency", 20.0f, 20000.0f, "hz", PortKind::continuous, {} },
    { "InputFilterResonance", "Input Filter Resonance", -24.0f, 24.0f, "db", PortKind::continuous, {} },
    { "InputFilterType", "Input Filter Type", 0.0f, 1.0f, "", PortKind::enumeration, { "Low shelf", "High-pass" } },
    { "DelayTime", "Delay Time", 1.0f, 30.0f, "ms", PortKind::continuous, {} },
    { "DelayLineCount", "Delay Line Count", 1.0f, 4.0f, "", PortKind::integer, {} },
    { "DelayLinesOffset", "Delay Lines Offset", 0.0f, 1.0f, "", PortKind::continuous, {} },
    { "StereoWidth", "Stereo Width", 0.0f, 1.0f, "", PortKind::continuous, {} },
    { "Feedback", "Feedback", 0.0f, 0.98f, "", PortKind::continuous, {} },
    { "ModulationRate", "Modulation Rate", 0.025f, 10.0f, "hz", PortKind::continuous, {} },
    { "EqualDepths", "Equal Depths", 0.0f, 1.0f, "", PortKind::toggled, {} },
    { "ModulationDepthLeft", "Modulation Depth Left", 0.0f, 100.0f, "pc", PortKind::continuous, {} },
    { "ModulationDepthRight", "Modulation Depth Right", 0.0f, 100.0f, "pc", PortKind::continuous, {} },
    { "DryWet", "Dry Wet", 0.0f, 100.0f, "pc", PortKind::continuous, {} },
    { "ModulationSync", "Modulation Sync", 0.0f, 1.0f, "", PortKind::toggled, {} },
    { "ModulationNote", "Modulation Note", 0.0f, 19.0f, "", PortKind::enumeration,
      { "8 bars", "4 bars", "2 bars", "1 bar", "1/2 D", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T", "1/8", "1/16 D",
        "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32", "1/32 T", "1/64" } },
};

// Keys the factory bank's files were made without: the plug-in plays their
// defaults (the sync off, one bar).
inline const std::map<std::string, float> keysAddedLater = { { "ModulationSync", 0.0f }, { "ModulationNote", 3.0f } };

// The values of a factory preset file (a property list of <key>Id</key>
// <real>value</real> pairs), read without the plug-in's own parser.
inline std::map<std::string, float> presetFileValues (const std::string& path)
{
    std::ifstream file (path);
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::map<std::string, float> values = keysAddedLater;
    for (const auto& e : lv2Parameters)
    {
        const auto key = text.find ("<key>" + std::string (e.id) + "</key>");
        const auto real = text.find ("<real>", key);
        if (key != std::string::npos && real != std::string::npos)
            values[e.id] = std::stof (text.substr (real + 6));
    }
    return values;
}

// Custom-mapped parameters (frequency, rate) step in thousandths of their
// normalised range: a preset's value sits on the nearest step.
inline float stepTolerance (float value)
{
    return 0.003f * (value < 0 ? -value : value) + 1e-6f;
}
