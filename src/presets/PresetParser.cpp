#include "presets/PresetParser.h"

#include "parameters/ParameterList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::String categoriesKey ("Categories");

// Generous enough that no text function ever shortens a preset text; reading
// and writing must use the same length so that the texts match.
constexpr int presetTextLength = 1024;

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// The dictionary is the first child element of the root, whatever its tag.
// Text between the root and it is not an element and does not count.
const juce::XmlElement* findDictionary (const juce::XmlElement* root)
{
    if (root == nullptr)
        return nullptr;
    for (const auto* child : root->getChildIterator())
        if (! child->isTextElement())
            return child;
    return nullptr;
}

// Clamping first keeps the float conversion defined for any stored value.
float toSingle (double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isfinite (value))
        value = std::clamp (value, -largest, largest);
    return static_cast<float> (value);
}

int toIndex (double value, size_t count)
{
    if (! (value >= 0.0)) // also catches NaN
        return 0;
    return static_cast<int> (std::min (value, static_cast<double> (count - 1)));
}

// "%g" with 6 significant digits, whatever locale the host has set.
juce::String formatReal (float value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << static_cast<double> (value);
    return text.str();
}

int toIntegerBound (float value)
{
    constexpr float limit = 1.0e9f;
    return static_cast<int> (std::isfinite (value) ? std::clamp (value, -limit, limit) : 0.0f);
}

// Number text of a string value, or empty when the string leaves the
// parameter alone.
juce::String valueOfString (const Parameter& parameter, const juce::String& text)
{
    if (! parameter.choiceNames.empty())
    {
        for (size_t i = 0; i < parameter.choiceNames.size(); ++i)
            if (fromUtf8 (parameter.choiceNames[i]) == text)
                return juce::String (static_cast<int> (i));
        return {};
    }

    if (parameter.hasFlag (ParameterFlags::presetValueAsText))
    {
        const auto last = toIntegerBound (parameter.maximum);
        for (auto t = toIntegerBound (parameter.minimum); t <= last; ++t)
            if (fromUtf8 (parameter.getText (static_cast<float> (t), presetTextLength)) == text)
                return juce::String (t);
        return "0";
    }

    return {};
}

void addEntry (juce::XmlElement& dict, const juce::String& key, const juce::String& tag, const juce::String& text)
{
    dict.createNewChildElement ("key")->addTextElement (key);
    dict.createNewChildElement (tag)->addTextElement (text);
}
} // namespace

PresetState PresetParser::read (const juce::ValueTree& defaultState, juce::XmlDocument& file,
                                const ParameterList& parameters) const
{
    PresetState result;
    result.state = defaultState.createCopy();

    const auto root = file.getDocumentElement();
    const auto* dict = findDictionary (root.get());
    if (dict == nullptr)
        return result;

    juce::String key;
    for (const auto* element : dict->getChildIterator())
    {
        const auto& tag = element->getTagName();
        if (tag == "key")
        {
            key = element->getAllSubText();
        }
        else if (tag == "real" || tag == "integer")
        {
            const auto text = element->getAllSubText();
            auto child = result.state.getChildWithProperty (idProperty, key);
            // Kept as text: the parameter converts it when the state is applied.
            if (text.isNotEmpty() && child.isValid())
                child.setProperty (valueProperty, text, nullptr);
        }
        else if (tag == "string")
        {
            const auto text = element->getAllSubText();
            if (text.isEmpty())
                continue;
            if (stringKeys.contains (key))
            {
                result.stringProperties[key] = text;
                continue;
            }
            const auto* parameter = parameters.findById (key.toStdString());
            if (parameter == nullptr)
                continue;
            const auto value = valueOfString (*parameter, text);
            auto child = result.state.getChildWithProperty (idProperty, key);
            if (value.isNotEmpty() && child.isValid())
                child.setProperty (valueProperty, value, nullptr);
        }
    }
    return result;
}

std::unique_ptr<juce::XmlElement> PresetParser::write (const juce::ValueTree& state, const ParameterList& parameters,
                                                       const juce::StringArray& categories) const
{
    auto plist = std::make_unique<juce::XmlElement> ("plist");
    plist->setAttribute ("version", "1.0");
    auto& dict = *plist->createNewChildElement ("dict");

    if (! categories.isEmpty())
    {
        dict.createNewChildElement ("key")->addTextElement (categoriesKey);
        auto* array = dict.createNewChildElement ("array");
        for (const auto& category : categories)
            array->createNewChildElement ("string")->addTextElement (category.toLowerCase());
    }

    addExtraEntries (dict);

    for (const auto child : state)
    {
        const auto id = child[idProperty].toString();
        const auto value = static_cast<double> (child[valueProperty]);
        const auto* parameter = parameters.findById (id.toStdString());

        if (parameter != nullptr && ! parameter->choiceNames.empty())
        {
            const auto& names = parameter->choiceNames;
            addEntry (dict, id, "string", fromUtf8 (names[static_cast<size_t> (toIndex (value, names.size()))]));
        }
        else if (parameter != nullptr && parameter->hasFlag (ParameterFlags::presetValueAsText))
        {
            addEntry (dict, id, "string", fromUtf8 (parameter->getText (toSingle (value), presetTextLength)));
        }
        else
        {
            addEntry (dict, id, "real", formatReal (toSingle (value)));
        }
    }
    return plist;
}

void PresetParser::addExtraEntries (juce::XmlElement&) const
{
}

PackInfo PresetParser::readPackInfo (juce::XmlDocument& file) const
{
    PackInfo info;
    const auto root = file.getDocumentElement();
    const auto* dict = findDictionary (root.get());
    if (dict == nullptr)
        return info;

    bool hasDesktopDescription = false;
    juce::String key;
    for (const auto* element : dict->getChildIterator())
    {
        if (element->getTagName() == "key")
        {
            key = element->getAllSubText();
            if (key == "VelmorPack")
                info.isMakerPack = true;
        }
        else if (element->getTagName() == "string")
        {
            const auto text = element->getAllSubText();
            if (key == "PackName")
            {
                info.displayName = text;
            }
            else if (key == "PackDescription_desktop")
            {
                info.description = text;
                hasDesktopDescription = true;
            }
            else if (key == "PackDescription" && ! hasDesktopDescription)
            {
                info.description = text;
            }
            else if (key == "WebURL")
            {
                info.webPage = juce::URL (text);
            }
        }
    }
    return info;
}

void PresetParser::beforeSaveState (juce::ValueTree&)
{
}

void PresetParser::afterLoadState (const juce::XmlElement&)
{
}

juce::StringArray readCategories (juce::XmlDocument& file)
{
    juce::StringArray categories;
    const auto root = file.getDocumentElement();
    const auto* dict = findDictionary (root.get());
    if (dict == nullptr)
        return categories;

    juce::String key;
    for (const auto* element : dict->getChildIterator())
    {
        if (element->getTagName() == "key")
        {
            key = element->getAllSubText();
        }
        else if (key == categoriesKey && element->getTagName() == "array")
        {
            for (const auto* item : element->getChildIterator())
            {
                const auto text = item->getAllSubText();
                if (text.isNotEmpty())
                    categories.add (text);
            }
            break;
        }
    }
    return categories;
}

juce::String writePresetText (const juce::XmlElement& plist)
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.addDefaultHeader = true;
    format.customEncoding = "UTF-8";
    format.newLineChars = "\r\n";
    format.lineWrapLength = 60;
    return plist.toString (format);
}
