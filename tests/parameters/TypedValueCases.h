#pragma once

// Texts typed for the chorus's parameters and what each sets, read alike by
// the parser's own test, the host parameters' text-to-value and the
// renderer's --set.
namespace TypedValueCases
{
enum Outcome
{
    set,           // the value, inside the range
    clamped,       // beyond the range: set to its end, `value`
    notAValue,     // refused
    wrongUnit,     // refused: a unit of something else
    groupedDigits, // refused: "1,000" is a thousand to some, one to others
};

struct Case
{
    const char* id;
    const char* text;
    Outcome outcome;
    float value;
    // Fed through the renderer too (each row there is a run of the program);
    // rows whose value differs audibly from the default sound.
    bool inRenderer;
};

inline constexpr Case cases[] = {
    { "InputFilterFrequency", "2k", set, 2000.0f, true },
    { "InputFilterFrequency", "2 kHz", set, 2000.0f, false },
    { "InputFilterFrequency", "2000Hz", set, 2000.0f, false },
    { "InputFilterFrequency", "2.5K", set, 2500.0f, false },
    { "InputFilterFrequency", "1,5 khz", set, 1500.0f, true },
    { "InputFilterFrequency", " \t440 ", set, 440.0f, false },
    { "InputFilterFrequency", "30k", clamped, 20000.0f, false },
    { "InputFilterFrequency", "5 Hz", clamped, 20.0f, false },
    { "InputFilterFrequency", "1,000", groupedDigits, 0.0f, true },
    { "InputFilterFrequency", "2 s", wrongUnit, 0.0f, false },
    { "InputFilterFrequency", "abc", notAValue, 0.0f, false },

    { "DelayTime", "20", set, 20.0f, false },
    { "DelayTime", "20 MS", set, 20.0f, false },
    { "DelayTime", "0.02 s", set, 20.0f, true },
    { "DelayTime", "2,5", set, 2.5f, false },
    { "DelayTime", "+.5e1", set, 5.0f, false },
    { "DelayTime", "500 ms", clamped, 30.0f, true },
    { "DelayTime", "0.5 s", clamped, 30.0f, false },
    { "DelayTime", "-5", clamped, 1.0f, true },
    { "DelayTime", "5 Hz", wrongUnit, 0.0f, true },
    { "DelayTime", "", notAValue, 0.0f, false },
    { "DelayTime", "20 ms ms", notAValue, 0.0f, false },
    { "DelayTime", "1.2.3", notAValue, 0.0f, false },
    { "DelayTime", "5e", notAValue, 0.0f, false },
    { "DelayTime", "1e999", notAValue, 0.0f, false },
    { "DelayTime", "inf", notAValue, 0.0f, true },
    { "DelayTime", "nan", notAValue, 0.0f, false },
    { "DelayTime", "0x1", notAValue, 0.0f, false },
    { "DelayTime", "--5", notAValue, 0.0f, false },

    // Shown in Hz; a period in ms or s is the same rate.
    { "ModulationRate", "2", set, 2.0f, false },
    { "ModulationRate", "500 ms", set, 2.0f, true },
    { "ModulationRate", "0.5s", set, 2.0f, false },
    { "ModulationRate", "0s", notAValue, 0.0f, false },
    { "ModulationRate", "2 kHz", wrongUnit, 0.0f, false },

    { "InputGain", "-6 dB", set, -6.0f, true },
    { "InputGain", "+3db", set, 3.0f, false },
    { "InputGain", "\xe2\x88\x92" "6\xc2\xa0" "dB", set, -6.0f, false }, // minus sign, no-break space
    { "InputGain", "-40", clamped, -30.0f, false },
    { "InputGain", "-6 %", wrongUnit, 0.0f, false },

    { "DryWet", "50 %", set, 50.0f, false },
    { "DryWet", "50%", set, 50.0f, false },
    { "DryWet", "150%", clamped, 100.0f, true },

    // Values inside ±1 without a unit, or as a percentage of one.
    { "Feedback", ".5", set, 0.5f, false },
    { "Feedback", "50%", set, 0.5f, true },
    { "Feedback", "3", clamped, 0.98f, false },

    { "InputFilterType", "High-pass", set, 1.0f, true },
    { "InputFilterType", "low shelf", set, 0.0f, false },
    { "InputFilterType", "HIGHPASS", set, 1.0f, false },
    { "InputFilterType", "On", set, 1.0f, false },
    { "InputFilterType", "band-pass", notAValue, 0.0f, false },
    { "EqualDepths", "Off", set, 0.0f, false },
    { "EqualDepths", "yes", set, 1.0f, false },

    { "DelayLineCount", "3", set, 3.0f, false },
    { "DelayLineCount", "2.6", set, 3.0f, false },
    { "DelayLineCount", "7", clamped, 4.0f, false },
    { "DelayLineCount", "-1", clamped, 1.0f, true },
    { "DelayLineCount", "three", notAValue, 0.0f, false },

    // Note lengths by the names they show, in any case, blanks optional.
    { "ModulationSync", "On", set, 1.0f, true },
    { "ModulationNote", "1/8 D", set, 9.0f, false },
    { "ModulationNote", "1/8d", set, 9.0f, false },
    { "ModulationNote", " 1/4 ", set, 8.0f, false },
    { "ModulationNote", "1/16 t", set, 16.0f, false },
    { "ModulationNote", "2 BARS", set, 2.0f, false },
    { "ModulationNote", "1/128", notAValue, 0.0f, false },
    { "ModulationNote", "3 bars", notAValue, 0.0f, false },
};

inline bool refused (const Case& c)
{
    return c.outcome != set && c.outcome != clamped;
}
} // namespace TypedValueCases
