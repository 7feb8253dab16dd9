#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ParameterList;

// How the preset manager reaches the processor that owns it.
class PresetManagerDelegate
{
public:
    virtual ~PresetManagerDelegate() = default;

    // Makes the processor's parameters equal to the tree.
    virtual void applyState (juce::ValueTree state) = 0;
    // Persists the favourites text in the per-user settings file; false
    // when the file could not be written (it is then left as it was).
    virtual bool storeFavourites (juce::String text) = 0;
    // Reloads the settings file and hands its favourites to the manager.
    virtual void reloadFavourites() = 0;
    virtual ParameterList* getParameterList() = 0;
    // A copy of the current parameter state tree.
    virtual juce::ValueTree getState() = 0;
};
