#pragma once

#include <juce_core/juce_core.h>

// Reads the small XML subset that saved state uses: an optional declaration, elements with
// attributes, white space and comments between them, and no text content. It cannot hang and
// never reads outside the given text; anything outside the subset yields nullptr.
namespace StrictXmlReader
{
    constexpr int maxDepth = 64;
    constexpr size_t maxTextBytes = 16 * 1024 * 1024;
    // Children are appended to a list, so their number bounds the work; real state has a few dozen.
    constexpr int maxElements = 20000;
    constexpr int maxAttributes = 256;

    // `text` must be valid UTF-8 of `numBytes` bytes (no terminator needed).
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
}
