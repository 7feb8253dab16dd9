#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the XML document of a host state blob: the magic "VC2!", a
// little-endian text length and the text. A blob of 8 bytes or fewer, another
// magic, a length of zero or below, or text that is not well-formed XML gives
// null; a length beyond the data uses only the bytes present.
std::unique_ptr<juce::XmlElement> decodeStateBlob (const void* data, int sizeInBytes);
