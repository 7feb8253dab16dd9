// Feeds arbitrary bytes to the host state blob decoder, then turns what it
// accepts into a state tree as the processor does.
#include "plugin/StateBlob.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the host's block is caught.
    const std::vector<uint8_t> blob (data, data + size);
    const auto document = decodeStateBlob (blob.data(), static_cast<int> (blob.size()));
    if (document == nullptr)
        return 0;

    const auto state = juce::ValueTree::fromXml (*document);
    if (state.isValid())
        (void) state.toXmlString();
    return 0;
}
