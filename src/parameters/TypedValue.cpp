#include "parameters/TypedValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// Spaces and tabs, and the no-break spaces some keyboards put before a unit.
size_t blankLengthAt (std::string_view s, size_t i)
{
    if (s[i] == ' ' || s[i] == '\t')
        return 1;
    for (std::string_view blank : { "\xc2\xa0", "\xe2\x80\xaf", "\xe2\x80\x89" })
        if (s.substr (i, blank.size()) == blank)
            return blank.size();
    return 0;
}

std::string_view trimmed (std::string_view s)
{
    size_t start = 0;
    while (start < s.size())
    {
        const auto n = blankLengthAt (s, start);
        if (n == 0)
            break;
        start += n;
    }
    s.remove_prefix (start);
    // From the end, whole blanks at a time (no character's continuation
    // bytes can be taken for a blank's lead byte).
    for (bool shortened = true; shortened && ! s.empty();)
    {
        shortened = false;
        for (size_t n : { size_t (1), size_t (2), size_t (3) })
            if (s.size() >= n && blankLengthAt (s, s.size() - n) == n)
            {
                s.remove_suffix (n);
                shortened = true;
                break;
            }
    }
    return s;
}

std::string lowerAscii (std::string_view s)
{
    std::string lower (s);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return lower;
}

// A name as it is compared: lower case, without blanks, hyphens and underscores.
std::string nameKey (std::string_view s)
{
    std::string key;
    for (char c : lowerAscii (trimmed (s)))
        if (c != ' ' && c != '-' && c != '_')
            key += c;
    return key;
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

struct ScannedNumber
{
    bool found = false;
    double number = 0.0;
    bool groupedDigits = false;
    std::string_view rest; // what follows the number, blanks trimmed
};

// The number at the start of an already trimmed text.
ScannedNumber scanNumber (std::string_view s)
{
    ScannedNumber scanned;
    std::string plain; // the number in the form std::from_chars reads
    size_t i = 0;
    if (! s.empty() && (s[0] == '+' || s[0] == '-'))
    {
        if (s[0] == '-')
            plain += '-';
        i = 1;
    }
    else if (s.substr (0, 3) == "\xe2\x88\x92") // the minus sign
    {
        plain += '-';
        i = 3;
    }

    size_t wholeDigits = 0, fractionDigits = 0;
    bool wholeIsZero = true, comma = false;
    for (; i < s.size() && isDigit (s[i]); ++i, ++wholeDigits)
    {
        plain += s[i];
        wholeIsZero = wholeIsZero && s[i] == '0';
    }
    if (wholeDigits == 0)
        plain += '0';
    if (i < s.size() && (s[i] == '.' || s[i] == ','))
    {
        comma = s[i] == ',';
        plain += '.';
        for (++i; i < s.size() && isDigit (s[i]); ++i, ++fractionDigits)
            plain += s[i];
        if (fractionDigits == 0)
            plain += '0';
    }
    if (wholeDigits + fractionDigits == 0)
        return scanned;

    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit (s[j]))
        {
            exponent = true;
            plain += 'e';
            plain.append (s.substr (i + 1, j - (i + 1)));
            for (i = j; i < s.size() && isDigit (s[i]); ++i)
                plain += s[i];
        }
    }

    const auto* first = plain.data();
    const auto* last = first + plain.size();
    const auto [end, error] = std::from_chars (first, last, scanned.number);
    if (error != std::errc() || end != last || ! std::isfinite (scanned.number))
        return scanned;

    scanned.found = true;
    scanned.groupedDigits = comma && fractionDigits == 3 && ! exponent && wholeDigits <= 3 && ! wholeIsZero;
    scanned.rest = trimmed (s.substr (i));
    return scanned;
}

// A unit a display type takes, and how a number typed with it becomes the
// plain value: times or divided by `factor` (divided, so that "50 %" of one
// is exactly 0.5), or, for a period, `factor` divided by it.
struct Unit
{
    enum Kind
    {
        times,
        dividedBy,
        periodOf
    };
    const char* spelling;
    double factor;
    Kind kind;
    bool shown;
};

std::vector<Unit> unitTable (const Parameter& p)
{
    using K = Unit::Kind;
    switch (p.displayType)
    {
        case Milliseconds: return { { "ms", 1.0, K::times, true }, { "s", 1000.0, K::times, true } };
        case Seconds: return { { "s", 1.0, K::times, true }, { "ms", 1000.0, K::dividedBy, true } };
        case Frequency:
            return { { "Hz", 1.0, K::times, true }, { "kHz", 1000.0, K::times, true }, { "k", 1000.0, K::times, false } };
        case Decibels: return { { "dB", 1.0, K::times, true } };
        case Percent: return { { "%", 1.0, K::times, true } };
        case Degrees: return { { "\xc2\xb0", 1.0, K::times, true }, { "deg", 1.0, K::times, false } };
        case Decimal: return { { "st", 1.0, K::times, true } };
        case Rate:
        {
            const Unit hertz { "Hz", 1.0, K::times, true }, ms { "ms", 1000.0, K::periodOf, true },
                s { "s", 1.0, K::periodOf, true };
            if (p.hasFlag (ParameterFlags::rateInHertz))
                return { hertz, ms, s };
            return { ms, s, hertz };
        }
        case Generic:
            // A value inside ±1 can be typed as a percentage of one.
            if (std::abs (p.minimum) <= 1.0f && std::abs (p.maximum) <= 1.0f)
                return { { "%", 100.0, K::dividedBy, true } };
            return {};
        case Integer:
        case OnOff:
        default: return {};
    }
}

// Every unit any parameter takes: typed for another parameter, it is the
// wrong unit rather than no value at all.
bool isAnyUnit (const std::string& lowerUnit)
{
    for (const char* unit : { "ms", "s", "hz", "khz", "k", "db", "%", "\xc2\xb0", "deg", "st" })
        if (lowerUnit == unit)
            return true;
    return false;
}

bool isStepped (const Parameter& p)
{
    return p.displayType == Integer || p.displayType == OnOff || ! p.choiceNames.empty() || ! p.valueList.empty();
}

// Steps of a stepped parameter whose texts are compared with typed names;
// wider ranges are numbers only.
constexpr float maximumNamedSteps = 256.0f;

// The step a typed name stands for. Names have letters, or are a choice's
// own ("1/4"); other numbers, "-1" among them, are read as numbers.
std::optional<double> stepNamed (const Parameter& p, std::string_view text)
{
    const auto key = nameKey (text);
    const bool word = std::any_of (key.begin(), key.end(), [] (char c) { return c >= 'a' && c <= 'z'; });
    if ((! word && p.choiceNames.empty()) || ! isStepped (p) || p.maximum - p.minimum > maximumNamedSteps)
        return std::nullopt;

    const auto first = std::ceil (p.minimum);
    for (size_t i = 0; i < p.stepNames.size(); ++i)
        if (key == nameKey (p.stepNames[i]))
            return first + static_cast<double> (i);
    for (float step = first; step <= p.maximum; step += 1.0f)
        if (key == nameKey (p.getText (step, 64)))
            return step;
    if (p.displayType == OnOff)
    {
        for (const char* on : { "on", "yes", "true" })
            if (key == on)
                return 1.0;
        for (const char* off : { "off", "no", "false" })
            if (key == off)
                return 0.0;
    }
    return std::nullopt;
}

TypedValue refused (TypedProblem problem)
{
    return { problem, 0.0 };
}
} // namespace

TypedValue readTypedValue (const Parameter& p, std::string_view text)
{
    const auto whole = trimmed (text);
    if (const auto step = stepNamed (p, whole))
        return { TypedProblem::none, *step };

    const auto scanned = scanNumber (whole);
    if (! scanned.found)
        return refused (TypedProblem::notAValue);
    if (scanned.groupedDigits)
        return refused (TypedProblem::groupedDigits);

    // A bare number is in the unit the parameter shows: a rate's first,
    // which is a period in ms for a rate not shown in Hz.
    const auto typedUnit = lowerAscii (scanned.rest);
    const auto units = unitTable (p);
    std::optional<Unit> unit;
    if (typedUnit.empty())
        unit = p.displayType == Rate ? units.front() : Unit { "", 1.0, Unit::times, false };
    for (const auto& candidate : units)
        if (! typedUnit.empty() && typedUnit == lowerAscii (candidate.spelling))
            unit = candidate;
    if (! unit)
        return refused (isAnyUnit (typedUnit) ? TypedProblem::wrongUnit : TypedProblem::notAValue);

    const double number = scanned.number;
    if (unit->kind == Unit::periodOf && number <= 0.0)
        return refused (TypedProblem::notAValue);
    const double value = unit->kind == Unit::times       ? number * unit->factor
                         : unit->kind == Unit::dividedBy ? number / unit->factor
                                                         : unit->factor / number;
    if (! std::isfinite (value))
        return refused (TypedProblem::notAValue);
    return { TypedProblem::none, isStepped (p) ? std::round (value) : value };
}

std::optional<double> readNumber (std::string_view text)
{
    const auto scanned = scanNumber (trimmed (text));
    if (! scanned.found || scanned.groupedDigits || ! scanned.rest.empty())
        return std::nullopt;
    return scanned.number;
}

std::vector<std::string> unitsOf (const Parameter& p)
{
    std::vector<std::string> shown;
    for (const auto& unit : unitTable (p))
        if (unit.shown)
            shown.emplace_back (unit.spelling);
    return shown;
}

std::vector<std::string> stepNamesOf (const Parameter& p)
{
    if (! p.stepNames.empty())
        return p.stepNames;
    if (! p.choiceNames.empty())
        return p.choiceNames;
    if (p.displayType == OnOff)
        return { p.getText (0.0f, 64), p.getText (1.0f, 64) };
    return {};
}

RangedValue limitToRange (const Parameter& p, double value)
{
    const double low = p.minimum, high = p.maximum;
    if (! (value >= low)) // NaN too
        return { p.minimum, -1 };
    if (value > high)
        return { p.maximum, 1 };
    return { static_cast<float> (value), 0 };
}
