/*
 * Builds the entries the preset browser lists and sorts. The factory functions make a preset from
 * a user file, from an archive entry, or the default one, each with the membership strings the
 * category filter matches: "ALL" first, then "USER" or the pack's name, and "FAVOURITES" while
 * starred. presetOrder and categoryOrder compare names as UTF-8 byte strings, so sorting never
 * depends on the locale. drawUserCategoryImage paints the USER category's picture.
 */
#include "presets/PresetEntries.h"

#include "presets/PresetNames.h"
#include "presets/PresetParser.h"

#include <cstring>

PresetCategory::PresetCategory (juce::String categoryName, int categoryType)
{
    name = std::move (categoryName);
    // Marks the entry as a category; PresetObject leaves kind at presetKind otherwise.
    kind = categoryKind;
    type = categoryType;
}

void PresetCategory::apply (const PackInfo& info)
{
    displayName = info.displayName;
    description = info.description;
    webPage = info.webPage;
    // MakerPack (3) is below Pack (4), so categoryOrder puts a maker's pack ahead of the others.
    if (info.isMakerPack)
        type = MakerPack;
}

std::unique_ptr<Preset> Preset::fromUserFile (const juce::File& file, PresetCategory* userCategory,
                                              const juce::StringArray& tags)
{
    std::unique_ptr<Preset> preset (new Preset());
    preset->name = presetNameKey (file.getFileNameWithoutExtension());
    preset->type = UserFile;
    preset->category = userCategory;
    preset->categories = { "ALL", "USER" };
    preset->tags = tags;
    preset->filePath = file.getFullPathName();
    return preset;
}

std::unique_ptr<Preset> Preset::makeDefault (PresetCategory* category)
{
    std::unique_ptr<Preset> preset (new Preset());
    preset->name = "DEFAULT";
    preset->type = Default;
    preset->category = category;
    preset->categories = { "ALL" };
    return preset;
}

std::unique_ptr<Preset> Preset::fromArchive (int index, const juce::String& entryPath, const juce::String& extension,
                                             PresetCategory* pack, const juce::StringArray& tags)
{
    std::unique_ptr<Preset> preset (new Preset());
    preset->name = presetNameFromArchivePath (entryPath, extension);
    preset->type = Factory;
    preset->category = pack;
    preset->categories = { "ALL" };
    if (pack != nullptr)
        preset->categories.add (pack->name);
    preset->tags = tags;
    preset->archiveIndex = index;
    return preset;
}

void Preset::setFavourite (bool on)
{
    isFavourite = on;
    // StringArray::add does not check for duplicates, so turning a star on twice lists
    // "FAVOURITES" twice; removeString then drops every copy.
    if (on)
        categories.add ("FAVOURITES");
    else
        categories.removeString ("FAVOURITES");
}

juce::String presetNameFromArchivePath (const juce::String& path, const juce::String& extension)
{
    auto name = path;
    // The extension is matched ignoring case: "Presets/Factory/Mono Vibrato.CHPRS" with "chprs"
    // drops six characters, and the text after the last slash, "Mono Vibrato", becomes the key; a
    // path without a slash is kept whole.
    if (extension.isNotEmpty() && name.endsWithIgnoreCase ("." + extension))
        name = name.dropLastCharacters (extension.length() + 1);
    return presetNameKey (name.fromLastOccurrenceOf ("/", false, false));
}

namespace
{
bool byteLess (const juce::String& a, const juce::String& b)
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
}
} // namespace

bool presetOrder (const Preset* a, const Preset* b)
{
    const bool aDefault = a->type == Default, bDefault = b->type == Default;
    // When exactly one of the two is the default preset, it comes first; two defaults fall through
    // to the name comparison.
    if (aDefault != bDefault)
        return aDefault;
    return byteLess (a->name, b->name);
}

bool categoryOrder (const PresetCategory* a, const PresetCategory* b)
{
    if (a->type != b->type)
        return a->type < b->type;
    return byteLess (a->name, b->name);
}

juce::Image drawUserCategoryImage (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = static_cast<float> (size);
    const float stroke = s * 0.06f;
    g.setColour (juce::Colours::white);
    // The ring is inset by 8% on each side with a stroke of 6%: at the default 480 pixels, 38.4
    // pixels in and 28.8 pixels wide.
    g.drawEllipse (s * 0.08f, s * 0.08f, s * 0.84f, s * 0.84f, stroke);
    g.fillEllipse (s * 0.31f, s * 0.30f, s * 0.11f, s * 0.15f);
    g.fillEllipse (s * 0.58f, s * 0.30f, s * 0.11f, s * 0.15f);
    juce::Path smile;
    // Angles run clockwise from twelve o'clock, so 0.62π to 1.38π spans the lower side of the
    // circle around π, a smile.
    smile.addCentredArc (s * 0.5f, s * 0.52f, s * 0.24f, s * 0.22f, 0.0f, juce::MathConstants<float>::pi * 0.62f,
                         juce::MathConstants<float>::pi * 1.38f, true);
    g.strokePath (smile, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}
