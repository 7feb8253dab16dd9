#pragma once

#include "parameters/Parameter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Values as people type them, read the same way by the editor's value entry,
// a host's text-to-value and the renderer's --set.
//
// A value is a number, optionally followed by a unit the parameter takes
// (any case, blanks before it allowed: "2k", "2 kHz", "0.5 s", "-6 dB",
// "50 %"), or the name of one of a stepped parameter's steps ("On",
// "High-pass"). A number is an optional sign (+, - or −), digits with at most
// one decimal point or decimal comma, and an optional exponent ("3e2").
// Blanks around the text are ignored. "1,000" is refused: it reads as a
// thousand to some and as one to others.

enum class TypedProblem
{
    none,
    notAValue,    // no number, or something after it that is no unit
    wrongUnit,    // a unit this parameter does not take ("5 Hz" for a time)
    groupedDigits // a comma before exactly three digits ("1,000")
};

struct TypedValue
{
    TypedProblem problem = TypedProblem::notAValue;
    // The plain value in the parameter's own unit (a rate in Hz also when it
    // was typed as a period; a stepped value rounded to its step). Always
    // finite; not limited to the parameter's range.
    double value = 0.0;

    bool isValue() const { return problem == TypedProblem::none; }
};

// `text` as a value of `parameter`.
TypedValue readTypedValue (const Parameter& parameter, std::string_view text);

// A number that is the whole text, blanks around it allowed, read as above;
// nothing when the text is anything else.
std::optional<double> readNumber (std::string_view text);

// The units `parameter` takes, as it shows them ("ms", "s"), the one a bare
// number is in first where a bare number has a unit; empty when it takes none.
std::vector<std::string> unitsOf (const Parameter& parameter);

// The names that can be typed for a stepped parameter's steps, one per step
// from the minimum up ("Off", "On"); empty for other parameters.
std::vector<std::string> stepNamesOf (const Parameter& parameter);

// A plain value inside the parameter's range, and which end it was moved to.
struct RangedValue
{
    float value = 0.0f;
    int end = 0; // -1: raised to the minimum, +1: lowered to the maximum, 0: inside
};

RangedValue limitToRange (const Parameter& parameter, double value);
