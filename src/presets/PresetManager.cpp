#include "presets/PresetManager.h"

PresetManager::PresetManager (juce::String extension, const void* archive, int archiveBytes, juce::String defaultPreset)
    : fileExtension (std::move (extension)),
      defaultPresetName (std::move (defaultPreset)),
      archiveData (archive),
      archiveSize (archiveBytes)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::setUp (PresetManagerDelegate* processor, DSPKernel* kernel, const juce::ValueTree& initialState)
{
    delegate = processor;
    defaultState = initialState.createCopy();
    setUpHook (kernel);
}

bool PresetManager::selectPresetByName (const juce::String&, bool)
{
    return false;
}

void PresetManager::saveFavourites()
{
}

void PresetManager::applyFavourites (const juce::String&)
{
}
