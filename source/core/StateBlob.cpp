/*
 * Writes an XML element as an 8-byte header (the magic number, then the text length, both
 * little-endian), the single-line UTF-8 text and a zero byte, and reads that layout back. decode
 * checks the header, trusts only as many text bytes as are really present and stops at the first
 * zero byte. It then rejects empty, oversized or invalid UTF-8 text before StrictXmlReader::parse
 * sees it. encode and the MemoryBlock overload of decode only wrap the other two functions.
 */
#include "StateBlob.h"
#include "StrictXmlReader.h"

namespace StateBlob
{
    void encodeInto (const juce::XmlElement& xml, juce::MemoryBlock& destination)
    {
        const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
        const auto textBytes = text.getNumBytesAsUTF8();

        // Header, text and terminator: 100 bytes of text make a 109-byte block, which is where the
        // processor's "9 + maxTextBytes" size check comes from.
        destination.setSize (8 + textBytes + 1, false);
        auto* bytes = static_cast<char*> (destination.getData());
        // Both words are stored little-endian on any host, the byte order that littleEndianInt
        // reads back in decode.
        const juce::uint32 header[2] { juce::ByteOrder::swapIfBigEndian (magic),
                                       juce::ByteOrder::swapIfBigEndian ((juce::uint32) textBytes) };
        std::memcpy (bytes, header, 8);
        text.copyToUTF8 (bytes + 8, textBytes + 1);   // writes the trailing zero too
    }

    juce::MemoryBlock encode (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        encodeInto (xml, block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> decode (const void* data, size_t numBytes)
    {
        // Eight bytes or fewer hold at most the header, so there is no text to read.
        if (data == nullptr || numBytes <= 8)
            return nullptr;

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != magic)
            return nullptr;

        const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (storedLength == 0)
            return nullptr;

        // A stored length larger than the bytes present is cut down: a stored 500 in a 108-byte
        // block reads only 100 bytes.
        auto textLength = juce::jmin (storedLength, numBytes - 8);
        const auto* text = bytes + 8;

        // The writer's terminator may fall inside the counted text of a hand-made blob.
        if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, textLength)))
            textLength = (size_t) (zero - text);

        // Checking the size first keeps the int cast below in range and spares the UTF-8 scan of
        // an oversized text.
        if (textLength == 0 || textLength > StrictXmlReader::maxTextBytes
             || ! juce::CharPointer_UTF8::isValidString (text, (int) textLength))
            return nullptr;

        return StrictXmlReader::parse (text, textLength);
    }

    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block)
    {
        return decode (block.getData(), block.getSize());
    }
}
