#include "presets/PresetManager.h"

#include "presets/FileStorage.h"
#include "presets/PresetNames.h"
#include "presets/PresetParser.h"

#include <algorithm>

namespace
{
juce::File childFolder (const juce::File& parent, const juce::String& name)
{
    if (parent == juce::File())
        return {};
    const auto folder = parent.getChildFile (name);
    return folder.isDirectory() || folder.createDirectory().wasOk() ? folder : juce::File();
}

// The favourites text holds one "CATEGORY/NAME" line per star. Lines are
// compared by their keys, so that a line written upper-cased in another
// locale (or by an earlier version) still stands for the same preset; a line
// that is not of that form is nobody's star and never matches.
juce::String favouriteLineKey (const juce::String& line)
{
    const int slash = line.indexOfChar ('/');
    // Exactly two parts: names hold no slash.
    if (slash < 0 || line.indexOfChar (slash + 1, '/') >= 0)
        return {};
    return presetNameKey (line.substring (0, slash)) + "/" + presetNameKey (line.substring (slash + 1));
}

juce::StringArray favouriteLines (const juce::String& text)
{
    // Split at line breaks only: a name may hold any other character, double
    // quotes included, and must not take the lines after it along.
    auto lines = juce::StringArray::fromTokens (text, "\n", {});
    lines.removeEmptyStrings (false);
    return lines;
}

juce::StringArray favouriteKeys (const juce::String& text)
{
    juce::StringArray keys;
    for (const auto& line : favouriteLines (text))
        if (const auto key = favouriteLineKey (line); key.isNotEmpty())
            keys.addIfNotAlreadyThere (key);
    return keys;
}

// The favourites text with one star added or removed and every other line,
// stars of presets this instance does not list included, kept as it was.
juce::String withFavouriteLine (const juce::String& text, const juce::String& line, bool on)
{
    const auto key = favouriteLineKey (line);
    juce::StringArray kept;
    bool present = false;
    for (const auto& existing : favouriteLines (text))
    {
        const bool same = key.isNotEmpty() && favouriteLineKey (existing) == key;
        present = present || same;
        if (! same || on)
            kept.add (existing);
    }
    if (on && ! present)
        kept.add (line);
    return kept.isEmpty() ? juce::String() : kept.joinIntoString ("\n") + "\n";
}
} // namespace

PresetManager::PresetManager (juce::String extension, const void* archive, int archiveBytes, juce::String defaultPreset,
                              PresetParser* presetParser, juce::String product)
    : fileExtension (std::move (extension)),
      defaultPresetName (std::move (defaultPreset)),
      parser (presetParser),
      archiveData (archive),
      archiveSize (archiveBytes),
      productName (std::move (product))
{
    categoryList.push_back (std::make_unique<PresetCategory> ("ALL", All));
    categoryList.push_back (std::make_unique<PresetCategory> ("FAVOURITES", Favourites));
    categoryList.push_back (std::make_unique<PresetCategory> ("USER", User));
    userCategory = categoryList.back().get();
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getUserFolder() const
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File() || ! (documents.isDirectory() || documents.createDirectory().wasOk()))
        return {};
    return childFolder (childFolder (documents, "VELMOR"), productName);
}

juce::File PresetManager::getPresetFolder() const
{
    return childFolder (getUserFolder(), "Presets");
}

void PresetManager::setUp (PresetManagerDelegate* processor, DSPKernel* kernel, const juce::ValueTree& initialState)
{
    delegate = processor;
    defaultState = initialState.createCopy();
    setUpHook (kernel);
    scanArchive();
    rescanUserPresets();
    afterScanHook();
    secondAfterScanHook();

    userCategory->displayName = "User Presets";
    userCategory->description = "Your own amazing presets!";
    userCategory->image = drawUserCategoryImage();

    if (defaultPresetName.isNotEmpty())
        selectPresetByName (defaultPresetName, true);
}

void PresetManager::completeStartUp()
{
    if (! resortPending.exchange (false))
        return;
    sortPresets();
    if (delegate != nullptr)
        delegate->reloadFavourites();
    listChanged = true;
}

void PresetManager::scanArchive()
{
    PresetCategory* pack = nullptr;
    auto finishPack = [&pack, this]
    {
        if (pack != nullptr)
            pack->presetCount = static_cast<int> (
                std::count_if (presets.begin(), presets.end(), [pack] (const auto& p) { return p->category == pack; }));
    };

    if (archiveData != nullptr && archiveSize > 0)
    {
        juce::MemoryInputStream stream (archiveData, static_cast<size_t> (archiveSize), false);
        juce::ZipFile archive (stream);
        for (int index = 0; index < archive.getNumEntries(); ++index)
        {
            const auto* entry = archive.getEntry (index);
            const auto& path = entry->filename;
            if (path == "Presets/")
                continue;

            if (path.endsWith ("/"))
            {
                finishPack();
                const auto name = presetNameKey (path.fromFirstOccurrenceOf ("/", false, false).dropLastCharacters (1));
                categoryList.push_back (std::make_unique<PresetCategory> (name, Pack));
                pack = categoryList.back().get();
            }
            else if (fileExtension.isEmpty() || path.contains (fileExtension))
            {
                juce::XmlDocument document (checkedXmlText (readArchiveEntry (index)));
                const auto tags = readCategories (document);
                presets.push_back (Preset::fromArchive (index, path, fileExtension, pack, tags));
            }
            else if (path.contains ("packInfo.plist") && pack != nullptr)
            {
                juce::XmlDocument document (checkedXmlText (readArchiveEntry (index)));
                pack->apply (parser->readPackInfo (document));
            }
            else if (path.contains ("packImage.png") && pack != nullptr)
            {
                if (auto imageStream = std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (index)))
                    pack->image = juce::ImageFileFormat::loadFrom (*imageStream);
            }
        }
    }
    finishPack();

    std::stable_sort (categoryList.begin(), categoryList.end(),
                      [] (const auto& a, const auto& b) { return categoryOrder (a.get(), b.get()); });
    sortPresets();
    for (const auto& preset : presets)
        if (preset->type == Factory)
            factoryList.push_back (preset.get());
    presets.insert (presets.begin(), Preset::makeDefault (categoryList.front().get()));
}

juce::String PresetManager::readArchiveEntry (int index) const
{
    if (archiveData == nullptr || archiveSize <= 0)
        return {};
    juce::MemoryInputStream stream (archiveData, static_cast<size_t> (archiveSize), false);
    juce::ZipFile archive (stream);
    std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (index));
    return entry != nullptr ? entry->readEntireStreamAsString() : juce::String();
}

void PresetManager::sortPresets()
{
    const juce::ScopedLock lock (listLock);
    std::stable_sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return presetOrder (a.get(), b.get()); });
}

void PresetManager::addUserPresetsFrom (const juce::File& folder, juce::StringArray& seenNames)
{
    // Files directly in the folder, sorted so that the listing never depends
    // on the order the file system hands them out in.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*." + fileExtension);
    files.sort();
    for (const auto& file : files)
    {
        const auto name = presetNameKey (file.getFileNameWithoutExtension());
        if (seenNames.contains (name))
            continue;
        // Only regular files of a preset's size: a pipe would block, a link
        // to a device or a huge file would exhaust memory. They stay on disk.
        const auto bytes = readRegularFile (file);
        if (! bytes.has_value())
            continue;
        seenNames.add (name);
        // From the text, never the file: JUCE would also fetch external DTDs beside it.
        juce::XmlDocument document (checkedXmlText (decodeFileText (*bytes)));
        presets.push_back (Preset::fromUserFile (file, userCategory, readCategories (document)));
    }
}

void PresetManager::rescanUserPresets()
{
    // User presets are rebuilt from the files; a current or last loaded user
    // preset is found again by its file afterwards, so nothing points at a
    // destroyed entry.
    juce::String lastLoadedPath, currentPath;
    {
        const juce::ScopedLock lock (listLock);
        auto isUserFile = [] (const auto& p) { return p->type == UserFile; };
        if (lastLoadedPreset != nullptr && lastLoadedPreset->type == UserFile)
            lastLoadedPath = lastLoadedPreset->filePath, lastLoadedPreset = nullptr;
        if (currentPreset != nullptr && currentPreset->type == UserFile)
            currentPath = currentPreset->filePath, currentPreset = nullptr;
        presets.erase (std::remove_if (presets.begin(), presets.end(), isUserFile), presets.end());

        const auto presetFolder = getPresetFolder();
        if (presetFolder != juce::File() && presetFolder.isDirectory())
        {
            // What a process killed mid-save left behind.
            removeStaleTemporaryFiles (presetFolder);
            juce::StringArray seenNames;
            addUserPresetsFrom (presetFolder, seenNames);
            addUserPresetsFrom (getUserFolder(), seenNames); // the older location
        }

        auto findByPath = [this] (const juce::String& path) -> Preset*
        {
            for (const auto& p : presets)
                if (p->type == UserFile && p->filePath == path)
                    return p.get();
            return nullptr;
        };
        if (lastLoadedPath.isNotEmpty())
            lastLoadedPreset = findByPath (lastLoadedPath);
        if (currentPath.isNotEmpty())
            currentPreset = findByPath (currentPath);
    }
    sortPresets();
    if (delegate != nullptr)
        delegate->reloadFavourites();
}

void PresetManager::removeOlderCopies (const juce::String& fileName) const
{
    const auto folder = getUserFolder();
    if (folder == juce::File())
        return;
    for (const auto& older : folder.findChildFiles (juce::File::findFiles, false, "*." + fileExtension))
        if (samePresetName (older.getFileName(), fileName))
            older.deleteFile();
}

juce::File PresetManager::fileIn (const juce::File& folder, const juce::String& name) const
{
    // Not getChildFile: it reads a name starting with "~" as a home folder.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + "." + fileExtension);
}

Preset* PresetManager::findPreset (const juce::String& upperCaseName, int preferredSource) const
{
    Preset* first = nullptr;
    for (const auto& p : presets)
    {
        if (p->name != upperCaseName)
            continue;
        if (p->type == preferredSource)
            return p.get();
        if (first == nullptr)
            first = p.get();
    }
    return first;
}

Preset* PresetManager::findUserPreset (const juce::String& upperCaseName) const
{
    auto* preset = findPreset (upperCaseName, UserFile);
    return preset != nullptr && preset->type == UserFile ? preset : nullptr;
}

bool PresetManager::hasUserPreset (const juce::String& name) const
{
    {
        const juce::ScopedLock lock (listLock);
        if (findUserPreset (presetNameKey (name)) != nullptr)
            return true;
    }
    // Also files the list leaves out (another case of a listed name, or not a
    // preset at all): saving would still replace them.
    const auto folder = getPresetFolder();
    if (folder == juce::File() || ! isValidPresetName (name))
        return false;
    const auto fileName = name + "." + fileExtension;
    for (const auto& existing : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (samePresetName (existing.getFileName(), fileName))
            return true;
    return false;
}

bool PresetManager::isReservedPresetName (const juce::String& name) const
{
    const juce::ScopedLock lock (listLock);
    const auto* preset = findPreset (presetNameKey (name.trim()), Factory);
    return preset != nullptr && preset->type != UserFile;
}

Preset* PresetManager::findPresetByName (const juce::String& name, int preferredSource) const
{
    const juce::ScopedLock lock (listLock);
    return findPreset (presetNameKey (name), preferredSource);
}

bool PresetManager::selectPresetByName (const juce::String& name, bool load, int preferredSource)
{
    Preset* preset = nullptr;
    {
        const juce::ScopedLock lock (listLock);
        preset = findPreset (presetNameKey (name), preferredSource);
        if (preset == nullptr)
            return false;
        if (! load)
        {
            currentPreset = preset;
            lastLoadedPreset = preset;
            lastLoadedRewritten = false;
            missingName.clear();
            loadedValues = {};
            presetStatusChanged = true;
            return true;
        }
    }
    const auto result = this->load (preset);
    return result == LoadResult::loaded || result == LoadResult::alreadyLoaded;
}

void PresetManager::restoreProjectPreset (const juce::String& name, bool wasModified, bool wasUserPreset)
{
    pendingPresetName = name;
    modified = wasModified;
    if (selectPresetByName (name, false, wasUserPreset ? UserFile : Factory))
    {
        // Unchanged, the project's values are the preset's own.
        const auto values = ! wasModified && delegate != nullptr ? delegate->getState() : juce::ValueTree();
        const juce::ScopedLock lock (listLock);
        loadedValues = values;
        return;
    }

    // Not on this machine: keeping the previous preset as loaded would show
    // its name, store it in the project and let SAVE overwrite it with the
    // project's sound.
    const juce::ScopedLock lock (listLock);
    lastLoadedPreset = nullptr;
    lastLoadedRewritten = false;
    currentPreset = nullptr;
    missingName = name;
    missingIsUserPreset = wasUserPreset;
    loadedValues = {};
    presetStatusChanged = true;
}

juce::String PresetManager::missingPresetName() const
{
    const juce::ScopedLock lock (listLock);
    return missingName;
}

bool PresetManager::missingPresetIsUserPreset() const
{
    const juce::ScopedLock lock (listLock);
    return missingName.isNotEmpty() && missingIsUserPreset;
}

juce::String PresetManager::displayedPresetName() const
{
    const juce::ScopedLock lock (listLock);
    return lastLoadedPreset != nullptr ? lastLoadedPreset->name : missingName;
}

bool PresetManager::loadPreset (Preset* preset)
{
    return load (preset) == LoadResult::loaded;
}

PresetManager::LoadResult PresetManager::load (Preset* preset)
{
    if (preset == nullptr || delegate == nullptr)
        return LoadResult::noPreset;
    {
        const juce::ScopedLock lock (listLock);
        // Asking again for the preset already applied keeps any changes.
        if (preset == lastLoadedPreset && ! lastLoadedRewritten)
        {
            currentPreset = preset;
            return LoadResult::alreadyLoaded;
        }
    }

    PresetState result;
    if (preset->type == Default)
    {
        result.state = defaultState.createCopy();
    }
    else
    {
        std::optional<juce::String> text;
        if (preset->type == Factory)
            text = readArchiveEntry (preset->archiveIndex);
        else if (const auto bytes = readRegularFile (juce::File (preset->filePath)))
            text = decodeFileText (*bytes);
        if (! text.has_value())
            return refused (preset);
        juce::XmlDocument document (checkedXmlText (*text));
        result = parser->read (defaultState, document, *delegate->getParameterList());
        // An empty, cut-short or foreign file would load as the default
        // sound under this preset's name; saving would then destroy what is
        // left of it.
        if (! result.readable)
            return refused (preset);
    }

    const auto before = status();
    delegate->applyState (result.state);
    const auto values = delegate->getState();
    modified = false;
    presetStatusChanged = true;
    presetLoaded (preset, result.stringProperties);
    {
        const juce::ScopedLock lock (listLock);
        currentPreset = preset;
        lastLoadedPreset = preset;
        lastLoadedRewritten = false;
        missingName.clear();
        loadedValues = values;
    }
    delegate->recordPresetStatus (before, status());
    return LoadResult::loaded;
}

PresetStatus PresetManager::status() const
{
    PresetStatus result;
    result.modified = modified.load();
    const juce::ScopedLock lock (listLock);
    result.values = loadedValues;
    if (lastLoadedPreset == nullptr)
    {
        result.name = missingName;
        result.missingIsUserPreset = missingIsUserPreset;
        return result;
    }
    result.source = lastLoadedPreset->type;
    result.name = lastLoadedPreset->name;
    result.filePath = lastLoadedPreset->filePath;
    result.archiveIndex = lastLoadedPreset->archiveIndex;
    return result;
}

void PresetManager::restoreStatus (const PresetStatus& wanted)
{
    {
        const juce::ScopedLock lock (listLock);
        Preset* found = nullptr;
        if (wanted.source != 0)
            for (const auto& p : presets)
                if (p->type == wanted.source && p->name == wanted.name && p->filePath == wanted.filePath
                    && p->archiveIndex == wanted.archiveIndex)
                    found = p.get();
        // When only the mark changes, the preset last asked for stays current,
        // so that the browser's keys and the header's arrows go on from it.
        const bool sameLoaded = found == lastLoadedPreset && (found != nullptr || missingName == wanted.name);
        if (! sameLoaded)
        {
            lastLoadedPreset = found;
            lastLoadedRewritten = false;
            currentPreset = found;
            if (found != nullptr)
            {
                missingName.clear();
            }
            else
            {
                // Gone since (a user preset deleted or renamed), or a project's
                // preset this machine lacks: shown by name, nothing to overwrite.
                missingName = wanted.name;
                missingIsUserPreset = wanted.source != 0 ? wanted.source == UserFile : wanted.missingIsUserPreset;
            }
        }
    }
    {
        const juce::ScopedLock lock (listLock);
        loadedValues = wanted.values;
    }
    modified = wanted.modified;
    presetStatusChanged = true;
}

PresetManager::LoadResult PresetManager::refused (Preset* preset)
{
    // Asked for, so the browser's keys and the header's arrows move on from
    // it; the loaded preset and the sound stay as they were.
    const juce::ScopedLock lock (listLock);
    currentPreset = preset;
    return LoadResult::unreadable;
}

std::vector<Preset*> PresetManager::filteredPresets() const
{
    const auto category = selectedCategory.isNotEmpty() ? selectedCategory : juce::String ("ALL");
    // Names are keys already; the search text becomes one too, so that the
    // search ignores case the same way in every locale.
    const auto search = presetNameKey (searchText);

    const juce::ScopedLock lock (listLock);
    std::vector<Preset*> result;
    for (const auto& p : presets)
    {
        if (! p->categories.contains (category))
            continue;
        if (! selectedTags.isEmpty()
            && std::none_of (selectedTags.begin(), selectedTags.end(), [&p] (const auto& tag) { return p->tags.contains (tag); }))
            continue;
        if (search.isNotEmpty() && ! p->name.contains (search))
            continue;
        result.push_back (p.get());
    }
    return result;
}

bool PresetManager::isValidPresetName (const juce::String& name)
{
    if (name.isEmpty() || name != name.trim() || name.endsWithChar ('.') || name.startsWithChar ('.'))
        return false;
    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return false;
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;

    // Names the Windows file system keeps for devices, with or without an extension.
    const auto stem = presetNameKey (name.upToFirstOccurrenceOf (".", false, false).trim());
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                              "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                              "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return ! reserved.contains (stem);
}

PresetManager::SaveResult::Problem PresetManager::checkPresetName (const juce::String& name) const
{
    if (! isValidPresetName (name))
        return SaveResult::invalidName;
    // File names hold at most 255 bytes on Linux and macOS and 255 UTF-16
    // units on Windows: a preset folder may travel between them.
    const auto fileName = name + "." + fileExtension;
    if (fileName.getNumBytesAsUTF8() > 255 || fileName.toUTF16().length() > 255)
        return SaveResult::nameTooLong;
    // Names are the keys of every lookup: a user preset called like a factory
    // preset or the default one could never be told apart from it.
    if (isReservedPresetName (name))
        return SaveResult::reservedName;
    return SaveResult::none;
}

PresetManager::SaveResult PresetManager::savePreset (const juce::String& name, const juce::StringArray& tags)
{
    if (delegate == nullptr)
        return { SaveResult::invalidName };
    if (const auto problem = checkPresetName (name); problem != SaveResult::none)
        return { problem };
    const auto folder = getPresetFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return { SaveResult::noFolder };

    // One preset per name whatever its case, as on Windows: a listed preset
    // of the user's with this name keeps its own file, wherever it is.
    juce::String existingPath;
    {
        const juce::ScopedLock lock (listLock);
        if (const auto* existing = findUserPreset (presetNameKey (name)))
            existingPath = existing->filePath;
    }
    auto file = fileIn (folder, name);
    if (file.getParentDirectory() != folder || file.getFileName() != name + "." + fileExtension)
        return { SaveResult::invalidName };
    if (existingPath.isNotEmpty() && juce::File (existingPath).getParentDirectory() == folder)
        file = juce::File (existingPath);

    auto result = writePreset (file, tags);
    if (result && file.getParentDirectory() == folder)
        removeOlderCopies (file.getFileName());
    return result;
}

PresetManager::SaveResult PresetManager::savePreset (Preset* userPreset, const juce::StringArray& tags)
{
    juce::String path;
    {
        const juce::ScopedLock lock (listLock);
        if (userPreset == nullptr || userPreset->type != UserFile
            || std::none_of (presets.begin(), presets.end(), [userPreset] (const auto& p) { return p.get() == userPreset; }))
            return { SaveResult::invalidName };
        path = userPreset->filePath;
    }
    if (delegate == nullptr)
        return { SaveResult::invalidName };
    return writePreset (juce::File (path), tags);
}

PresetManager::SaveResult PresetManager::writePreset (const juce::File& file, const juce::StringArray& tags)
{
    const auto element = parser->write (delegate->getState(), *delegate->getParameterList(), tags);
    if (element == nullptr)
        return { SaveResult::writeFailed };
    // Entries this version does not know (written by a newer one) stay in the file.
    if (const auto bytes = readRegularFile (file))
    {
        juce::XmlDocument existing (checkedXmlText (decodeFileText (*bytes)));
        if (const auto root = existing.getDocumentElement())
            parser->keepUnknownEntries (*root, *element, *delegate->getParameterList());
    }
    if (! replaceFileContents (file, writePresetText (*element)))
        return { SaveResult::writeFailed };

    rescanUserPresets();
    const juce::ScopedLock lock (listLock);
    SaveResult result;
    for (const auto& p : presets)
        if (p->type == UserFile && p->filePath == file.getFullPathName())
            result.preset = p.get();
    // The file now holds new values: loading it must apply them again
    // rather than count as asking for the preset already loaded. It stays
    // the loaded preset until then, as undo will give it back.
    if (lastLoadedPreset != nullptr && lastLoadedPreset == result.preset)
        lastLoadedRewritten = true;
    return result;
}

bool PresetManager::deletePreset (Preset* preset)
{
    if (preset == nullptr || preset->type != UserFile)
        return false;
    const auto folder = getPresetFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    // Only the file that produced the preset: a file of the same name in the
    // older location was not listed and may hold another sound.
    const juce::File file (preset->filePath);
    const bool wasFavourite = preset->isFavourite;
    const auto line = favouriteLine (*preset);
    const bool wasLoaded = preset == getLastLoadedPreset();
    const auto name = preset->name;
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    rescanUserPresets();
    {
        const juce::ScopedLock lock (listLock);
        lastLoadedPreset = nullptr;
        lastLoadedRewritten = false;
        currentPreset = nullptr;
        // The sound of a deleted loaded preset still plays, but is no stored
        // preset any more: it is shown, and kept for the host, as a project's
        // preset that this computer lacks is ("*NAME"), and SAVE asks for a name.
        missingName = wasLoaded ? name : juce::String();
        missingIsUserPreset = wasLoaded;
        loadedValues = {};
    }
    presetStatusChanged = true;
    // The user removed the preset, and its star with it.
    if (wasFavourite && delegate != nullptr)
        delegate->changeFavourites ([&line] (const juce::String& stored) { return withFavouriteLine (stored, line, false); });
    return true;
}

juce::String PresetManager::favouriteLine (const Preset& preset)
{
    return (preset.category != nullptr ? preset.category->name : juce::String()) + "/" + preset.name;
}

bool PresetManager::setFavourite (Preset* preset, bool on)
{
    if (delegate == nullptr || preset == nullptr || preset->category == nullptr)
        return false;
    juce::String line;
    {
        const juce::ScopedLock lock (listLock);
        if (std::none_of (presets.begin(), presets.end(), [preset] (const auto& p) { return p.get() == preset; }))
            return false;
        line = favouriteLine (*preset);
    }
    // A line break in a file's name would split its line: such a name cannot
    // be stored without breaking the others.
    if (line.containsAnyOf ("\r\n"))
        return false;

    juce::String merged;
    const bool stored = delegate->changeFavourites (
        [&] (const juce::String& current)
        {
            merged = withFavouriteLine (current, line, on);
            return merged;
        });
    if (stored)
        applyFavourites (merged);
    return stored;
}

void PresetManager::applyFavourites (const juce::String& text)
{
    const auto keys = favouriteKeys (text);
    const juce::ScopedLock lock (listLock);
    for (const auto& p : presets)
        p->setFavourite (p->category != nullptr && keys.contains (favouriteLine (*p)));
}

juce::String PresetManager::lastLoadedPresetName() const
{
    const juce::ScopedLock lock (listLock);
    return lastLoadedPreset != nullptr ? lastLoadedPreset->name : juce::String();
}

bool PresetManager::lastLoadedIsUserPreset() const
{
    const juce::ScopedLock lock (listLock);
    return lastLoadedPreset != nullptr && lastLoadedPreset->type == UserFile;
}

Preset* PresetManager::getLastLoadedPreset() const
{
    const juce::ScopedLock lock (listLock);
    return lastLoadedPreset;
}

Preset* PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock lock (listLock);
    return currentPreset;
}

PresetCategory* PresetManager::findCategory (const juce::String& name) const
{
    for (const auto& c : categoryList)
        if (c->name == name)
            return c.get();
    return nullptr;
}
