#pragma once

#include "presets/PresetManagerDelegate.h"

#include <atomic>

class DSPKernel;

// Owns the presets of one plug-in instance and tracks whether the current
// parameters still match the preset last loaded.
class PresetManager
{
public:
    PresetManager (juce::String extension, const void* archive, int archiveBytes, juce::String defaultPreset);
    virtual ~PresetManager();

    // Called once by the processor's constructor with the initial state.
    void setUp (PresetManagerDelegate* processor, DSPKernel* kernel, const juce::ValueTree& initialState);

    // Name of the preset whose values were last applied or selected; empty when none.
    juce::String lastLoadedPresetName() const { return {}; }
    // Makes the preset of that name (in any case) current, applying it when `load` is set.
    virtual bool selectPresetByName (const juce::String& name, bool load);
    // Hands the favourites text to the settings file through the delegate.
    void saveFavourites();
    // Marks the presets named in a favourites text.
    void applyFavourites (const juce::String& text);

    // Preset name restored from the host's state.
    juce::String pendingPresetName;

    // Written from any thread (host automation arrives on the audio thread),
    // polled by the editor on the message thread.
    std::atomic<bool> modified { false };
    std::atomic<bool> presetStatusChanged { true };
    std::atomic<bool> listChanged { false };

    const juce::String fileExtension;
    const juce::String defaultPresetName;

protected:
    virtual void setUpHook (DSPKernel*) {}

    PresetManagerDelegate* delegate = nullptr;
    juce::ValueTree defaultState;
    const void* archiveData = nullptr;
    int archiveSize = 0;
};
