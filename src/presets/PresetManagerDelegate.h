#pragma once

#include "presets/PresetStatus.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class ParameterList;

// How the preset manager reaches the processor that owns it.
class PresetManagerDelegate
{
public:
    virtual ~PresetManagerDelegate() = default;

    // Makes the processor's parameters equal to the tree.
    virtual void applyState (juce::ValueTree state) = 0;
    // A preset load moved the status from `before` to `after`, right after
    // applyState applied its values: where there is a history, both belong
    // to the same step.
    virtual void recordPresetStatus (const PresetStatus& before, const PresetStatus& after)
    {
        juce::ignoreUnused (before, after);
    }
    // Rewrites the favourites text of the per-user settings file, which every
    // instance in every process shares: `change` is handed the text the file
    // holds at that moment and returns the new one, all under a lock that
    // keeps other writers out. False when the file could not be written (it
    // is then left as it was).
    virtual bool changeFavourites (const std::function<juce::String (const juce::String& stored)>& change) = 0;
    // Reloads the settings file and hands its favourites to the manager.
    virtual void reloadFavourites() = 0;
    virtual ParameterList* getParameterList() = 0;
    // A copy of the current parameter state tree.
    virtual juce::ValueTree getState() = 0;
};
