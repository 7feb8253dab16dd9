/*
 * Tests PresetParser's reading and writing of plist-style preset text, along with checkedXmlText,
 * readCategories, readPackInfo and writePresetText. The fixture's read helper passes text through
 * checkedXmlText into an XmlDocument and then into parser.read. It returns a PresetState whose
 * state tree is compared with the defaults that defaultStateOf builds from the parameter list.
 * Writing tests walk the dict element returned by write, where key and value elements alternate,
 * and round-trip it through writePresetText. A small TextValuedParameterList isolates choice names
 * and text-valued parameters from the chorus list.
 */
#include "chorus/ChorusParameterList.h"
#include "presets/PresetParser.h"
#include "support/DefaultState.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

namespace
{
// Finds the child whose "id" property equals id and returns its "value" as a double; when no such
// child exists the expectation fails with the id in the message, so a misspelt id is reported
// rather than silently compared.
double valueOf (const juce::ValueTree& state, const juce::String& id)
{
    const auto child = state.getChildWithProperty ("id", id);
    EXPECT_TRUE (child.isValid()) << id;
    return static_cast<double> (child["value"]);
}

// Writes with no undo manager, so the change is immediate; the id is not checked here, so callers
// pass ids that defaultStateOf is known to create.
void setValue (juce::ValueTree& state, const juce::String& id, double value)
{
    state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
}

// Wraps entries in the XML declaration, a plist root and a single dict, so each test spells out
// only its key and value pairs.
juce::String plist (const juce::String& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries
           + "\n</dict>\n</plist>\n";
}

// Builds one key element followed by one value element, e.g. entry ("DryWet", "real", "80") gives
// <key>DryWet</key><real>80</real>; text is inserted unescaped, so callers pass only XML-safe
// text.
juce::String entry (const juce::String& key, const juce::String& tag, const juce::String& text)
{
    return "<key>" + key + "</key><" + tag + ">" + text + "</" + tag + ">";
}

// A list with the two kinds of parameter that presets store as text.
class TextValuedParameterList : public ParameterList
{
public:
    // Three parameters at indices 0 to 2: Shape with default 1, Steps with range 1 to 8 and
    // default 4, and Level with default 0.5; the string tests below rely on these defaults and
    // ranges.
    TextValuedParameterList() : ParameterList (3)
    {
        ParameterTemplate shape;
        shape.maximum = 2.0f;
        shape.displayType = Integer;
        // With choice names, a preset may give Shape by name: "Square" reads as index 2, and a
        // name that is not matched exactly keeps the default 1.
        shape.choiceNames = { "Sine", "Triangle", "Square" };
        addParameter (0, "Shape", shape, 1.0f);

        ParameterTemplate steps;
        steps.minimum = 1.0f;
        steps.maximum = 8.0f;
        steps.displayType = Integer;
        // The flag makes write store Steps as text and makes read match stored text against
        // textFunction's output, so "6 steps" reads as 6 while "6" matches nothing.
        steps.flags = ParameterFlags::presetValueAsText;
        steps.textFunction = [] (int rounded, float, int) { return std::to_string (rounded) + " steps"; };
        addParameter (1, "Steps", steps, 4.0f);

        // A default template with no flag, so Level is always written as a real and a string value
        // for it is ignored.
        addParameter (2, "Level", ParameterTemplate {}, 0.5f);
    }

    std::vector<std::array<int, 4>> linkedParameterGroups() const override { return {}; }
};

class PresetParserTest : public testing::Test
{
protected:
    // Files reach the parser through the same check as in the plug-in.
    PresetState read (const juce::String& text)
    {
        // checkedXmlText returns empty text for anything it refuses, so a refused file reaches the
        // parser as an empty document and yields the default state.
        juce::XmlDocument document (checkedXmlText (text));
        return parser.read (defaults, document, list);
    }

    juce::StringArray categoriesOf (const juce::String& text)
    {
        juce::XmlDocument document (checkedXmlText (text));
        return readCategories (document);
    }

    PresetParser parser;
    ChorusParameterList list;
    // Built once per test; several tests compare results against it afterwards to show that read
    // never alters it.
    juce::ValueTree defaults = defaultStateOf (list);
};

// "Rainbow" as the factory archive stores it: declaration, DOCTYPE, tabs and
// keys in alphabetical order.
const juce::String rainbow = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Categories</key>
	<array>
		<string></string>
	</array>
	<key>DelayLineCount</key>
	<real>4</real>
	<key>DelayLinesOffset</key>
	<real>0.30166670680046082</real>
	<key>DelayTime</key>
	<real>7.6699948310852051</real>
	<key>DryWet</key>
	<real>50</real>
	<key>EqualDepths</key>
	<real>1</real>
	<key>Feedback</key>
	<real>0.23846675455570221</real>
	<key>InputFilterFrequency</key>
	<real>341.92575073242188</real>
	<key>InputFilterResonance</key>
	<real>-6.4770641326904297</real>
	<key>InputFilterType</key>
	<real>0.0</real>
	<key>InputGain</key>
	<real>0.0</real>
	<key>ModulationDepthLeft</key>
	<real>59.000022888183594</real>
	<key>ModulationDepthRight</key>
	<real>59.000022888183594</real>
	<key>ModulationRate</key>
	<real>2.2910504341125488</real>
	<key>StereoWidth</key>
	<real>0.27999997138977051</real>
</dict>
</plist>
)";
} // namespace

// Every parameter that has no key in the file must come out at its parameter default, and the
// result must have exactly as many children as the defaults.
TEST_F (PresetParserTest, MissingKeysTakeDefaultsAndTheDefaultStateStaysUntouched)
{
    const auto dryWetOnly = read (plist (entry ("DryWet", "real", "80")));
    EXPECT_DOUBLE_EQ (valueOf (dryWetOnly.state, "DryWet"), 80.0);
    for (const auto* p : list.getParameters())
    {
        if (p->id == "DryWet")
            continue;
        EXPECT_DOUBLE_EQ (valueOf (dryWetOnly.state, p->id), p->defaultValue) << p->id;
    }

    // The result is a deep copy: neither reading nor changing it reaches the defaults.
    auto changed = dryWetOnly.state;
    // Assigning a ValueTree shares its data, so this write also changes dryWetOnly.state; the
    // check that follows is only that it never reaches defaults, which holds only if read built a
    // separate tree.
    setValue (changed, "Feedback", 0.5);
    EXPECT_DOUBLE_EQ (valueOf (defaults, "DryWet"), 50.0);
    EXPECT_DOUBLE_EQ (valueOf (defaults, "Feedback"), 0.0);

    const auto feedbackOnly = read (plist (entry ("Feedback", "real", "0.25")));
    EXPECT_DOUBLE_EQ (valueOf (feedbackOnly.state, "DryWet"), 50.0);
    // An equal child count shows that read neither adds children for missing keys nor drops the
    // ones it keeps.
    EXPECT_EQ (feedbackOnly.state.getNumChildren(), defaults.getNumChildren());
}

// The factory file's DOCTYPE, tabs and alphabetical key order must not change the values that are
// read.
TEST_F (PresetParserTest, KeyOrderAndDoctypeDoNotMatter)
{
    const auto stored = read (rainbow);
    EXPECT_DOUBLE_EQ (valueOf (stored.state, "InputFilterFrequency"), 341.92575073242188);
    EXPECT_DOUBLE_EQ (valueOf (stored.state, "InputFilterResonance"), -6.4770641326904297);
    EXPECT_DOUBLE_EQ (valueOf (stored.state, "DelayTime"), 7.6699948310852051);

    // Same entries, reversed, without declaration or DOCTYPE.
    juce::StringArray lines;
    // Starting at DelayLineCount skips the multi-line Categories array, so every remaining entry
    // is exactly two lines, a key line and then its value line.
    lines.addLines (rainbow.fromFirstOccurrenceOf ("<key>DelayLineCount", true, false)
                        .upToLastOccurrenceOf ("</dict>", false, false)
                        .trim());
    juce::String reversed;
    // Walks the pairs from the end: the 14 entries make 28 lines, so i runs 26, 24, ..., 0, and
    // each emitted pair keeps its key before its value.
    for (int i = lines.size() - 2; i >= 0; i -= 2)
        reversed << lines[i] << lines[i + 1] << "\n";
    const auto shuffled = read ("<plist version=\"1.0\"><dict>" + reversed + "</dict></plist>");

    // Compares every parameter, including those absent from both files, which must agree through
    // their defaults.
    for (const auto* p : list.getParameters())
        EXPECT_DOUBLE_EQ (valueOf (shuffled.state, p->id), valueOf (stored.state, p->id)) << p->id;
}

TEST_F (PresetParserTest, NumericValues)
{
    struct Case
    {
        const char* what;
        juce::String entries;
        const char* id;
        double expected;
    };
    // Text that is not a number reads as 0, while empty or self-closed values keep the default. A
    // later value after the same key overrides the earlier one. Key and tag names match
    // case-sensitively, and string, date or unknown tags are ignored for numeric parameters.
    const Case cases[] = {
        { "real", entry ("DelayTime", "real", "7.5"), "DelayTime", 7.5 },
        { "integer", entry ("DelayLineCount", "integer", "2"), "DelayLineCount", 2.0 },
        { "a fractional line count is kept for the kernel to round", entry ("DelayLineCount", "real", "3.2"),
          "DelayLineCount", 3.2 },
        { "non-numeric text reads as 0", entry ("DryWet", "real", "loud"), "DryWet", 0.0 },
        { "empty real", entry ("DryWet", "real", ""), "DryWet", 50.0 },
        { "self-closed real", "<key>DryWet</key><real/>", "DryWet", 50.0 },
        { "the last value after a key wins", entry ("DryWet", "real", "10") + "<real>20</real>", "DryWet", 20.0 },
        { "value before any key", "<real>10</real>" + entry ("Feedback", "real", "0.5"), "DryWet", 50.0 },
        { "unknown key", entry ("Dry", "real", "10"), "DryWet", 50.0 },
        { "key in another case", entry ("drywet", "real", "10"), "DryWet", 50.0 },
        { "string for a numeric parameter", entry ("DryWet", "string", "10"), "DryWet", 50.0 },
        { "other element kinds", entry ("DryWet", "date", "10") + entry ("DryWet", "REAL", "10"), "DryWet", 50.0 },
    };

    for (const auto& c : cases)
    {
        const auto result = read (plist (c.entries));
        EXPECT_DOUBLE_EQ (valueOf (result.state, c.id), c.expected) << c.what;
        // The fixture's parser has no string keys configured, so no entry may ever land in
        // stringProperties.
        EXPECT_TRUE (result.stringProperties.empty()) << c.what;
    }

    // The first child element of the root is the dictionary, whatever its tag.
    const auto firstChild = read ("<plist>\n<list>" + entry ("DryWet", "real", "10") + "</list>\n<dict>"
                                  + entry ("DryWet", "real", "20") + entry ("Feedback", "real", "0.5") + "</dict></plist>");
    // The first child of the root is read even though it is a list, so its DryWet 10 wins and the
    // later dict, including its Feedback 0.5, is never read.
    EXPECT_DOUBLE_EQ (valueOf (firstChild.state, "DryWet"), 10.0);
    EXPECT_DOUBLE_EQ (valueOf (firstChild.state, "Feedback"), 0.0);
}

TEST_F (PresetParserTest, MalformedFilesGiveTheDefaultState)
{
    // The cases cover empty text, non-XML bytes, unclosed or mismatched tags, a root with no
    // dictionary, a self-referencing entity and a processing instruction inside a value; each must
    // yield the defaults.
    const char* texts[] = {
        "",
        "not XML at all",
        "\x01\x02\x1a\x7f",
        "<plist version=\"1.0\"><dict><key>DryWet</key><real>80</real>", // never closed
        "<plist><dict><key>DryWet</key><real>80</real></plist>",         // mismatched tags
        "<plist/>",
        "<plist>DryWet 80</plist>",
        "<key>DryWet</key>",
        "<!DOCTYPE plist [<!ENTITY a \"x&a;\">]><plist><dict><key>DryWet</key><real>&a;</real></dict></plist>",
        "<plist><dict><key>DryWet</key><?pi?>80</dict></plist>",
    };

    for (const auto* text : texts)
    {
        const auto result = read (text);
        // isEquivalentTo compares the whole tree, so any stray value or extra child fails the
        // case.
        EXPECT_TRUE (result.state.isEquivalentTo (defaults)) << text;
        EXPECT_TRUE (categoriesOf (text).isEmpty()) << text;

        // Pack info is read from the same checked text and must come back with every field empty
        // or false.
        juce::XmlDocument document (checkedXmlText (text));
        const auto info = parser.readPackInfo (document);
        EXPECT_TRUE (info.displayName.isEmpty() && info.description.isEmpty() && ! info.isMakerPack) << text;
    }
}

// A standalone test with its own list and parser, so adding string keys here cannot affect the
// fixture tests.
TEST (PresetParserStrings, ChoiceAndTextValuedParameters)
{
    const TextValuedParameterList list;
    const auto defaults = defaultStateOf (list);
    PresetParser parser;
    // Registering "Author" sends string values under that key to stringProperties instead of to
    // any parameter.
    parser.stringKeys.add ("Author");

    struct Case
    {
        const char* what;
        juce::String entries;
        double shape, steps;
    };
    // Choice names match exactly, and both an unknown name and an empty string keep the default. A
    // real is taken as the choice index. For Steps, "9 steps" and "6" match no generated text,
    // read as 0, and are clamped up to the minimum of 1.
    const Case cases[] = {
        { "choice name", entry ("Shape", "string", "Square"), 2.0, 4.0 },
        { "first choice", entry ("Shape", "string", "Sine"), 0.0, 4.0 },
        { "unknown choice name", entry ("Shape", "string", "Saw"), 1.0, 4.0 },
        { "choice names match exactly", entry ("Shape", "string", "square"), 1.0, 4.0 },
        { "empty string", entry ("Shape", "string", "") + entry ("Steps", "string", ""), 1.0, 4.0 },
        { "choice index as a real", entry ("Shape", "real", "2"), 2.0, 4.0 },
        { "text value", entry ("Steps", "string", "6 steps"), 1.0, 6.0 },
        { "lowest text value", entry ("Steps", "string", "1 steps"), 1.0, 1.0 },
        { "highest text value", entry ("Steps", "string", "8 steps"), 1.0, 8.0 },
        // No match reads as 0, then clamped to the range like every value.
        { "text beyond the range", entry ("Steps", "string", "9 steps"), 1.0, 1.0 },
        { "unknown text", entry ("Steps", "string", "6"), 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        juce::XmlDocument document (plist (c.entries));
        const auto result = parser.read (defaults, document, list);
        EXPECT_DOUBLE_EQ (valueOf (result.state, "Shape"), c.shape) << c.what;
        EXPECT_DOUBLE_EQ (valueOf (result.state, "Steps"), c.steps) << c.what;
        // Level has no entry in any case, so it must stay at 0.5 throughout.
        EXPECT_DOUBLE_EQ (valueOf (result.state, "Level"), 0.5) << c.what;
    }

    // String keys go to the properties, the last one winning, and never to a parameter.
    juce::XmlDocument document (plist (entry ("Author", "string", "Ann") + entry ("Author", "string", "Bo")
                                       + entry ("Level", "string", "0.75") + entry ("Author", "real", "3")));
    // The second Author string overrides the first, Author given as a real is ignored, and Level
    // given as a string is ignored, so the state equals the defaults.
    const auto result = parser.read (defaults, document, list);
    ASSERT_EQ (result.stringProperties.size(), 1u);
    EXPECT_EQ (result.stringProperties.at ("Author"), "Bo");
    EXPECT_TRUE (result.state.isEquivalentTo (defaults));

    // Written as text and read back to the same values.
    auto state = defaults.createCopy();
    setValue (state, "Shape", 2.0);
    setValue (state, "Steps", 7.0);
    setValue (state, "Level", 0.25);
    // With no categories the dict starts with the first parameter's key, so odd indices hold
    // values in parameter order: 1 is Shape, 3 is Steps and 5 is Level.
    const auto written = parser.write (state, list, {});
    const auto* dict = written->getFirstChildElement();
    EXPECT_EQ (dict->getChildElement (1)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<string>Square</string>");
    EXPECT_EQ (dict->getChildElement (3)->getAllSubText(), "7 steps");
    EXPECT_EQ (dict->getChildElement (5)->getTagName(), "real");

    // writePresetText then a fresh document checks that the text form, not only the element tree,
    // reads back to the same values.
    juce::XmlDocument again (writePresetText (*written));
    const auto reread = parser.read (defaults, again, list);
    for (auto id : { "Shape", "Steps", "Level" })
        EXPECT_DOUBLE_EQ (valueOf (reread.state, id), valueOf (state, id)) << id;
}

TEST_F (PresetParserTest, ReadsCategories)
{
    struct Case
    {
        const char* what;
        juce::String entries;
        juce::StringArray expected;
    };
    // Empty strings are skipped, and only the first array directly after a Categories key counts;
    // an array under another key, or a second array, is not read.
    const Case cases[] = {
        { "strings in order, empty ones skipped",
          entry ("DryWet", "real", "10")
              + "<key>Categories</key><array><string>Bass</string><string/><string>Pad</string></array>",
          { "Bass", "Pad" } },
        { "only an empty string", "<key>Categories</key><array><string></string></array>", {} },
        { "absent key", entry ("DryWet", "real", "10"), {} },
        { "array under another key", "<key>Tags</key><array><string>Bass</string></array>", {} },
        { "only the first array", "<key>Categories</key><array><string>A</string></array><array><string>B</string></array>",
          { "A" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (categoriesOf (plist (c.entries)), c.expected) << c.what;
}

TEST_F (PresetParserTest, WritesCategoriesInLowerCaseAndNoneWhenEmpty)
{
    // Categories are lower-cased on write ("LoFi Pad" becomes "lofi pad") and written as the first
    // key of the dict.
    const auto withCategories = parser.write (defaults, list, { "Bass", "LoFi Pad" });
    const auto* dict = withCategories->getFirstChildElement();
    EXPECT_EQ (dict->getChildElement (0)->getAllSubText(), "Categories");
    EXPECT_EQ (categoriesOf (writePresetText (*withCategories)), juce::StringArray ({ "bass", "lofi pad" }));

    const auto without = parser.write (defaults, list, {});
    // With no categories the Categories key is omitted entirely, and the first key is InputGain,
    // the first chorus parameter.
    EXPECT_EQ (without->getFirstChildElement()->getChildElement (0)->getAllSubText(), "InputGain");
    EXPECT_FALSE (writePresetText (*without).contains ("Categories"));
}

TEST_F (PresetParserTest, ExtraEntriesFollowTheCategories)
{
    // The override appends only a key with no value, which is enough to show where addExtraEntries
    // is called.
    struct ExtraParser : PresetParser
    {
        void addExtraEntries (juce::XmlElement& dict) const override
        {
            dict.createNewChildElement ("key")->addTextElement ("Version");
        }
    };
    // The expected order is the Categories key at 0, its array at 1, the extra entry at 2 and the
    // first parameter at 3, so extra entries sit between the categories and the parameters.
    const auto written = ExtraParser().write (defaults, list, { "Bass" });
    const auto* dict = written->getFirstChildElement();
    EXPECT_EQ (dict->getChildElement (1)->getTagName(), "array");
    EXPECT_EQ (dict->getChildElement (2)->getAllSubText(), "Version");
    EXPECT_EQ (dict->getChildElement (3)->getAllSubText(), "InputGain");
}

TEST_F (PresetParserTest, RealsAreWrittenWithSixSignificantDigitsWithinTheRange)
{
    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };
    // Six significant digits turns 341.92575073242188 into "341.926" and 1e-5 into "1e-05".
    // Out-of-range values are clamped (1234567 to 20000, -3 to 1), and NaN or infinity is replaced
    // by the parameter default, 15 for DelayTime and 50 for DryWet as these cases expect.
    const Case cases[] = {
        { "InputFilterFrequency", 341.92575073242188, "341.926" }, { "DelayTime", 7.6699948310852051, "7.66999" },
        { "InputFilterResonance", -6.4770641326904297, "-6.47706" }, { "DryWet", 50.0, "50" },
        { "InputGain", 0.0, "0" }, { "DelayLinesOffset", 1.0e-5, "1e-05" },
        { "InputFilterFrequency", 20000.0, "20000" },
        // Out of the range, or not finite: clamped, or the default.
        { "InputFilterFrequency", 1234567.0, "20000" }, { "DelayTime", -3.0, "1" },
        { "DelayTime", std::numeric_limits<double>::quiet_NaN(), "15" },
        { "DryWet", std::numeric_limits<double>::infinity(), "50" },
    };

    for (const auto& c : cases)
    {
        auto state = defaults.createCopy();
        setValue (state, c.id, c.value);
        const auto written = parser.write (state, list, {});
        const auto* dict = written->getFirstChildElement();
        juce::String found;
        // Scans each element and its next sibling for the key; if the key appeared twice, the last
        // match would win.
        for (int i = 0; i + 1 < dict->getNumChildElements(); ++i)
            if (dict->getChildElement (i)->getAllSubText() == c.id)
                found = dict->getChildElement (i + 1)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        EXPECT_EQ (found, juce::String ("<real>") + c.text + "</real>") << c.id << " " << c.value;
    }
}

TEST_F (PresetParserTest, WrittenFileShape)
{
    const auto written = parser.write (defaults, list, {});
    EXPECT_EQ (written->getTagName(), "plist");
    EXPECT_EQ (written->getStringAttribute ("version"), "1.0");
    EXPECT_EQ (written->getNumChildElements(), 1);
    EXPECT_EQ (written->getFirstChildElement()->getTagName(), "dict");

    const auto text = writePresetText (*written);
    // The declaration comes first, followed by CR-LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE (text.contains ("DOCTYPE"));
    EXPECT_TRUE (text.contains ("<real>50</real>\r\n"));
    // Removing every CR-LF pair and then finding no lone CR or LF proves that every line break is
    // a CR-LF.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR-LF";
}

TEST_F (PresetParserTest, EveryChorusParameterSurvivesWriteAndRead)
{
    auto state = defaults.createCopy();
    // Sixteen values in the list's parameter order; the assertion below fails the test if the list
    // gains or loses a parameter.
    const double values[] = { -12.5,     1234.567,  6.25, 1.0,  22.2222, 3.0, 0.123456, 0.987654, 0.97,
                              0.0314159, 0.0,       12.75, 88.8, 33.3333, 1.0, 9.0 };
    ASSERT_EQ (std::size (values), list.getParameters().size());
    for (size_t i = 0; i < std::size (values); ++i)
        setValue (state, list.getParameters()[i]->id, values[i]);

    const auto written = parser.write (state, list, { "Wide" });
    juce::StringArray keys;
    for (const auto* e : written->getFirstChildElement()->getChildWithTagNameIterator ("key"))
        keys.add (e->getAllSubText());
    // Categories comes first and the parameters follow in list order, including ModulationSync and
    // ModulationNote, which the factory Rainbow file does not hold.
    EXPECT_EQ (keys.joinIntoString (","),
               "Categories,InputGain,InputFilterFrequency,InputFilterResonance,InputFilterType,DelayTime,"
               "DelayLineCount,DelayLinesOffset,StereoWidth,Feedback,ModulationRate,EqualDepths,"
               "ModulationDepthLeft,ModulationDepthRight,DryWet,ModulationSync,ModulationNote");
    // A note length by its name, as musicians write it.
    juce::String noteText;
    // Finds the ModulationNote key and records the tag and text of the element after it, showing
    // that this parameter is written as a string.
    for (const auto* e = written->getFirstChildElement()->getFirstChildElement(); e != nullptr; e = e->getNextElement())
        if (e->getAllSubText() == "ModulationNote" && e->getNextElement() != nullptr)
            noteText = e->getNextElement()->getTagName() + ":" + e->getNextElement()->getAllSubText();
    EXPECT_EQ (noteText, "string:1/8 D");

    const auto reread = read (writePresetText (*written));
    for (size_t i = 0; i < std::size (values); ++i)
    {
        const auto& id = list.getParameters()[i]->id;
        // A relative tolerance of 5e-6 matches six significant digits: 1234.567 is written as
        // 1234.57, an error of 0.003, under 1234.567 * 5e-6 = 0.0062. The zero value gets no
        // tolerance and must read back exactly.
        EXPECT_NEAR (valueOf (reread.state, id), values[i], std::abs (values[i]) * 5.0e-6) << id;
    }
}

TEST (PresetParserPackInfo, ReadsPackDescriptions)
{
    const auto name = entry ("PackName", "string", "Factory");
    const auto desktop = entry ("PackDescription_desktop", "string", "Desktop text");
    const auto plain = entry ("PackDescription", "string", "Plain text");
    const auto web = entry ("WebURL", "string", "https://velmor.audio/packs/factory");
    const auto maker = juce::String ("<key>VelmorPack</key><true/>");

    struct Case
    {
        const char* what;
        juce::String entries;
        const char* description;
        bool isMakerPack;
    };
    // The desktop description is preferred in either order, and the maker key marks a maker pack
    // with a true element or with no value at all.
    const Case cases[] = {
        { "desktop text before the plain one", name + desktop + plain + web + maker, "Desktop text", true },
        { "desktop text after the plain one", maker + plain + name + web + desktop, "Desktop text", true },
        { "plain text only", name + plain + web, "Plain text", false },
        { "maker key without a value", name + web + "<key>VelmorPack</key>", "", true },
    };

    const PresetParser parser;
    for (const auto& c : cases)
    {
        // An unrelated string entry is appended to every case to show that unknown keys are
        // ignored.
        juce::XmlDocument document (plist (c.entries + entry ("Other", "string", "ignored")));
        const auto info = parser.readPackInfo (document);
        EXPECT_EQ (info.displayName, "Factory") << c.what;
        EXPECT_EQ (info.description, c.description) << c.what;
        EXPECT_EQ (info.isMakerPack, c.isMakerPack) << c.what;
        EXPECT_EQ (info.webPage.toString (false), "https://velmor.audio/packs/factory") << c.what;
        // webPage is parsed as a URL, so its domain can be taken from it.
        EXPECT_EQ (info.webPage.getDomain(), "velmor.audio") << c.what;
    }
}

TEST (CheckedXmlText, PassesWellFormedFilesUnchanged)
{
    PresetParser parser;
    const ChorusParameterList list;
    juce::String nested;
    // Builds 99 nested elements, within the nesting limit that the refusal test puts just above
    // 100.
    for (int i = 0; i < 99; ++i)
        nested << "<a x='" << i << "'>";
    for (int i = 0; i < 99; ++i)
        nested << "</a>";

    // The texts cover a factory file, written output with an escaped ampersand, a processor state,
    // comments and CDATA holding markup, multi-byte UTF-8, text after the root, and deep nesting.
    const juce::String texts[] = {
        rainbow,
        writePresetText (*parser.write (defaultStateOf (list), list, { "Bass & Pads" })),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters PresetName=\"R&amp;B\" "
        "HasPresetBeenModified=\"0\"><PARAM id=\"DryWet\" value=\"50.0\"/></Parameters>",
        "<!-- made by hand --><?app hint?>\n<plist version='1.0'><dict><key>A&amp;B</key>"
        "<string><![CDATA[<?not an instruction?> & <b>]]></string><string>&#x42;&#66;&lt;</string>"
        "<true/><!-- <?x?> --></dict></plist>",
        juce::String::fromUTF8 ("<plist><dict><key>Name</key><string>Ch\xc5\x93ur \xc2\xb0 \xf0\x9f\x8e\xb8</string></dict></plist>"),
        "<plist/> anything after the root is never parsed <?x?>",
        nested,
    };

    for (const auto& text : texts)
    {
        // Accepted text must come back unchanged and must then parse to a non-null element.
        EXPECT_EQ (checkedXmlText (text), text);
        EXPECT_NE (juce::parseXML (checkedXmlText (text)), nullptr) << text;
    }
}

// Each of these crashes or hangs juce::XmlDocument, or could hide something
// that does from the check.
TEST (CheckedXmlText, RefusesTextJuceCannotParseSafely)
{
    // 101 nested opening tags, one past the depth that the check accepts.
    juce::String deep;
    for (int i = 0; i < 101; ++i)
        deep << "<a>";

    // Each case feeds a form that the check refuses outright: entity declarations in any case,
    // text after a processing instruction, invalid or overlong UTF-8, tag names holding quotes or
    // non-ASCII, unterminated references or comments, and declarations inside elements.
    const std::pair<const char*, juce::String> cases[] = {
        { "self-referencing entity", "<!DOCTYPE p [<!ENTITY a \"x&a;\">]><p>&a;</p>" },
        { "entity declaration in any case", "<!DOCTYPE p [<!entity b 'y'>]><p/>" },
        { "processing instruction followed by text", "<a><?x?>b</a>" },
        { "byte that starts no UTF-8 sequence", juce::String::fromUTF8 ("<a>\xff</a>", 8) },
        { "UTF-8 sequence cut short", juce::String::fromUTF8 ("<a b='\xe2\x82'/>", 11) },
        { "overlong '<' (JUCE decodes it)", juce::String::fromUTF8 ("<a>\xc0\xbc?x?>y</a>", 14) },
        { "stray continuation byte (JUCE decodes it as '<')", juce::String::fromUTF8 ("<a>\xbc?x?>y</a>", 13) },
        { "five-byte form", juce::String::fromUTF8 ("<a>\xf8\x88\x80\x80\xbc?x?>y</a>", 17) },
        { "nesting deeper than 100", deep },
        { "quote in a tag name", "<r><a\"<?x?>y\"></a></r>" },
        { "non-ASCII character in a tag name", juce::String::fromUTF8 ("<r><a\xe2\x82\xac b=\"<?x?>y\"></r>") },
        { "reference without a semicolon before markup", "<r><a b=\"&x\">t;\"><?x?>y</a></r>" },
        { "declaration inside an element", "<r><!x><?x?>y</r>" },
        { "unterminated comment", "<r><!-- <?x?>y</r>" },
    };

    // Refusal is shown by an empty result, which the parser then treats as a malformed file.
    for (const auto& [what, text] : cases)
        EXPECT_TRUE (checkedXmlText (text).isEmpty()) << what;
}
