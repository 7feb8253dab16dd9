#pragma once

#include "presets/PresetEntries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class BrowserListBoxModel;

class BrowserListBoxModelDelegate
{
public:
    virtual ~BrowserListBoxModelDelegate() = default;
    virtual void rowSelected (BrowserListBoxModel* model, PresetObject* entry, int row) = 0;
    // The user asks for the preset to be starred (on) or unstarred.
    virtual void favouriteToggled (Preset* preset, bool on) = 0;
};

class BrowserListBoxItemDelegate
{
public:
    virtual ~BrowserListBoxItemDelegate() = default;
    virtual void favouriteToggled (Preset* preset, bool on) = 0;
};

// The icon at the left of a browser row: a favourite star on preset rows
// (toggling it stars the preset), the category's picture on category rows.
class BrowserItemButton : public juce::ToggleButton
{
public:
    BrowserItemButton();

    void setEntry (PresetObject* newEntry);
    PresetObject* getEntry() const { return entry; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    PresetObject* entry = nullptr;
};

// One row of a browser list: the icon button and the name. Clicks anywhere
// but on a preset's star go through to the list, so that they select the row.
class BrowserListBoxItem : public juce::Component
{
public:
    explicit BrowserListBoxItem (BrowserListBoxItemDelegate* delegate);

    void setEntry (PresetObject* newEntry);
    PresetObject* getEntry() const { return entry; }

    void paint (juce::Graphics&) override;
    void resized() override;

    BrowserItemButton button;

private:
    BrowserListBoxItemDelegate* delegate;
    PresetObject* entry = nullptr;
};

// The model of one browser column: the entries it shows (not owned), their
// row backgrounds, and every selection, by mouse or keyboard, reported to
// its delegate.
class BrowserListBoxModel : public juce::ListBoxModel,
                            public BrowserListBoxItemDelegate
{
public:
    explicit BrowserListBoxModel (BrowserListBoxModelDelegate* delegate);

    void setEntries (std::vector<PresetObject*> newEntries) { entries = std::move (newEntries); }
    const std::vector<PresetObject*>& getEntries() const { return entries; }
    PresetObject* entryAt (int row) const;

    int getNumRows() override { return static_cast<int> (entries.size()); }
    // What a screen reader says for a row: the name, and whether the preset is a favourite.
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void favouriteToggled (Preset* preset, bool on) override;

    // Row fill: accent when selected, otherwise alternating shades of the background.
    static juce::Colour rowColour (int row, bool selected);

private:
    BrowserListBoxModelDelegate* delegate;
    std::vector<PresetObject*> entries;
};
