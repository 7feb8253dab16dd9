// Reading typed values: the shared table of texts on the chorus's own
// parameters, and the display types the chorus does not use.
#include "chorus/ChorusParameterList.h"
#include "parameters/TypedValue.h"
#include "parameters/TypedValueCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Both set and clamped map to no problem, because parsing only reports problems and clamping
// happens later, in limitToRange.
TypedProblem problemOf (TypedValueCases::Outcome outcome)
{
    switch (outcome)
    {
        case TypedValueCases::notAValue: return TypedProblem::notAValue;
        case TypedValueCases::wrongUnit: return TypedProblem::wrongUnit;
        case TypedValueCases::groupedDigits: return TypedProblem::groupedDigits;
        case TypedValueCases::set:
        case TypedValueCases::clamped:
        default: return TypedProblem::none;
    }
}
} // namespace

TEST (TypedValue, ChorusParametersReadTheTableOfTypedTexts)
{
    ChorusParameterList list;
    // Runs every row of the shared table against the real chorus parameter with that id.
    for (const auto& c : TypedValueCases::cases)
    {
        SCOPED_TRACE (std::string (c.id) + " '" + c.text + "'");
        const auto* parameter = list.findById (c.id);
        ASSERT_NE (parameter, nullptr);
        // Only the parse result is checked here; the range is applied separately below.
        const auto typed = readTypedValue (*parameter, c.text);
        EXPECT_EQ (typed.problem, problemOf (c.outcome));
        // A refused text has no value to compare.
        if (refused (c))
            continue;
        // `end` is nonzero only when the value hit a range end; for example, "30k" on
        // InputFilterFrequency comes back as 20000 with `end` set.
        const auto ranged = limitToRange (*parameter, typed.value);
        EXPECT_EQ (ranged.end != 0, c.outcome == TypedValueCases::clamped);
        EXPECT_FLOAT_EQ (ranged.value, c.value);
    }
}

TEST (TypedValue, DisplayTypesBeyondTheChorus)
{
    ParameterTemplate choices = makeTemplate (0, 2, Integer);
    choices.choiceNames = { "Low", "Mid", "High" };
    // Expected results for display types that no chorus parameter uses. NaN marks a text that must
    // be refused, so it cannot also carry a value.
    struct Case
    {
        ParameterTemplate from;
        const char* text;
        double expected; // NaN: refused
    };
    const double refused = std::numeric_limits<double>::quiet_NaN();
    // The Rate template has no hertz flag, so a bare "250" is read as a 250 ms period, which is
    // 1000 / 250 = 4 Hz.
    const Case cases[] = {
        { makeTemplate (0, 10, Seconds), "500 ms", 0.5 },
        { makeTemplate (0, 10, Seconds), "1.5", 1.5 },
        { makeTemplate (0, 360, Degrees), "90\xc2\xb0", 90.0 },
        { makeTemplate (0, 360, Degrees), "90 DEG", 90.0 },
        { makeTemplate (-12, 12, Decimal), "3 st", 3.0 },
        // A rate shown as its period: a bare number is that period in ms.
        { makeTemplate (0.1f, 20, Rate), "250", 4.0 },
        { makeTemplate (0.1f, 20, Rate), "2 Hz", 2.0 },
        { choices, "mid", 1.0 },
        { choices, "2", 2.0 },
        { makeTemplate (0, 50, Generic), "10 %", refused }, // beyond ±1: no percentage
        { makeTemplate (0, 50, Generic), "10", 10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Builds a throwaway parameter from each template, with its default at the minimum.
        const auto typed = readTypedValue (Parameter (0, "P", c.from, c.from.minimum), c.text);
        // Checks that a value was produced exactly when one is expected; the value itself is
        // compared only when there is one.
        EXPECT_EQ (typed.isValue(), ! std::isnan (c.expected));
        if (typed.isValue())
        {
            EXPECT_DOUBLE_EQ (typed.value, c.expected);
        }
    }
}

TEST (TypedValue, NumbersUnitsAndNamesForMessages)
{
    // readNumber accepts a decimal comma and the Unicode minus sign. It refuses grouped digits, a
    // trailing unit, hexadecimal, infinity and a dangling exponent.
    for (const char* text : { "1.5", " -2 ", "3e2", "0,5", "\xe2\x88\x92" "1" })
        EXPECT_TRUE (readNumber (text).has_value()) << text;
    for (const char* text : { "", "5e", "-", "inf", "abc", "1,000", "2 s", "1.5.", "0x10" })
        EXPECT_FALSE (readNumber (text).has_value()) << text;

    ChorusParameterList list;
    // Units are listed in a fixed order; ModulationRate also accepts the period units.
    EXPECT_EQ (unitsOf (*list.findById ("DelayTime")), (std::vector<std::string> { "ms", "s" }));
    EXPECT_EQ (unitsOf (*list.findById ("ModulationRate")), (std::vector<std::string> { "Hz", "ms", "s" }));
    EXPECT_TRUE (unitsOf (*list.findById ("DelayLineCount")).empty());
    // Step names are the words a switch shows, in value order; a numeric parameter such as
    // DelayLineCount has none.
    EXPECT_EQ (stepNamesOf (*list.findById ("InputFilterType")), (std::vector<std::string> { "Low shelf", "High-pass" }));
    EXPECT_EQ (stepNamesOf (*list.findById ("EqualDepths")), (std::vector<std::string> { "Off", "On" }));
    EXPECT_TRUE (stepNamesOf (*list.findById ("DelayLineCount")).empty());
}
