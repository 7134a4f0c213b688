#pragma once

#include <juce_core/juce_core.h>

// Reads the small XML subset that saved state uses: an optional declaration, elements with
// attributes, white space and comments between them, and no text content. It cannot hang, never
// reads outside the given text and runs in time linear in the text; anything outside the subset
// yields nullptr.
namespace StrictXmlReader
{
    constexpr int maxDepth = 64;
    constexpr size_t maxTextBytes = 16 * 1024 * 1024;
    constexpr int maxElements = 20000;
    // Real state has two attributes per element. The framework's element keeps its attributes in
    // a list that every addition walks, so this bounds the work per element.
    constexpr int maxAttributes = 64;
    // Real state uses five names (K318, PARAM, EXTRA, id, value). Every distinct name enters the
    // framework's process-wide string pool, whose insertions cost time linear in its size.
    constexpr int maxDistinctNames = 256;

    // `text` must be valid UTF-8 of `numBytes` bytes (no terminator needed).
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
}
