#pragma once

#include "presets/PresetEntries.h"
#include "presets/PresetManagerDelegate.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class DSPKernel;
class PresetParser;

// Owns every preset and category of one plug-in instance: the factory
// presets carried in a ZIP archive, the user's preset files, the default
// preset and the favourites. Loads presets into the processor through its
// delegate, saves and deletes user presets, and filters the list for the
// browser. Browser and header calls run on the message thread; the host's
// state calls may come from another thread, so the list and the current
// preset are guarded by a lock (never taken on the audio thread).
class PresetManager
{
public:
    // `productName` names the folder of this product's presets under the
    // user's documents ("VELMOR/<productName>/Presets").
    PresetManager (juce::String fileExtension, const void* archiveData, int archiveSize, juce::String defaultPresetName,
                   PresetParser* parser, juce::String productName);
    virtual ~PresetManager();

    PresetManager (const PresetManager&) = delete;
    PresetManager& operator= (const PresetManager&) = delete;

    // Once, from the processor's constructor: lists the factory and user
    // presets, creates the default preset and applies the default preset name.
    void setUp (PresetManagerDelegate* processor, DSPKernel* kernel, const juce::ValueTree& initialState);
    // Once the processor's settings file is open: the first sort of the
    // list and the favourites from the settings file.
    void completeStartUp();

    enum class LoadResult
    {
        loaded,
        alreadyLoaded, // the preset last applied: nothing was changed
        unreadable,    // its file is gone, empty, cut short or no preset: nothing was changed
        noPreset
    };
    // Applies the preset's values and makes it current and last loaded. A
    // preset that cannot be read becomes current (the one last asked for)
    // and nothing else changes: values, last loaded preset, modified mark.
    LoadResult load (Preset* preset);
    // Whether load() applied the preset.
    virtual bool loadPreset (Preset* preset);
    // Makes the preset of that name (any case) current and last loaded,
    // applying it when `load` is set. Returns whether one was found (and,
    // when `load` is set, applied or already loaded).
    // Where names are shared, a preset of type `preferredSource` wins.
    bool selectPresetByName (const juce::String& name, bool load, int preferredSource = Factory);
    // The preset of that name (any case), or null; see selectPresetByName.
    Preset* findPresetByName (const juce::String& name, int preferredSource = Factory) const;

    // A host restores a project: its values are already applied. The preset
    // it names becomes current and last loaded when this machine has one of
    // that name; otherwise no preset counts as loaded and the project's name
    // and flags are kept for the header and the host's next save.
    void restoreProjectPreset (const juce::String& name, bool wasModified, bool wasUserPreset);
    // The name a restored project gave that no preset here has; empty once a
    // preset is loaded.
    juce::String missingPresetName() const;
    bool missingPresetIsUserPreset() const;
    // What the header shows: the last loaded preset's name, or else the
    // missing project preset's name (empty when neither).
    juce::String displayedPresetName() const;

    // The presets that pass the browser's category, tag and search filters.
    std::vector<Preset*> filteredPresets() const;

    struct SaveResult
    {
        enum Problem
        {
            none,
            invalidName,  // see isValidPresetName
            nameTooLong,  // longer than a file name may be
            reservedName, // the name of a factory preset or of the default preset
            noFolder,     // the preset folder cannot be created
            writeFailed   // nothing was changed on disk
        };
        Problem problem = none;
        // The saved preset as listed after the save.
        Preset* preset = nullptr;

        explicit operator bool() const { return problem == none; }
    };

    // Saves the current parameters under a new name ("Save as"). A name that
    // matches a preset of the user's in any case replaces that preset's file;
    // otherwise a new file is made in the preset folder. Refuses names that
    // could leave the preset folder, that the file system cannot hold, and
    // names of factory presets and of the default preset.
    SaveResult savePreset (const juce::String& name, const juce::StringArray& tags);
    // Saves the current parameters into the file this user preset was read from.
    SaveResult savePreset (Preset* userPreset, const juce::StringArray& tags);
    bool deletePreset (Preset* preset);
    void rescanUserPresets();

    // Stars or unstars one preset: only its line of the favourites in the
    // settings file changes, merged into what the file holds now (other
    // instances' stars included), and every star is then shown as the file
    // holds it. False, with nothing changed, when the file could not be
    // written.
    bool setFavourite (Preset* preset, bool on);
    // Marks the presets named in the favourites text, one "CATEGORY/NAME"
    // line each; lines naming presets this instance does not list are
    // ignored (and stay in the file).
    void applyFavourites (const juce::String& text);
    // The line that stands for this preset in the favourites text.
    static juce::String favouriteLine (const Preset& preset);

    // A plain file name: no path separators, drive letters, wildcards,
    // control characters, reserved device names or leading/trailing blanks
    // and dots.
    static bool isValidPresetName (const juce::String& name);
    // Why a save-as under this name would be refused (invalidName,
    // nameTooLong, reservedName), or none.
    SaveResult::Problem checkPresetName (const juce::String& name) const;
    // Whether saving under this name would replace a file of the user's (any case).
    bool hasUserPreset (const juce::String& name) const;
    // The name of a factory preset or of the default preset (any case).
    bool isReservedPresetName (const juce::String& name) const;

    // Empty when the folder cannot be created.
    juce::File getUserFolder() const;
    juce::File getPresetFolder() const;

    // The loaded preset (or missing project preset) and the modified mark.
    PresetStatus status() const;
    // Makes that status current again (undo and redo): the preset it names
    // becomes current and last loaded; one that is no longer listed is kept
    // by name, as a project's missing preset is.
    void restoreStatus (const PresetStatus& status);

    juce::String lastLoadedPresetName() const;
    // Whether the last loaded preset is one of the user's files (read under the
    // list's lock: the host may ask from any thread while a rescan runs).
    bool lastLoadedIsUserPreset() const;
    Preset* getLastLoadedPreset() const;
    Preset* getCurrentPreset() const;
    const std::vector<std::unique_ptr<Preset>>& getPresets() const { return presets; }
    // The factory presets in the browser's order, fixed for the manager's
    // life (hosts number them).
    const std::vector<Preset*>& factoryPresets() const { return factoryList; }
    const std::vector<std::unique_ptr<PresetCategory>>& getCategories() const { return categoryList; }
    PresetCategory* findCategory (const juce::String& name) const;
    PresetCategory* getUserCategory() const { return userCategory; }

    // Browser filters; an empty selection means ALL.
    juce::String selectedCategory;
    juce::StringArray selectedTags;
    juce::String searchText;

    // Preset name restored from the host's state.
    juce::String pendingPresetName;

    // Written from any thread (host automation arrives on the audio thread),
    // polled by the editor on the message thread.
    std::atomic<bool> modified { false };
    std::atomic<bool> presetStatusChanged { true };
    std::atomic<bool> listChanged { false };
    std::atomic<bool> resortPending { true };

    const juce::String fileExtension;
    const juce::String defaultPresetName;

protected:
    virtual void setUpHook (DSPKernel*) {}
    virtual void presetLoaded (Preset*, const std::map<juce::String, juce::String>&) {}
    virtual void afterScanHook() {}
    virtual void secondAfterScanHook() {}

private:
    void scanArchive();
    LoadResult refused (Preset* preset);
    void addUserPresetsFrom (const juce::File& folder, juce::StringArray& seenNames);
    void sortPresets();
    juce::String readArchiveEntry (int index) const;
    Preset* findPreset (const juce::String& upperCaseName, int preferredSource) const;
    Preset* findUserPreset (const juce::String& upperCaseName) const;
    // Writes the current parameters to `file` and lists it; `problem` is set on failure.
    SaveResult writePreset (const juce::File& file, const juce::StringArray& tags);
    // Deletes the files of that name (any case) left in the user folder (the older location).
    void removeOlderCopies (const juce::String& fileName) const;
    // The file of that name directly in `folder`, whatever the name holds.
    juce::File fileIn (const juce::File& folder, const juce::String& name) const;

    std::unique_ptr<PresetParser> parser;
    PresetManagerDelegate* delegate = nullptr;
    juce::ValueTree defaultState;
    const void* const archiveData;
    const int archiveSize;
    const juce::String productName;

    std::vector<std::unique_ptr<PresetCategory>> categoryList;
    PresetCategory* userCategory = nullptr;
    std::vector<std::unique_ptr<Preset>> presets;
    std::vector<Preset*> factoryList;
    Preset* lastLoadedPreset = nullptr;
    // Its file was written since it was applied: loading it applies it again.
    bool lastLoadedRewritten = false;
    Preset* currentPreset = nullptr;
    juce::String missingName;
    bool missingIsUserPreset = false;
    // What the last loaded preset set (see PresetStatus::values).
    juce::ValueTree loadedValues;
    juce::CriticalSection listLock;
};
