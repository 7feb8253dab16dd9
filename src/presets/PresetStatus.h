#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Which preset counts as loaded and whether the sound has left it: what the
// header shows, and what undo and redo give back along with the values. A
// preset is named by what stays the same when the user presets are listed
// again (their entries are rebuilt on every rescan): its source, its name and
// its file or archive entry.
struct PresetStatus
{
    int source = 0; // a PresetSource, 0 when no preset counts as loaded
    juce::String name; // the preset's, or else the missing project preset's (may be empty)
    juce::String filePath;
    int archiveIndex = -1;
    bool missingIsUserPreset = false;
    bool modified = false;
    // The parameter values the preset set when it was loaded (a state tree,
    // never changed once taken), so that the mark can clear when the sound
    // comes back to them; invalid when they are not known (a project
    // restored with changes, a preset this machine lacks).
    juce::ValueTree values;

    bool operator== (const PresetStatus& other) const
    {
        return source == other.source && name == other.name && filePath == other.filePath
               && archiveIndex == other.archiveIndex && missingIsUserPreset == other.missingIsUserPreset
               && modified == other.modified && values.isEquivalentTo (other.values);
    }
    bool operator!= (const PresetStatus& other) const { return ! (*this == other); }
};
