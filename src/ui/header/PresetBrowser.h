#pragma once

#include "ui/header/PresetBrowserDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

// The panel in which presets are picked. For now it only keeps the lists it
// is given and the selected row, and reports a selected row to its delegate
// as the full browser's list does; it draws nothing.
class PresetBrowser : public juce::Component
{
public:
    PresetBrowser (const juce::StringArray& tagNames, bool packInfo) : tags (tagNames), showsPackInfo (packInfo)
    {
        setName ("PresetBrowser");
    }

    void setCategories (std::vector<PresetCategory*> list) { categories = std::move (list); }
    void setPresets (std::vector<Preset*> list)
    {
        presets = std::move (list);
        selectedRow = -1;
    }
    // Highlights the preset's row without reporting it.
    void setCurrentPreset (Preset* preset) { selectedRow = rowOf (preset); }
    void refreshLists() {}
    void setSelectedTags (const juce::StringArray& tagsToSelect) { selectedTags = tagsToSelect; }

    int getNumPresetRows() const { return static_cast<int> (presets.size()); }
    int getSelectedPresetRow() const { return selectedRow; }
    const std::vector<Preset*>& getPresets() const { return presets; }
    const std::vector<PresetCategory*>& getCategories() const { return categories; }
    const juce::StringArray& getSelectedTags() const { return selectedTags; }

    // Selects a row of the preset list; the delegate hears of it as of a click.
    void selectPresetRow (int row)
    {
        if (row < 0 || row >= getNumPresetRows())
            return;
        selectedRow = row;
        if (delegate != nullptr)
            delegate->presetSelected (presets[static_cast<size_t> (row)]);
    }

    PresetBrowserDelegate* delegate = nullptr;
    const juce::StringArray tags;
    const bool showsPackInfo;

private:
    int rowOf (Preset* preset) const
    {
        const auto found = std::find (presets.begin(), presets.end(), preset);
        return found != presets.end() ? static_cast<int> (found - presets.begin()) : -1;
    }

    std::vector<PresetCategory*> categories;
    std::vector<Preset*> presets;
    juce::StringArray selectedTags;
    int selectedRow = -1;
};
