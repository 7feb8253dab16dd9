#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Files a user can put anything into: preset folders hold whatever lands
// there (pipes, links to devices, huge files), and disks fill up.

// Largest preset file read; a preset is a few kilobytes.
constexpr size_t largestPresetFileBytes = 1 << 20;

// The bytes of `file` when it is a regular file (after following links) of at
// most `maxBytes`; nothing for anything else. Never blocks on a pipe or device.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes = largestPresetFileBytes);

// The text of such a file, decoded as juce::File::loadFileAsString does
// (UTF-8, or UTF-16 with a byte-order mark); empty for anything else.
juce::String readRegularFileText (const juce::File& file, size_t maxBytes = largestPresetFileBytes);
juce::String decodeFileText (const juce::MemoryBlock& bytes);

// Replaces `target` with exactly these bytes, or leaves it as it was. The
// bytes go to a hidden temporary file beside it, every write and the flush to
// the disk are checked, and only then is it moved over the target in one
// step. Returns false on any failure, with no temporary file left behind.
bool replaceFileContents (const juce::File& target, const void* data, size_t size);
bool replaceFileContents (const juce::File& target, const juce::String& text);
