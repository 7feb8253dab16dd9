#include "plugin/StateBlob.h"

#include "presets/PresetParser.h"

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr int headerBytes = 8;
} // namespace

std::unique_ptr<juce::XmlElement> decodeStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return nullptr;

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return nullptr;

    const int available = juce::jmin (static_cast<int> (length), sizeInBytes - headerBytes);
    const auto text = juce::String::fromUTF8 (bytes + headerBytes, available);
    // Host projects are files like any other: JUCE's parser must not see
    // text that can crash or hang it.
    return juce::parseXML (checkedXmlText (text));
}
