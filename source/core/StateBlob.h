#pragma once

#include <juce_core/juce_core.h>

// The saved-state byte format shared by the host chunk, the compare slots and preset files:
// "VC2!", a 32-bit little-endian text length, single-line UTF-8 XML and a zero byte.
namespace StateBlob
{
    constexpr juce::uint32 magic = 0x21324356;

    juce::MemoryBlock encode (const juce::XmlElement& xml);
    void encodeInto (const juce::XmlElement& xml, juce::MemoryBlock& destination);

    // Returns nullptr for anything that is not a well-formed blob: too short, another magic
    // number, a zero length, text that is not valid UTF-8, or XML outside the state subset.
    std::unique_ptr<juce::XmlElement> decode (const void* data, size_t numBytes);
    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block);
}
