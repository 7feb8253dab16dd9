/*
 * Gives preset names a locale-independent upper-case form. upperCaseOf shifts ASCII letters
 * directly and looks every other code point up in a sorted table of ranges. presetNameKey applies
 * it to each character to build a key. samePresetName compares two names character by character
 * through it, without building either key.
 */
#include "presets/PresetNames.h"

#include "presets/UpperCaseTable.inc"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

juce::juce_wchar upperCaseOf (juce::juce_wchar c)
{
    const auto code = static_cast<std::uint32_t> (c);

    // ASCII letters shift by the fixed distance from 'a' to 'A', and other ASCII comes back
    // unchanged, all without a table search.
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') ? static_cast<juce::juce_wchar> (code - ('a' - 'A')) : c;

    using upper_case_table::Range;
    const auto* const end = std::end (upper_case_table::ranges);
    // The last range that starts at or before the code point.
    const auto* next = std::upper_bound (std::begin (upper_case_table::ranges), end, code,
                                         [] (std::uint32_t value, const Range& range) { return value < range.first; });
    if (next == std::begin (upper_case_table::ranges))
        return c;

    const auto& range = *(next - 1);
    // A code point past the range's last one, or off its stride, keeps its own value: with first
    // 0x100 and stride 2, 0x101 gives (1 % 2) != 0 and is returned as it is.
    if (code > range.last || (code - range.first) % range.stride != 0)
        return c;

    return static_cast<juce::juce_wchar> (static_cast<std::int64_t> (code) + range.delta);
}

juce::String presetNameKey (const juce::String& name)
{
    std::vector<juce::juce_wchar> key;
    key.reserve (static_cast<size_t> (name.length()) + 1);

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        key.push_back (upperCaseOf (p.getAndAdvance()));

    key.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (key.data()));
}

bool samePresetName (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        const auto c = p.getAndAdvance();
        const auto d = q.getAndAdvance();

        if (upperCaseOf (c) != upperCaseOf (d))
            return false;
        // The terminating zero has just passed the comparison above, so the other name reached a
        // matching character at the same point.
        if (c == 0)
            return true;
    }
}
