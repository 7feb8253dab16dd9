/*
 * Checks that preset-name keys are Unicode simple upper case whatever the process locale, that
 * name comparison follows those keys, and that the generated upper-case table matches the Unicode
 * data it was built from. Each hand-written case in nameCases is run under the C, Turkish and
 * German UTF-8 locales. ScopedLocale switches the whole process and restores it on destruction, so
 * each run leaves the locale as it found it. The table test visits every code point once and
 * compares a count and an XOR fingerprint of the changed ones with constants from the table
 * include.
 */
#include "presets/PresetNames.h"
#include "presets/UpperCaseTable.inc"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <ostream>
#include <string>

namespace
{
struct NameCase
{
    const char* what;
    const char* name; // UTF-8
    const char* key;  // UTF-8: the name in Unicode's simple upper case, written out by hand
};

const NameCase nameCases[] = {
    { "plain ASCII", "Vintage Chorus 80s", "VINTAGE CHORUS 80S" },
    { "Latin-1 accent", "Café", "CAFÉ" },
    { "micro sign and y with diaeresis leave Latin-1", "µs ÿ", "ΜS Ÿ" },
    { "Greek, final sigma to capital sigma", "σίγμα ς", "ΣΊΓΜΑ Σ" },
    { "Greek with ypogegrammeni: capital with prosgegrammeni", "ᾳ ᾀ", "ᾼ ᾈ" },
    { "Cyrillic", "щука", "ЩУКА" },
    { "Armenian, the ech-yiwn ligature stays", "Երևան", "ԵՐևԱՆ" },
    { "Georgian Mkhedruli to Mtavruli", "ქართული", "ᲥᲐᲠᲗᲣᲚᲘ" },
    { "dotted and dotless i", "iİıI", "IİII" },
    { "sharp s has no one-character upper case", "straße", "STRAßE" },
    { "long s", "ſa", "SA" },
    { "title-case digraph to upper case", "ǅ ǆ", "Ǆ Ǆ" },
    { "ligatures and letters with no precomposed capital stay", "ﬀ ŉ ΐ ǰ", "ﬀ ŉ ΐ ǰ" },
    { "supplementary plane: Deseret", "𐐨𐐯", "𐐀𐐇" },
    { "emoji and CJK stay", "合唱 🎸🎶", "合唱 🎸🎶" },
    { "combining acute and diaeresis (U+0301, U+0308) stay after their letters", "éä", "ÉÄ" },
};

// Switches the whole process, LC_CTYPE included, to another locale and back.
class ScopedLocale
{
public:
    // The name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    ScopedLocale() : saved (std::setlocale (LC_ALL, nullptr)) {}
    ~ScopedLocale() { std::setlocale (LC_ALL, saved.c_str()); }

    bool set (const char* name)
    {
        // LC_CTYPE is set on its own as well, and failure of either call reports the locale as
        // unavailable.
        return std::setlocale (LC_ALL, name) != nullptr && std::setlocale (LC_CTYPE, name) != nullptr;
    }

private:
    std::string saved;
};

struct LocaleRun
{
    const char* locale;
    // What the C library upper-cases "i" to there.
    std::wint_t cLibraryUpperI;
};

void PrintTo (const LocaleRun& run, std::ostream* out)
{
    *out << run.locale;
}

class PresetNameKeys : public testing::TestWithParam<LocaleRun>
{
};

TEST_P (PresetNameKeys, AreUnicodeSimpleUpperCaseUnderAnyLocale)
{
    const auto run = GetParam();
    ScopedLocale locale;
    if (! locale.set (run.locale))
    {
        // Under CI a missing locale fails rather than skips; FAIL() returns from the test, so the
        // skip below is not reached.
        if (std::getenv ("CI") != nullptr)
            FAIL() << "locale " << run.locale << " is not installed (bash tools/setup.sh --tests generates it)";
        GTEST_SKIP() << "locale " << run.locale << " is not installed: run bash tools/setup.sh --tests";
    }

    // Proof the process now upper-cases the way that locale does.
    ASSERT_EQ (std::towupper (L'i'), run.cLibraryUpperI) << run.locale;

    for (const auto& c : nameCases)
        EXPECT_EQ (presetNameKey (juce::String::fromUTF8 (c.name)), juce::String::fromUTF8 (c.key))
            << c.what << " under " << run.locale;
}

// The name generator keeps the first five characters ("C", "tr_TR", "de_DE") and drops the '.' and
// '-' that gtest does not accept in parameter names.
INSTANTIATE_TEST_SUITE_P (PresetNames, PresetNameKeys,
                          testing::Values (LocaleRun { "C", L'I' }, LocaleRun { "tr_TR.UTF-8", 0x130 },
                                           LocaleRun { "de_DE.UTF-8", L'I' }),
                          [] (const testing::TestParamInfo<LocaleRun>& info)
                          { return std::string (info.param.locale).substr (0, 5); });

TEST (PresetNames, SameNameIgnoresCaseButNotTheDotOnI)
{
    EXPECT_TRUE (samePresetName (juce::String::fromUTF8 ("café"), juce::String::fromUTF8 ("CAFÉ")));
    EXPECT_TRUE (samePresetName (juce::String::fromUTF8 ("ıris"), "IRIS"));
    EXPECT_FALSE (samePresetName ("iris", juce::String::fromUTF8 ("İris")));
    EXPECT_FALSE (samePresetName ("Chorus", "Chorus 2"));
    EXPECT_FALSE (samePresetName ("Chorus 2", "Chorus"));
}

// The lookup gives, for every code point, what the generator read from
// Unicode's data; and a key is its own key.
TEST (PresetNames, UpperCaseTableAgreesWithItsUnicodeData)
{
    std::uint32_t mapped = 0;
    // The sum fingerprints which pairs map, not just how many; for example 'a' (0x61) XOR 'A'
    // (0x41) adds 0x20.
    std::uint64_t xorSum = 0;
    std::uint32_t notStable = 0;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c)
    {
        const auto upper = static_cast<std::uint32_t> (upperCaseOf (static_cast<juce::juce_wchar> (c)));
        if (upper != c)
        {
            ++mapped;
            xorSum += c ^ upper;
        }
        // Every result, including code points left unchanged, must map to itself, so applying the
        // lookup twice equals applying it once.
        if (upperCaseOf (static_cast<juce::juce_wchar> (upper)) != static_cast<juce::juce_wchar> (upper))
            ++notStable;
    }
    EXPECT_EQ (mapped, upper_case_table::mappedCount) << "Unicode " << upper_case_table::unicodeVersion;
    EXPECT_EQ (xorSum, upper_case_table::mappedXorSum) << "Unicode " << upper_case_table::unicodeVersion;
    EXPECT_EQ (notStable, 0u);
    // 0x110000 lies one past the last Unicode code point and must come back unchanged.
    EXPECT_EQ (upperCaseOf (0x110000), static_cast<juce::juce_wchar> (0x110000));
}
} // namespace
