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

// Replaces `target` with exactly these bytes, or leaves it as it was. A
// symbolic link is followed: the file it points to is replaced and the link
// stays. The bytes go to a hidden temporary file in the final file's folder,
// every write and the flush to the disk are checked, and only then is it moved
// over the file in one step, with the file's permissions. A file that is not
// writable for the user (no write permission, read-only) is never replaced,
// and neither is anything but a regular file. Returns false on any failure,
// with no temporary file left behind.
bool replaceFileContents (const juce::File& target, const void* data, size_t size);
bool replaceFileContents (const juce::File& target, const juce::String& text);

// Where a write to `target` lands: the file at the end of its chain of
// symbolic links (which may not exist yet), or `target` itself.
juce::File resolveLinks (const juce::File& target);

// Whether `name` is one of the temporary files replaceFileContents makes.
bool isTemporaryFileName (const juce::String& name);

// Removes temporary files of replaceFileContents in `folder` that are older
// than `minimumAge`: left behind by a process that was killed mid-save. Younger
// ones may belong to a save still running in another process.
void removeStaleTemporaryFiles (const juce::File& folder, juce::RelativeTime minimumAge = juce::RelativeTime::minutes (1));
