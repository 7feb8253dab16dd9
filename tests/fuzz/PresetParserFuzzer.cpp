// Feeds arbitrary bytes to every reader of preset and pack files, then writes
// back whatever state came out.
#include "chorus/ChorusParameterList.h"
#include "presets/FileStorage.h"
#include "presets/PresetParser.h"
#include "support/DefaultState.h"

#include <cmath>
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

    // The path a preset file's bytes take: decoded as file text (UTF-8,
    // UTF-16 with either byte order, anything else), then the same check as
    // every file the plug-in reads.
    const auto text = decodeFileText (juce::MemoryBlock (data, size));
    juce::XmlDocument document (checkedXmlText (text));
    const auto preset = parser.read (defaults, document, list);
    const auto categories = readCategories (document);
    const auto info = parser.readPackInfo (document);

    // Every value that comes out is one the parameter can hold.
    auto checkValues = [] (const juce::ValueTree& state)
    {
        if (state.getNumChildren() != defaults.getNumChildren())
            __builtin_trap();
        for (const auto child : state)
        {
            const auto* parameter = list.findById (child["id"].toString().toStdString());
            const auto value = static_cast<double> (child["value"]);
            if (parameter == nullptr || ! std::isfinite (value) || value < parameter->minimum || value > parameter->maximum)
                __builtin_trap();
        }
    };
    checkValues (preset.state);

    const auto written = parser.write (preset.state, list, categories);
    const auto fileText = writePresetText (*written);

    // What was written must pass the check and read back.
    juce::XmlDocument again (checkedXmlText (fileText));
    const auto reread = parser.read (defaults, again, list);
    checkValues (reread.state);
    if (readCategories (again).size() != categories.size())
        __builtin_trap();

    (void) info.webPage.toString (true);
    return 0;
}
