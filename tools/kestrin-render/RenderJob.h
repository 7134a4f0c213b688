#pragma once

#include "RenderOptions.h"

#include <functional>

// One input file rendered into one output, start to finish, with its own processor.
struct RenderJob
{
    juce::File input;
    juce::String inputName;      // as shown to the user ("standard input" for -)

    // Where the output goes: an explicit file, or a folder plus a stem (the extension follows the
    // output format), or standard output.
    juce::File explicitOutput;
    juce::File outputFolder;
    juce::String outputStem;
    bool toStandardOutput = false;
};

struct RenderResult
{
    bool ok = false;
    juce::String error;
    juce::StringArray warnings;
    juce::File output;
    juce::String outputFormat;   // "wav, 24-bit integer"
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    double renderSeconds = 0.0;
    juce::int64 clippedSamples = 0;
};

// The settings every job starts from, checked once before any job runs.
struct RenderPlan
{
    RenderOptions options;
    std::vector<ParameterSettings::Resolved> resolved;
    juce::String presetName;
};

// Applies the seed, the preset, every --set and --bypass to a processor, in that order.
bool configureProcessor (PluginProcessor& processor, const RenderOptions& options,
                         std::vector<ParameterSettings::Resolved>& resolved, juce::String& presetName, juce::String& error);

RenderResult runRenderJob (const RenderJob& job, const RenderPlan& plan, const std::function<void (double)>& progress);
