#pragma once

#include "PluginProcessor.h"

#include <functional>

class AudioInput;

// Drives a PluginProcessor the way a host does: layout, preparation, blocks, latency.
namespace OfflineHost
{
    struct RenderSettings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool doublePrecision = false;
        bool compensateLatency = true;
        std::function<void (double)> progress;   // fraction done, called between blocks
    };

    // Sets the processor's buses to mono or stereo and prepares it.
    void prepare (PluginProcessor& processor, int numChannels, double sampleRate, int blockSize, bool doublePrecision);

    // Receives each processed stretch of output; false stops the render.
    using Sink = std::function<bool (const juce::AudioBuffer<float>& block, int startFrame, int numFrames)>;

    // Streams `input` through the processor block by block, so memory stays the same whatever the
    // length. With latency compensation the reported latency is dropped from the start and the
    // tail flushed, so the output lines up with the input sample for sample and has its length.
    // Returns the number of frames handed to the sink, or -1 when the sink refused.
    juce::int64 render (PluginProcessor& processor, AudioInput& input, const RenderSettings& settings, const Sink& sink);

    // The same for audio already in memory (tests and measurements).
    juce::AudioBuffer<float> render (PluginProcessor& processor, const juce::AudioBuffer<float>& input,
                                     const RenderSettings& settings);
}
