// Feeds arbitrary bytes to the settings file's reader: it must never crash,
// hang or read past the data, and whatever it accepts must write back and read
// again as the same values.
#include "plugin/SettingsFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto values = decodeSettings (juce::MemoryBlock (data, size));
    if (! values.has_value())
        return 0;

    const auto again = decodeSettings (encodeSettings (*values));
    if (! again.has_value() || again->size() != values->size())
        __builtin_trap();
    for (int i = 0; i < values->size(); ++i)
        if (! again->containsKey (values->getAllKeys()[i])
            || (*again)[values->getAllKeys()[i]] != values->getAllValues()[i])
            __builtin_trap();
    return 0;
}
