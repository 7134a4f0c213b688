#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A block gain that ramps linearly from the gain the previous block ended on to the newest gain.
// Any thread may store a new gain; process runs on the audio thread.
class MasterGain
{
public:
    // The gain to reach by the end of the next block.
    void setGain (double newGain) noexcept { gain.store (newGain); }
    // Jump without a ramp (preparation).
    void setGainImmediately (double newGain) noexcept { gain.store (newGain); lastGain.store (newGain); }

    double getGain() const noexcept     { return gain.load(); }
    double getLastGain() const noexcept { return lastGain.load(); }

    // Ramps every channel from lastGain to gain. A buffer marked silent is left untouched, but the
    // next block still starts from the new gain.
    void process (juce::AudioBuffer<double>& buffer, int unused = 0) noexcept;

    const float scale = 1.0f;
    std::atomic<double> gain { 1.0 };
    std::atomic<double> lastGain { 1.0 };
};
