#pragma once

#include <juce_graphics/juce_graphics.h>

// What the preset list and the category list hold. Names of presets and packs
// are upper case: they are the keys every lookup and sort works on.
struct PresetObject
{
    enum Kind
    {
        presetKind = 0,
        categoryKind = 1
    };

    juce::String name;
    int kind = presetKind;
    int type = 0;
};

enum CategoryType
{
    All = 0,
    User = 1,
    Favourites = 2,
    MakerPack = 3,
    Pack = 4
};

struct PackInfo;

// One category of the browser, or one preset pack.
struct PresetCategory : PresetObject
{
    PresetCategory (juce::String categoryName, int categoryType);

    // Takes a pack description's name, text and address; a maker's pack
    // moves ahead of other packs.
    void apply (const PackInfo& info);

    juce::String displayName;
    juce::String description;
    juce::URL webPage;
    juce::Image image;
    int presetCount = 0;
};

enum PresetSource
{
    UserFile = 1,
    Default = 2,
    Factory = 3
};

class Preset : public PresetObject
{
public:
    static std::unique_ptr<Preset> fromUserFile (const juce::File& file, PresetCategory* userCategory,
                                                 const juce::StringArray& tags);
    static std::unique_ptr<Preset> makeDefault (PresetCategory* category);
    static std::unique_ptr<Preset> fromArchive (int index, const juce::String& entryPath, const juce::String& extension,
                                                PresetCategory* pack, const juce::StringArray& tags);
    virtual ~Preset() = default;

    void setFavourite (bool on);

    PresetCategory* category = nullptr;
    bool isFavourite = false;
    // Membership strings the category filter matches; always starts with "ALL".
    juce::StringArray categories;
    // The "Categories" entry of the preset's file, for the tag filter.
    juce::StringArray tags;
    juce::String filePath;
    int archiveIndex = -1;

private:
    Preset() = default;
};

// Name of a factory preset from its archive path ("Presets/Factory/Mono
// Vibrato.chprs" -> "MONO VIBRATO").
juce::String presetNameFromArchivePath (const juce::String& path, const juce::String& extension);

// Default preset first, then by name as byte strings.
bool presetOrder (const Preset* a, const Preset* b);
// By type, then by name as byte strings: ALL, USER, FAVOURITES, maker packs, other packs.
bool categoryOrder (const PresetCategory* a, const PresetCategory* b);

// The USER category's picture: a white smiling face on a transparent square.
juce::Image drawUserCategoryImage (int size = 480);
