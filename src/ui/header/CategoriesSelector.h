#pragma once

#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

#include <memory>
#include <vector>

class CategoriesSelectorDelegate
{
public:
    virtual ~CategoriesSelectorDelegate() = default;
    virtual void tagsChanged (const juce::StringArray& tags) = 0;
};

// A toggle button per preset tag, in one row or in centred wrapping rows.
// Keeps the selected tags in lower case, in the order they were switched on.
class CategoriesSelector : public juce::Component
{
public:
    explicit CategoriesSelector (bool singleRow = false);
    ~CategoriesSelector() override;

    // One toggle button per name, showing the name in upper case.
    void setTags (const juce::StringArray& names);
    // Sets the buttons without notification and keeps a copy of the tags.
    void setSelectedTags (const juce::StringArray& tags);
    const juce::StringArray& getSelectedTags() const { return selectedTags; }

    void resized() override;

    CategoriesSelectorDelegate* delegate = nullptr;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;

private:
    void buttonToggled (juce::ToggleButton& button);

    juce::StringArray selectedTags;
    PresetButtonLookAndFeel lookAndFeel;
    bool singleRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoriesSelector)
};
