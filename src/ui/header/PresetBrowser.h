#pragma once

#include "ui/framework/Overlay.h"
#include "ui/header/BrowserListBox.h"
#include "ui/header/CategoriesSelector.h"
#include "ui/header/Dialogs.h"
#include "ui/header/PresetBrowserDelegate.h"
#include "ui/header/PresetPackInfoView.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The overlay in which presets are picked, searched, starred, saved, saved
// as, overwritten and deleted: categories, search and tags on the left, the
// presets of the chosen category on the right, four buttons underneath. It
// shows the lists it is given and reports every action to its delegate; it
// decides nothing about presets itself. Message thread only.
class PresetBrowser : public Overlay,
                      public BrowserListBoxModelDelegate,
                      public ConfirmDialogDelegate,
                      public SaveAsDialogDelegate,
                      public CategoriesSelectorDelegate
{
public:
    PresetBrowser (const juce::StringArray& tagNames, bool packInfo);
    ~PresetBrowser() override;

    void setCategories (std::vector<PresetCategory*> list);
    void setPresets (std::vector<Preset*> list);
    // Selects the preset's row (or none when the list lacks it), enables SAVE
    // for user presets and DELETE for a user preset the list shows (never
    // for one the user cannot see), marks its tags and fills the save-as
    // dialog with its name and tags. A preset that was asked for but could
    // not be loaded (`loaded` false) is selected, so that the keys and the
    // header's arrows move on from it, but SAVE and DELETE, which act on the
    // loaded preset, are off. A button switched off while it has the
    // keyboard focus hands it to the preset list.
    void setCurrentPreset (Preset* preset, bool loaded = true);
    // Nothing of the user's is loaded, yet a sound worth keeping plays (a
    // project's preset this machine lacks): SAVE asks for a name, offering
    // this one, and never overwrites a file.
    void offerSaveUnderNewName (const juce::String& name);
    void refreshLists();
    // Highlights the category's row without reporting it.
    void showCategory (const PresetCategory* category);
    // The tags the preset list is filtered by, shown on the tag buttons.
    void setSelectedTags (const juce::StringArray& tags);
    // Opens the save-as dialog again with the reason the last save failed.
    void showSaveProblem (const juce::String& text);
    // Tells why an operation on the presets failed, in a dialog with one OK button.
    void showNotice (const juce::String& text);

    int getNumPresetRows() const { return static_cast<int> (presetModel->getEntries().size()); }
    int getSelectedPresetRow() const { return presetList.getLastRowSelected(); }
    const std::vector<Preset*>& getPresets() const { return presets; }
    // Selects a row of the preset list; the delegate hears of it as of a click.
    void selectPresetRow (int row);

    void paint (juce::Graphics&) override;
    void resized() override;
    // Closing forgets the search: the header's arrows then step through the
    // whole chosen category again, not through matches no longer shown.
    void visibilityChanged() override;
    // The preset list: the current preset is where the keys start.
    juce::Component* firstFocus() override;
    // Space on the preset list stars or unstars the selected preset.
    bool keyPressed (const juce::KeyPress&) override;

    // BrowserListBoxModelDelegate
    void rowSelected (BrowserListBoxModel* model, PresetObject* entry, int row) override;
    void favouriteToggled (Preset* preset, bool on) override;
    // ConfirmDialogDelegate
    void confirmed (int mode) override;
    // SaveAsDialogDelegate
    void saveAs (const juce::String& name, const juce::StringArray& tags) override;
    // CategoriesSelectorDelegate
    void tagsChanged (const juce::StringArray& tags) override;

    // Whether a save-as under this name would replace an existing preset; such a save asks first.
    std::function<bool (const juce::String&)> wouldReplace;
    // The first of "NAME 2", "NAME 3"… (or NAME itself) that a save-as takes
    // as it is: no built-in preset's name and no preset of the user's, so
    // that Return in the dialog saves at once ("NAME 5" goes on from 6).
    juce::String freePresetName (const juce::String& name) const;

    // Said over the preset list while it has no rows (a search that matches nothing).
    juce::Label emptyListNote;
    CategoriesSelector tagSelector;
    PresetBrowserDelegate* delegate = nullptr;
    const bool showsPackInfo;
    const juce::StringArray tags;
    std::unique_ptr<PresetPackInfoView> packInfoView;
    juce::ListBox categoryList { "Categories" };
    juce::ListBox presetList { "Presets" };
    std::unique_ptr<BrowserListBoxModel> categoryModel;
    std::unique_ptr<BrowserListBoxModel> presetModel;
    juce::TextEditor searchField;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton saveAsButton { "SAVE AS..." };
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton doneButton { "DONE" };
    PresetButtonLookAndFeel lookAndFeel;
    ConfirmDialog confirmDialog { this };
    SaveAsDialog saveAsDialog { this };

private:
    // Scrolls the preset list so that the selected row is in view.
    void showCurrentRow();
    // Shows or hides the note for an empty preset list, saying why it is empty.
    void updateEmptyListNote();
    // Opens the save-as dialog on a free name after the loaded preset's.
    void openSaveAs();
    // The name the save-as dialog starts from.
    juce::String offeredName;
    std::vector<Preset*> presets;
    // A save-as waiting for the answer to the overwrite question.
    std::optional<std::pair<juce::String, juce::StringArray>> pendingSaveAs;
    // Set while the browser changes a selection itself, which it does not report.
    bool selectingQuietly = false;
    // See offerSaveUnderNewName.
    bool saveOpensSaveAs = false;
    // The loaded user preset SAVE overwrites and DELETE removes (empty when none), named when asking.
    juce::String loadedUserPresetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
