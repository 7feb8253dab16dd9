#include "presets/PresetManager.h"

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
                const auto name = path.fromFirstOccurrenceOf ("/", false, false).dropLastCharacters (1).toUpperCase();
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
        const auto name = file.getFileNameWithoutExtension().toUpperCase();
        if (seenNames.contains (name))
            continue;
        seenNames.add (name);
        // From the text, never the file: JUCE would also fetch external DTDs beside it.
        juce::XmlDocument document (checkedXmlText (file.loadFileAsString()));
        presets.push_back (Preset::fromUserFile (file, userCategory, readCategories (document)));
    }
}

void PresetManager::rescanUserPresets()
{
    // User presets are rebuilt from the files; a current or last loaded user
    // preset is found again by name afterwards, so nothing points at a
    // destroyed entry.
    juce::String lastLoadedName, currentName;
    {
        const juce::ScopedLock lock (listLock);
        auto isUserFile = [] (const auto& p) { return p->type == UserFile; };
        if (lastLoadedPreset != nullptr && lastLoadedPreset->type == UserFile)
            lastLoadedName = lastLoadedPreset->name, lastLoadedPreset = nullptr;
        if (currentPreset != nullptr && currentPreset->type == UserFile)
            currentName = currentPreset->name, currentPreset = nullptr;
        presets.erase (std::remove_if (presets.begin(), presets.end(), isUserFile), presets.end());

        const auto presetFolder = getPresetFolder();
        if (presetFolder != juce::File() && presetFolder.isDirectory())
        {
            juce::StringArray seenNames;
            addUserPresetsFrom (presetFolder, seenNames);
            addUserPresetsFrom (getUserFolder(), seenNames); // the older location
        }

        auto findUserPreset = [this] (const juce::String& name) -> Preset*
        {
            for (const auto& p : presets)
                if (p->type == UserFile && p->name == name)
                    return p.get();
            return nullptr;
        };
        if (lastLoadedName.isNotEmpty())
            lastLoadedPreset = findUserPreset (lastLoadedName);
        if (currentName.isNotEmpty())
            currentPreset = findUserPreset (currentName);
    }
    sortPresets();
    if (delegate != nullptr)
        delegate->reloadFavourites();
}

void PresetManager::removeOlderCopy (const juce::String& fileName) const
{
    const auto older = getUserFolder().getChildFile (fileName);
    if (older.existsAsFile())
        older.deleteFile();
}

Preset* PresetManager::findPreset (const juce::String& upperCaseName) const
{
    for (const auto& p : presets)
        if (p->name == upperCaseName)
            return p.get();
    return nullptr;
}

bool PresetManager::hasUserPreset (const juce::String& name) const
{
    const juce::ScopedLock lock (listLock);
    const auto* preset = findPreset (name.toUpperCase());
    return preset != nullptr && preset->type == UserFile;
}

bool PresetManager::selectPresetByName (const juce::String& name, bool load)
{
    Preset* preset = nullptr;
    {
        const juce::ScopedLock lock (listLock);
        preset = findPreset (name.toUpperCase());
        if (preset == nullptr)
            return false;
        if (! load)
        {
            currentPreset = preset;
            lastLoadedPreset = preset;
            presetStatusChanged = true;
            return true;
        }
    }
    loadPreset (preset);
    return true;
}

bool PresetManager::loadPreset (Preset* preset)
{
    if (preset == nullptr || delegate == nullptr)
        return false;
    {
        const juce::ScopedLock lock (listLock);
        currentPreset = preset;
        // Asking again for the preset already applied keeps any changes.
        if (preset == lastLoadedPreset)
            return false;
    }

    PresetState result;
    if (preset->type == Default)
    {
        result.state = defaultState.createCopy();
    }
    else
    {
        const auto text = preset->type == Factory ? readArchiveEntry (preset->archiveIndex)
                                                  : juce::File (preset->filePath).loadFileAsString();
        juce::XmlDocument document (checkedXmlText (text));
        result = parser->read (defaultState, document, *delegate->getParameterList());
    }

    delegate->applyState (result.state);
    modified = false;
    presetStatusChanged = true;
    presetLoaded (preset, result.stringProperties);

    const juce::ScopedLock lock (listLock);
    lastLoadedPreset = preset;
    return true;
}

std::vector<Preset*> PresetManager::filteredPresets() const
{
    const auto category = selectedCategory.isNotEmpty() ? selectedCategory : juce::String ("ALL");
    const auto search = searchText.toLowerCase();

    const juce::ScopedLock lock (listLock);
    std::vector<Preset*> result;
    for (const auto& p : presets)
    {
        if (! p->categories.contains (category))
            continue;
        if (! selectedTags.isEmpty()
            && std::none_of (selectedTags.begin(), selectedTags.end(), [&p] (const auto& tag) { return p->tags.contains (tag); }))
            continue;
        if (search.isNotEmpty() && ! p->name.toLowerCase().contains (search))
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
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase();
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                              "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                              "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return ! reserved.contains (stem);
}

bool PresetManager::savePreset (const juce::String& name, const juce::StringArray& tags)
{
    if (delegate == nullptr || ! isValidPresetName (name))
        return false;
    const auto folder = getPresetFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    auto file = folder.getChildFile (name + "." + fileExtension);
    if (file.getParentDirectory() != folder)
        return false;
    // One preset per name whatever its case, as on Windows: a name that
    // differs from a stored one only in case overwrites that file.
    for (const auto& existing : folder.findChildFiles (juce::File::findFiles, false))
        if (existing.getFileName().equalsIgnoreCase (file.getFileName()))
        {
            file = existing;
            break;
        }

    const auto element = parser->write (delegate->getState(), *delegate->getParameterList(), tags);
    if (element == nullptr)
        return false;

    // Written beside the target and moved over it in one step, so that a
    // failure never leaves a truncated preset behind.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (! temporary.getFile().replaceWithText (writePresetText (*element)) || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    removeOlderCopy (file.getFileName());

    rescanUserPresets();
    // The file now holds new values: loading it by name must apply them
    // again rather than count as asking for the preset already loaded.
    const juce::ScopedLock lock (listLock);
    if (lastLoadedPreset != nullptr && lastLoadedPreset->type == UserFile && lastLoadedPreset->name == name.toUpperCase())
        lastLoadedPreset = nullptr;
    return true;
}

bool PresetManager::deletePreset (Preset* preset)
{
    if (preset == nullptr || preset->type != UserFile)
        return false;
    const auto folder = getPresetFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    // The file that produced the preset, wherever case-sensitive names put it.
    const juce::File file (preset->filePath);
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;
    removeOlderCopy (file.getFileName());

    rescanUserPresets();
    {
        const juce::ScopedLock lock (listLock);
        lastLoadedPreset = nullptr;
        currentPreset = nullptr;
    }
    presetStatusChanged = true;
    saveFavourites();
    return true;
}

void PresetManager::saveFavourites()
{
    if (delegate == nullptr)
        return;
    juce::String text;
    {
        const juce::ScopedLock lock (listLock);
        for (const auto& p : presets)
            if (p->isFavourite && p->category != nullptr)
                text << p->category->name << "/" << p->name << "\n";
    }
    delegate->storeFavourites (text);
}

void PresetManager::applyFavourites (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "\"");

    std::vector<std::pair<juce::String, juce::String>> pairs;
    for (const auto& line : lines)
    {
        juce::StringArray parts;
        parts.addTokens (line, "/", "\"");
        if (parts.size() == 2)
            pairs.emplace_back (parts[0], parts[1]);
    }

    const juce::ScopedLock lock (listLock);
    for (const auto& p : presets)
    {
        p->setFavourite (false);
        for (const auto& [category, name] : pairs)
            if (name == p->name && p->category != nullptr && category == p->category->name)
                p->setFavourite (true);
    }
}

juce::String PresetManager::lastLoadedPresetName() const
{
    const juce::ScopedLock lock (listLock);
    return lastLoadedPreset != nullptr ? lastLoadedPreset->name : juce::String();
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
