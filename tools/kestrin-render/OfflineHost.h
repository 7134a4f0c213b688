#pragma once

#include "PluginProcessor.h"
#include "RenderOptions.h"

// Drives a PluginProcessor the way a host does: layout, preparation, blocks, latency.
namespace OfflineHost
{
    // Applies --preset, every --set and --bypass, in that order. One line into `error` on failure.
    bool applySettings (PluginProcessor& processor, const RenderOptions& options, juce::String& error);

    juce::String describeParameters (PluginProcessor& processor);

    struct RenderSettings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool doublePrecision = false;
        bool compensateLatency = true;
        std::function<void (double)> progress;   // fraction done, called between blocks
    };

    // Processes `input` (one or two channels) and returns the output. With latency compensation
    // the reported latency is dropped from the start and the tail flushed, so the output lines up
    // with the input sample for sample and has its length.
    juce::AudioBuffer<float> render (PluginProcessor& processor, const juce::AudioBuffer<float>& input,
                                     const RenderSettings& settings);

    // Sets the processor's buses to mono or stereo and prepares it.
    void prepare (PluginProcessor& processor, int numChannels, double sampleRate, int blockSize, bool doublePrecision);
}
