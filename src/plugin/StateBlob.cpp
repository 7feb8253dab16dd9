#include "plugin/StateBlob.h"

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
    // JUCE's XML parser steps over a broken UTF-8 sequence without looking,
    // and can run past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString (bytes + headerBytes, available))
        return nullptr;
    const auto text = juce::String::fromUTF8 (bytes + headerBytes, available);
    return juce::parseXML (text);
}
