#pragma once

#include <juce_core/juce_core.h>

class Preset;
struct PresetCategory;

// Every preset and parameter operation the header asks for, whether from its
// own buttons or from the preset browser; the editor carries them out.
class PluginHeaderDelegate
{
public:
    virtual ~PluginHeaderDelegate() = default;

    virtual void selectCategory (PresetCategory* category) = 0;
    virtual void loadPreset (Preset* preset) = 0;
    virtual void savePreset (Preset* preset) = 0;
    virtual void savePresetAs (const juce::String& name, const juce::StringArray& tags) = 0;
    virtual void deletePreset (Preset* preset) = 0;
    virtual void setTagFilter (const juce::StringArray& tags) = 0;
    virtual void setSearchText (const juce::String& text) = 0;
    virtual void setFavourite (Preset* preset, bool on) = 0;
    virtual void randomise() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void reloadFavourites() = 0;
};
