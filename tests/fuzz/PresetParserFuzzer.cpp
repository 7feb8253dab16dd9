// Feeds arbitrary bytes to every reader of preset and pack files, then writes
// back whatever state came out.
#include "chorus/ChorusParameterList.h"
#include "presets/PresetParser.h"
#include "support/DefaultState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const ChorusParameterList list;
    static const juce::ValueTree defaults = defaultStateOf (list);
    static PresetParser parser = []
    {
        PresetParser p;
        p.stringKeys.add ("Author"); // exercises the string-key path the chorus leaves empty
        return p;
    }();

    // Byte for byte what loading a file into a juce::String gives, then
    // through the same check as every file the plug-in reads.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
    juce::XmlDocument document (checkedXmlText (text));
    const auto preset = parser.read (defaults, document, list);
    const auto categories = readCategories (document);
    const auto info = parser.readPackInfo (document);

    const auto written = parser.write (preset.state, list, categories);
    const auto fileText = writePresetText (*written);

    // What was written must pass the check and read back.
    juce::XmlDocument again (checkedXmlText (fileText));
    const auto reread = parser.read (defaults, again, list);
    if (reread.state.getNumChildren() != defaults.getNumChildren() || readCategories (again).size() != categories.size())
        __builtin_trap();

    (void) info.webPage.toString (true);
    return 0;
}
