#include "presets/PresetParser.h"

#include "parameters/ParameterList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Standard UTF-8 only. JUCE's decoder skips a lead byte's continuation bytes
// without looking at them, and turns overlong forms and stray continuation
// bytes into plain ASCII, markup characters included.
bool isStrictUtf8 (const char* text)
{
    for (const auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
        else
            return false;

        for (int i = 0; i < extra; ++i, ++p, low = 0x80, high = 0xbf)
            if (*p < low || *p > high) // also stops at the terminating zero
                return false;
    }
    return true;
}

// Follows juce::XmlDocument's walk through the markup and accepts only text
// that it walks without trouble. Wherever the parser is lenient (it carries on
// after many errors, treating the rest as text of the enclosing element), this
// check is strict instead, so that both always agree on where elements start
// and end. Text that the parser rejects anyway may pass.
class XmlMarkupCheck
{
public:
    // Deeper than any property list or state tree, shallow enough for the
    // parser's recursion on a small host thread stack.
    static constexpr int deepestNesting = 100;

    explicit XmlMarkupCheck (const char* text) : p (text) {}

    bool isSafe()
    {
        // Before the root: declarations, comments and processing instructions.
        for (;;)
        {
            skipWhitespace();
            if (*p == 0)
                return true;
            if (*p != '<')
                return false;
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (p[1] == '?')
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (p[1] == '!')
            {
                if (! skipDeclaration())
                    return false;
            }
            else
            {
                break;
            }
        }

        // Elements. The parser stops once the root is closed.
        for (int depth = 0;;)
        {
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (p[1] == '/')
            {
                if (! skipPast (1, ">"))
                    return false;
                if (--depth <= 0)
                    return true;
            }
            else
            {
                // Also refuses processing instructions here: followed by text,
                // they send the parser into an endless loop.
                bool opens = false;
                if (! skipStartTag (opens))
                    return false;
                if (opens && ++depth > deepestNesting)
                    return false;
                if (depth == 0)
                    return true;
            }

            if (! skipText())
                return false;
            if (*p == 0)
                return true;
        }
    }

private:
    static bool isWhitespace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // A subset of the parser's name characters: a name never ends later here.
    static bool isNameCharacter (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    bool startsWith (const char* prefix) const { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

    void skipWhitespace()
    {
        while (isWhitespace (*p))
            ++p;
    }

    // Searches from where the parser does: just after the opening marker.
    bool skipPast (size_t markerLength, const char* end)
    {
        const auto* found = std::strstr (p + markerLength, end);
        if (found == nullptr)
            return false;
        p = found + std::strlen (end);
        return true;
    }

    // Brackets nest inside a declaration, as the parser counts them.
    bool skipDeclaration()
    {
        for (int open = 0; *p != 0; ++p)
        {
            open += *p == '<' ? 1 : (*p == '>' ? -1 : 0);
            if (open == 0)
            {
                ++p;
                return true;
            }
        }
        return false;
    }

    // Only "&name;" with no markup before the semicolon: the parser reads up
    // to the next semicolon wherever that is.
    bool skipReference()
    {
        for (++p; *p != ';'; ++p)
            if (! (isNameCharacter (*p) || *p == '#'))
                return false;
        ++p;
        return true;
    }

    bool skipName()
    {
        if (! isNameCharacter (*p))
            return false;
        while (isNameCharacter (*p))
            ++p;
        return true;
    }

    bool skipStartTag (bool& opens)
    {
        ++p;
        if (! skipName())
            return false;

        for (;;)
        {
            skipWhitespace();
            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                opens = true;
                return true;
            }
            if (! skipName())
                return false;
            skipWhitespace();
            if (*p++ != '=')
                return false;
            skipWhitespace();
            const char quote = *p++;
            if (quote != '"' && quote != '\'')
                return false;
            while (*p != quote)
            {
                if (*p == 0)
                    return false;
                if (*p != '&')
                    ++p;
                else if (! skipReference())
                    return false;
            }
            ++p;
        }
    }

    bool skipText()
    {
        while (*p != '<' && *p != 0)
        {
            if (*p == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        return true;
    }

    const char* p;
};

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
    {
        result.readable = false;
        return result;
    }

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
            const auto* parameter = parameters.findById (key.toStdString());
            if (text.isEmpty() || ! child.isValid() || parameter == nullptr)
                continue;
            if (const auto value = storedPlainValue (text, *parameter))
                child.setProperty (valueProperty, *value, nullptr);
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
            if (value.isEmpty() || ! child.isValid())
                continue;
            if (const auto plain = storedPlainValue (value, *parameter))
                child.setProperty (valueProperty, *plain, nullptr);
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

    for (const auto* parameter : parameters.getParameters())
    {
        const auto id = fromUtf8 (parameter->id);
        const auto stored = storedPlainValue (state.getChildWithProperty (idProperty, id)[valueProperty], *parameter);
        const auto value = stored.value_or (static_cast<double> (parameter->defaultValue));

        if (! parameter->choiceNames.empty())
        {
            const auto& names = parameter->choiceNames;
            addEntry (dict, id, "string", fromUtf8 (names[static_cast<size_t> (toIndex (value, names.size()))]));
        }
        else if (parameter->hasFlag (ParameterFlags::presetValueAsText))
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

void PresetParser::keepUnknownEntries (const juce::XmlElement& existing, juce::XmlElement& written,
                                       const ParameterList& parameters) const
{
    const auto* from = findDictionary (&existing);
    auto* to = written.getChildByName ("dict");
    if (from == nullptr || to == nullptr)
        return;

    // What this version writes, or leaves out on purpose (no categories).
    juce::StringArray known (stringKeys);
    known.add (categoriesKey);
    for (const auto* parameter : parameters.getParameters())
        known.add (fromUtf8 (parameter->id));
    for (const auto* element : to->getChildWithTagNameIterator ("key"))
        known.add (element->getAllSubText());

    const juce::XmlElement* unknownKey = nullptr;
    for (const auto* element : from->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->getTagName() == "key")
        {
            const auto key = element->getAllSubText();
            unknownKey = known.contains (key) ? nullptr : element;
            continue;
        }
        // A number that is not finite is no value to keep, whoever wrote it.
        const bool number = element->getTagName() == "real" || element->getTagName() == "integer";
        if (unknownKey != nullptr && number && ! std::isfinite (element->getAllSubText().trim().getDoubleValue()))
            unknownKey = nullptr;
        if (unknownKey != nullptr)
        {
            known.add (unknownKey->getAllSubText());
            to->addChildElement (new juce::XmlElement (*unknownKey));
            to->addChildElement (new juce::XmlElement (*element));
            unknownKey = nullptr;
        }
    }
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

std::optional<double> storedPlainValue (const juce::var& stored, const Parameter& parameter)
{
    // A missing property is void, which reads as a number; it is missing here.
    if (stored.isVoid())
        return std::nullopt;
    const auto value = static_cast<double> (stored);
    if (! std::isfinite (value))
        return std::nullopt;
    const auto low = static_cast<double> (std::min (parameter.minimum, parameter.maximum));
    const auto high = static_cast<double> (std::max (parameter.minimum, parameter.maximum));
    return std::clamp (value, low, high);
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

juce::String checkedXmlText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    if (! isStrictUtf8 (bytes) || text.containsIgnoreCase ("<!ENTITY") || ! XmlMarkupCheck (bytes).isSafe())
        return {};
    return text;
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
