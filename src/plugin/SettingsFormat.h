#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The settings file's bytes: juce::PropertiesFile's binary format (a magic
// number, then a count and that many key and value strings, compressed as a
// zlib stream or as they are), read without trusting it.

// The values, or nothing when the bytes are not such a file or break its
// limits: counts beyond what the bytes can hold or beyond 10,000 entries, a
// stream that unpacks past 4 MiB or fails its checksum, strings that are not
// UTF-8 or do not end, anything after the last entry.
std::optional<juce::StringPairArray> decodeSettings (const juce::MemoryBlock& file);

// The compressed form, as juce::PropertiesFile writes it.
juce::MemoryBlock encodeSettings (const juce::StringPairArray& values);
