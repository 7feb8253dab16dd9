#pragma once

#include <juce_core/juce_core.h>

// Preset names compare without regard to case through keys that are the same
// in every process: unlike juce::String::toUpperCase(), which goes through the
// C library and so through the process's locale (a Turkish locale makes "i"
// "İ"; the C locale leaves "é" alone), the mapping here comes from Unicode's
// own data, built in (tools/generate-case-table.py).

// The key a preset name is listed, matched and stored under: the name with every character mapped to its
// simple (one-to-one) Unicode upper case, the same in every process whatever its locale.
juce::String presetNameKey (const juce::String& name);

// Whether two names are the same preset name (their keys are equal).
bool samePresetName (const juce::String& a, const juce::String& b);

// The simple Unicode upper case of one code point: itself when Unicode gives it
// none, or only a longer one ("ß" stays "ß", "ﬀ" stays "ﬀ"). Anything that is
// no code point comes back as it is.
juce::juce_wchar upperCaseOf (juce::juce_wchar c);
