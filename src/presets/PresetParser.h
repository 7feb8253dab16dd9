#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <optional>

class Parameter;
class ParameterList;

// What a pack description ("packInfo.plist") says about its pack.
struct PackInfo
{
    juce::String displayName;
    bool isMakerPack = false;
    juce::String description;
    juce::URL webPage;
};

// A preset as read: the full parameter state tree plus the texts of the
// parser's string keys.
struct PresetState
{
    juce::ValueTree state;
    std::map<juce::String, juce::String> stringProperties;
    // False when the document held no dictionary at all (empty, cut short,
    // not XML, another kind of file): the state is then only the defaults.
    bool readable = true;
};

// Converts between XML property lists (a root holding one dictionary of
// alternating key and value elements) and the parameter state tree: a
// "Parameters" root with one "PARAM" child ("id", plain "value") per host
// parameter. Malformed input never fails: what cannot be used is skipped.
//
// The documents are taken by non-const reference only because
// juce::XmlDocument parses lazily in a non-const getDocumentElement(). Make
// them from checkedXmlText().
class PresetParser
{
public:
    PresetParser() = default;
    virtual ~PresetParser() = default;

    // Starts from a copy of defaultState, so that keys missing from the file
    // give default values rather than the current ones.
    virtual PresetState read (const juce::ValueTree& defaultState, juce::XmlDocument& file,
                              const ParameterList& parameters) const;

    // A "plist" element ready for writePresetText(): the categories, then
    // every parameter in creation order (a value missing from the state, or
    // not finite, is written as the parameter's default).
    virtual std::unique_ptr<juce::XmlElement> write (const juce::ValueTree& state, const ParameterList& parameters,
                                                     const juce::StringArray& categories) const;

    // Copies into `written` (from write()) every entry of the document
    // `existing` whose key this parser does not know, with its value, in
    // their order: keys that a newer version wrote survive a save by this one.
    void keepUnknownEntries (const juce::XmlElement& existing, juce::XmlElement& written,
                             const ParameterList& parameters) const;

    // Lets a product add its own entries after the categories.
    virtual void addExtraEntries (juce::XmlElement& dict) const;

    virtual PackInfo readPackInfo (juce::XmlDocument& file) const;

    // Hooks around the host's state blob.
    virtual void beforeSaveState (juce::ValueTree& state);
    virtual void afterLoadState (const juce::XmlElement& state);

    // Keys whose string values are handed back in PresetState::stringProperties.
    juce::StringArray stringKeys;
};

// The plain value a stored parameter value (a number, or a number as text,
// where non-numeric text reads as 0) stands for, clamped to the parameter's
// range; nothing when it is not finite (nan, inf, 1e999): such a value counts
// as missing.
std::optional<double> storedPlainValue (const juce::var& stored, const Parameter& parameter);

// The "Categories" entry of a preset file; empty strings are left out.
juce::StringArray readCategories (juce::XmlDocument& file);

// The text of an XML file (preset, pack description, host state) as it may
// be handed to juce::XmlDocument, or empty text, which reads as unparsable,
// when JUCE's parser cannot take it safely: bytes that are not UTF-8 (its
// decoder steps past the end of the text), entity declarations (expanded with
// no depth limit), processing instructions inside elements (an endless loop
// when text follows them) or nesting far deeper than any property list's
// (parsed recursively). Build documents from this rather than from a File,
// which would also let JUCE load external DTDs beside the file.
juce::String checkedXmlText (const juce::String& text);

// File text of a written preset: XML declaration, no DOCTYPE, CR-LF line
// ends, lines wrapped at 60 characters.
juce::String writePresetText (const juce::XmlElement& plist);
