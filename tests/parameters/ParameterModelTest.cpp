/*
 * Checks the parameter model in four areas: how values turn into text for each display type, which
 * unit goes with which type, the cubic and log-frequency mappings with their note conversions, and
 * the chorus parameter table. The text tests build a Parameter from a makeTemplate result and
 * compare what getText returns against expected strings. The table test walks ChorusParameterList
 * in creation order and checks each parameter's index, id, range, default, smoothing, default text
 * and custom mapping. It also checks the oscilloscope slot, the linked group, the randomize
 * exclusions and the ordering of the note names.
 */
#include "chorus/ChorusParameterList.h"
#include "parameters/ParameterConversions.h"
#include "parameters/ParameterList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One formatting check: the template, the value passed to getText and the exact text expected
// back.
struct TextCase
{
    ParameterTemplate from;
    float value;
    const char* text;
};

std::string textFor (const TextCase& c)
{
    // Uses index 0, id "P" and the template's minimum as the default. The value under test is
    // passed straight to getText, so the default does not affect the result.
    return Parameter (0, "P", c.from, c.from.minimum).getText (c.value, 16);
}
} // namespace

TEST (ParameterText, FollowsDisplayTypeUnitsAndDecimals)
{
    // The value 1.2 selects the second of these names, "Mid".
    ParameterTemplate withChoices = makeTemplate (0, 2, Integer);
    withChoices.choiceNames = { "Low", "Mid", "High" };
    // The value is an index into this list: 0, 1 and 2 show 0.25, 4 and 1.125, each with only the
    // decimals it needs.
    ParameterTemplate withValues = makeTemplate (0, 2, Generic);
    withValues.valueList = { 0.25f, 4.0f, 1.125f };

    // These cases show that a tiny negative value formats as "0.00" with no sign, that
    // milliseconds from 1000 up switch to seconds, that a Rate without the hertz flag shows its
    // period (0.5 Hz as "2.0s", 4 Hz as "250ms"), and that Frequency rounds to whole hertz (9.5
    // becomes "10Hz").
    const TextCase cases[] = {
        { makeTemplate (0, 0.98f, Generic), 0.5f, "0.500" }, // steps of 0.0098 need three decimals
        { makeTemplate (0, 1, Generic), 0.5f, "0.50" },
        { makeTemplate (-0.5f, 0.5f, Generic), -0.25f, "-0.25" },
        { makeTemplate (-0.5f, 0.5f, Generic), -0.001f, "0.00" },
        { makeTemplate (1, 30, Milliseconds), 1500.0f, "1.5s" },
        { makeTemplate (1, 30, Milliseconds), 15.0f, "15.0ms" },
        { makeTemplate (1, 30, Milliseconds), 15.29f, "15.3ms" },
        { makeTemplate (0.025f, 10, Rate), 0.5f, "2.0s" },
        { makeTemplate (0.025f, 10, Rate), 4.0f, "250ms" },
        { makeTemplate (0.025f, 10, Rate, ParameterFlags::rateInHertz), 0.5f, "0.50Hz" },
        { makeTemplate (0.025f, 10, Rate, ParameterFlags::rateInHertz), 1.0f, "1.00Hz" },
        { makeTemplate (1, 20000, Frequency), 9.5f, "10Hz" },
        { makeTemplate (1, 20000, Frequency), 400.0f, "400Hz" },
        { makeTemplate (-20000, 20000, Frequency), -10.0f, "-10Hz" },
        { makeTemplate (0, 1, OnOff), 0.6f, "On" },
        { makeTemplate (0, 1, OnOff), 0.4f, "Off" },
        { makeTemplate (0, 100, Percent), 50.0f, "50%" },
        { makeTemplate (-30, 12, Decibels), -3.0f, "-3.0dB" },
        { makeTemplate (0, 360, Degrees), 90.0f, "90\xc2\xb0" },
        { makeTemplate (0, 10, Seconds), 2.26f, "2.3s" },
        { makeTemplate (1, 4, Integer), 4.0f, "4" },
        { makeTemplate (0, 10, Decimal), 3.14f, "3.1" },
        { withChoices, 1.2f, "Mid" },
        { withValues, 0.0f, "0.25" },
        { withValues, 1.0f, "4" },
        { withValues, 2.0f, "1.125" },
    };
    // The display type is streamed into the failure message so a mismatch shows which formatter
    // produced it.
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c), c.text) << "value " << c.value << ", type " << c.from.displayType;
}

// The unit word formats show beside a value is the one its text ends in
// (the Hz of a rate given in hertz; no unit for unitless types).
TEST (ParameterText, UnitIsTheOneTheTextShows)
{
    const struct
    {
        ParameterTemplate from;
        float value;
    } cases[] = {
        { makeTemplate (-30, 12, Decibels), -3.0f },
        { makeTemplate (20, 20000, Frequency), 400.0f },
        { makeTemplate (0.025f, 10, Rate, ParameterFlags::rateInHertz), 1.0f },
        { makeTemplate (1, 30, Milliseconds), 15.0f },
        { makeTemplate (0, 10, Seconds), 2.0f },
        { makeTemplate (0, 100, Percent), 50.0f },
        { makeTemplate (0, 360, Degrees), 90.0f },
        { makeTemplate (1, 4, Integer), 3.0f },
        { makeTemplate (0, 1, Generic), 0.5f },
        { makeTemplate (0, 10, Decimal), 3.0f },
    };
    // Each case's text must end in the unit, and whatever comes before the unit must be a plain
    // number made only of signs, points and digits.
    for (const auto& c : cases)
    {
        const auto text = Parameter (0, "P", c.from, c.from.minimum).getText (c.value, 16);
        const auto unit = parameterUnit (c.from.displayType);
        std::string digits = text;
        digits.erase (digits.size() - unit.size());
        EXPECT_TRUE (text.size() > unit.size() && text.compare (text.size() - unit.size(), unit.size(), unit) == 0)
            << text << " / " << unit;
        EXPECT_NO_THROW ((void) std::stod (digits)) << text << " is a number and its unit";
        EXPECT_EQ (digits.find_first_not_of ("-.0123456789"), std::string::npos) << text;
    }
    // OnOff has no unit because its text is a word.
    EXPECT_EQ (parameterUnit (OnOff), "");
}

TEST (ParameterText, TextFunctionWinsOverDisplayTypeButNotOverChoices)
{
    ParameterTemplate t = makeTemplate (0, 10, Percent);
    // The function's first argument is the rounded value, so 3.6 shows as "#4".
    t.textFunction = [] (int rounded, float, int) { return "#" + std::to_string (rounded); };
    EXPECT_EQ (Parameter (0, "P", t, 0).getText (3.6f, 8), "#4");

    // Eleven names cover every whole value from 0 to 10, and once they exist they take precedence
    // over the text function.
    t.choiceNames = std::vector<std::string> (11, "choice");
    EXPECT_EQ (Parameter (0, "P", t, 0).getText (3.6f, 8), "choice");
}

TEST (ParameterConversions, CubicAndLogFrequencyMappings)
{
    float v = 0.5f;
    // Normalised 0.5 maps to minimum + 0.5³ × range = 0.025 + 0.125 × 9.975 ≈ 1.272, and the
    // inverse brings it back to 0.5.
    cubicToPlain (0.025f, 10.0f, &v, 1);
    EXPECT_NEAR (v, 0.025f + 0.125f * 9.975f, 1e-5f);
    cubicToNormalised (0.025f, 10.0f, &v, 1);
    EXPECT_NEAR (v, 0.5f, 1e-5f);

    v = 0.5f;
    // On a log scale the middle is the geometric mean, √(20 × 20000) ≈ 632.5.
    logFrequencyToPlain (20.0f, 20000.0f, &v, 1);
    EXPECT_NEAR (v, std::sqrt (20.0f * 20000.0f), 0.5f); // the geometric middle, about 632 Hz
    logFrequencyToNormalised (20.0f, 20000.0f, &v, 1);
    EXPECT_NEAR (v, 0.5f, 1e-5f);

    // Out-of-range inputs are clamped on both sides of both mappings.
    float values[] = { -1.0f, 2.0f };
    // Normalised -1 and 2 come out as the range ends, 0.025 and 10.
    cubicToPlain (0.025f, 10.0f, values, 2);
    EXPECT_FLOAT_EQ (values[0], 0.025f);
    EXPECT_FLOAT_EQ (values[1], 10.0f);
    float plain[] = { 1.0f, 50000.0f };
    // 1 Hz and 50 kHz lie outside 20 to 20000, so they clamp to 0 and 1.
    logFrequencyToNormalised (20.0f, 20000.0f, plain, 2);
    EXPECT_NEAR (plain[0], 0.0f, 1e-6f);
    EXPECT_NEAR (plain[1], 1.0f, 1e-6f);

    // Notes: 12 per octave, note 0 at 8.1758 Hz, and back again.
    EXPECT_NEAR (frequencyToNote (440.0f), 69.0f, 1e-3f);
    // Converting 1234.5 Hz to a note and back must land within 0.01 Hz.
    EXPECT_NEAR (noteToFrequency (frequencyToNote (1234.5f)), 1234.5f, 0.01f);
    // A frequency of zero gives the fixed note -1500 rather than a non-finite value.
    EXPECT_EQ (frequencyToNote (0.0f), -1500.0f);
}

TEST (ChorusParameters, TableOrderDefaultsAndTexts)
{
    ChorusParameterList list;
    // One expected table entry: the host index, the id, the display type, the range, whether the
    // parameter is smoothed and its default text.
    struct Row
    {
        int index;
        const char* id;
        ParameterDisplayType type;
        float minimum, maximum, defaultValue;
        bool smoothed;
        const char* defaultText;
    };
    // In creation order, which is the host parameter order.
    const Row rows[] = {
        { 1, "InputGain", Decibels, -30, 12, 0, true, "0.0dB" },
        { 3, "InputFilterFrequency", Frequency, 20, 20000, 400, true, "400Hz" },
        { 2, "InputFilterResonance", Decibels, -24, 24, -3, true, "-3.0dB" },
        { 4, "InputFilterType", OnOff, 0, 1, 0, false, "Off" },
        { 5, "DelayTime", Milliseconds, 1, 30, 15, true, "15.0ms" },
        { 6, "DelayLineCount", Integer, 1, 4, 4, false, "4" },
        { 7, "DelayLinesOffset", Generic, 0, 1, 1, true, "1.00" },
        { 8, "StereoWidth", Generic, 0, 1, 1, true, "1.00" },
        { 9, "Feedback", Generic, 0, 0.98f, 0, true, "0.000" },
        { 10, "ModulationRate", Rate, 0.025f, 10, 1, true, "1.00Hz" },
        { 11, "EqualDepths", OnOff, 0, 1, 1, false, "On" },
        { 12, "ModulationDepthLeft", Percent, 0, 100, 30, true, "30%" },
        { 13, "ModulationDepthRight", Percent, 0, 100, 30, true, "30%" },
        { 0, "DryWet", Percent, 0, 100, 50, true, "50%" },
        { 15, "ModulationSync", OnOff, 0, 1, 0, false, "Off" },
        { 16, "ModulationNote", Integer, 0, 19, 3, false, "1 bar" },
    };

    const auto& parameters = list.getParameters();
    // There are 16 rows; index 14 is never listed among them.
    ASSERT_EQ (parameters.size(), std::size (rows));
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& row = rows[i];
        const Parameter& p = *parameters[i];
        SCOPED_TRACE (row.id);
        // The index is not the position: DryWet is created 14th but has index 0. This is why
        // parameterAt is checked to look up by index.
        EXPECT_EQ (p.index, row.index);
        EXPECT_EQ (p.id, row.id);
        EXPECT_EQ (list.parameterAt (row.index), &p);
        EXPECT_EQ (p.displayType, row.type);
        EXPECT_EQ (p.minimum, row.minimum);
        EXPECT_EQ (p.maximum, row.maximum);
        EXPECT_EQ (p.defaultValue, row.defaultValue);
        // Smoothed parameters are the ones that have a ramp; the switches and the integer choices
        // have none.
        EXPECT_EQ (p.valueState.getRamp() != nullptr, row.smoothed);
        EXPECT_EQ (p.getText (p.defaultValue, 16), row.defaultText);
        // Only InputFilterFrequency (3) and ModulationRate (10) have custom mappings.
        EXPECT_EQ (p.hasCustomMapping(), row.index == 3 || row.index == 10);
    }

    // The oscilloscope slot holds an entry with two UI values but no Parameter, so parameterAt
    // returns null for it.
    auto* scope = list.entryAt (ChorusSlot::oscilloscope);
    ASSERT_NE (scope, nullptr);
    EXPECT_EQ (scope->id, "Oscilloscope");
    EXPECT_EQ (scope->uiValueCount, 2);
    EXPECT_EQ (list.parameterAt (ChorusSlot::oscilloscope), nullptr);

    ASSERT_EQ (list.linkedParameterGroups().size(), 1u);
    // The one linked group holds the left depth, the right depth, the rate and DryWet, by index.
    EXPECT_EQ (list.linkedParameterGroups()[0], (std::array<int, 4> { 12, 13, 10, 0 }));
    // InputGain, ModulationSync and ModulationNote are left out of randomizing.
    EXPECT_EQ (list.randomizeExclusions(), (std::vector<int> { 1, 15, 16 }));
    EXPECT_EQ (list.layoutRevision(), 1);

    // The note lengths from the longest to the shortest, so that the Rate
    // knob turns faster to the right in both of its modes.
    const auto& notes = list.findById ("ModulationNote")->choiceNames;
    // Twenty names, one for each whole value in ModulationNote's 0 to 19 range.
    ASSERT_EQ (notes.size(), 20u);
    EXPECT_EQ (notes.front(), "8 bars");
    EXPECT_EQ (notes.back(), "1/64");
    // Each step must be strictly shorter in beats than the step before it.
    for (int step = 1; step < int (notes.size()); ++step)
        EXPECT_LT (noteLengthBeats (step), noteLengthBeats (step - 1)) << notes[size_t (step)];
}
