#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// What the command line asked for.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    juce::File preset;
    juce::File response;
    juce::StringPairArray settings;          // key -> text, in the order given
    juce::StringArray settingKeys;
    juce::String format;                     // "wav", "aiff", "flac" or empty for the input's
    int bits = 0;                            // 0: the input's bit depth
    int blockSize = 512;
    bool doublePrecision = false;
    bool bypass = false;
    bool compensateLatency = true;
    bool quiet = false;
    bool listParams = false;
    bool help = false;
};

// Parses argv; on failure returns nothing and puts one line into `error`.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();
