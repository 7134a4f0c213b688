#pragma once

#include "ParameterSettings.h"

#include <juce_core/juce_core.h>
#include <cstdint>
#include <optional>
#include <vector>

// What the command line asked for.
struct RenderOptions
{
    juce::StringArray inputs;                // files, folders, or "-" for standard input
    juce::String output;                     // as typed: a file, a folder, "-" for standard output, or empty
    juce::String preset;                     // a preset name from the user's library, or a path
    juce::File response;
    std::vector<ParameterSettings::Request> settings;   // in the order given
    juce::String format;                     // "wav", "aiff", "flac" or empty: from the output's name
    juce::String bits;                       // "8", "16", "24", "32", "float" or empty: the input's
    juce::String suffix;                     // added to output names; default depends on where they go
    bool suffixGiven = false;
    int jobs = 1;
    int blockSize = 512;
    std::optional<std::uint64_t> seed;
    bool doublePrecision = false;
    bool bypass = false;
    bool compensateLatency = true;
    bool quiet = false;
    bool json = false;
    bool listParams = false;
    bool help = false;
    bool version = false;
};

// Parses argv (GNU style: "--output=F", "--" ends the options). On failure returns nothing and
// puts one line into `error`.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();
