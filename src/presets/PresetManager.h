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

    virtual bool loadPreset (Preset* preset);
    // Makes the preset of that name (any case) current and last loaded,
    // applying it when `load` is set. Returns whether one was found.
    // Where names are shared, a preset of type `preferredSource` wins.
    bool selectPresetByName (const juce::String& name, bool load, int preferredSource = Factory);

    // The presets that pass the browser's category, tag and search filters.
    std::vector<Preset*> filteredPresets() const;

    struct SaveResult
    {
        enum Problem
        {
            none,
            invalidName,  // see isValidPresetName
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

    // False when the settings file could not be written.
    bool saveFavourites();
    // One "CATEGORY/NAME" line per favourite; see saveFavourites.
    void applyFavourites (const juce::String& text);

    // A plain file name: no path separators, drive letters, wildcards,
    // control characters, reserved device names or leading/trailing blanks
    // and dots.
    static bool isValidPresetName (const juce::String& name);
    // Whether saving under this name would replace a file of the user's (any case).
    bool hasUserPreset (const juce::String& name) const;
    // The name of a factory preset or of the default preset (any case).
    bool isReservedPresetName (const juce::String& name) const;

    // Empty when the folder cannot be created.
    juce::File getUserFolder() const;
    juce::File getPresetFolder() const;

    juce::String lastLoadedPresetName() const;
    // Whether the last loaded preset is one of the user's files (read under the
    // list's lock: the host may ask from any thread while a rescan runs).
    bool lastLoadedIsUserPreset() const;
    Preset* getLastLoadedPreset() const;
    Preset* getCurrentPreset() const;
    const std::vector<std::unique_ptr<Preset>>& getPresets() const { return presets; }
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
    void addUserPresetsFrom (const juce::File& folder, juce::StringArray& seenNames);
    void sortPresets();
    juce::String readArchiveEntry (int index) const;
    Preset* findPreset (const juce::String& upperCaseName, int preferredSource) const;
    Preset* findUserPreset (const juce::String& upperCaseName) const;
    // Writes the current parameters to `file` and lists it; `problem` is set on failure.
    SaveResult writePreset (const juce::File& file, const juce::StringArray& tags);
    // Deletes the files of that name (any case) left in the user folder (the older location).
    void removeOlderCopies (const juce::String& fileName) const;

    std::unique_ptr<PresetParser> parser;
    PresetManagerDelegate* delegate = nullptr;
    juce::ValueTree defaultState;
    const void* const archiveData;
    const int archiveSize;
    const juce::String productName;

    std::vector<std::unique_ptr<PresetCategory>> categoryList;
    PresetCategory* userCategory = nullptr;
    std::vector<std::unique_ptr<Preset>> presets;
    Preset* lastLoadedPreset = nullptr;
    Preset* currentPreset = nullptr;
    juce::CriticalSection listLock;
};
