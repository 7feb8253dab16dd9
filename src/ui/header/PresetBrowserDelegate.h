#pragma once

#include <juce_core/juce_core.h>

class Preset;
struct PresetCategory;

// What the preset browser reports: every user action in it, as a request the
// browser itself does not carry out.
class PresetBrowserDelegate
{
public:
    virtual ~PresetBrowserDelegate() = default;

    virtual void categorySelected (PresetCategory* category) = 0;
    virtual void presetSelected (Preset* preset) = 0;
    virtual void saveRequested() = 0;
    virtual void saveAsRequested (const juce::String& name, const juce::StringArray& tags) = 0;
    virtual void deleteRequested() = 0;
    virtual void tagFilterChanged (const juce::StringArray& tags) = 0;
    virtual void searchTextChanged (const juce::String& text) = 0;
    // Star (on) or unstar a preset.
    virtual void favouriteRequested (Preset* preset, bool on) = 0;
};
