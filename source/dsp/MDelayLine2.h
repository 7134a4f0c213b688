#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// Delays channels 0 and 1 by a whole number of samples (at most one second), to keep the bypass's dry
// copy in time with the oversampler's latency. The delays are atomics: the latency update may set
// them from any thread while the audio thread reads them.
class MDelayLine2
{
public:
    // Audio stopped. Sizes the ring to one second at the new rate and clears it.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void setDelay (int channel, double samples) noexcept;
    double getDelay (int channel) const noexcept;
    // The largest delay the ring can hold.
    int getMaxDelay() const noexcept { return totalSize - 1; }

    // Audio thread: one sample of channel 0 or 1.
    double processSample (int channel, double x) noexcept;
    // Audio thread: channels 0 and 1 of the buffer in place; other channels are left alone.
    void process (juce::AudioBuffer<double>& block) noexcept;
    // Audio thread: process with the delayed samples dropped. The ring and its positions move exactly
    // as process would move them; nothing is read back, and the block is left as it is.
    void push (const juce::AudioBuffer<double>& block) noexcept;

    double sampleRate = 44100.0;
    juce::AudioBuffer<double> buffer;
    std::vector<int> writePos, readPos;
    std::atomic<double> delay[2] { { 0.0 }, { 0.0 } };
    int delayInt[2] { 0, 0 };
    int totalSize = 501;
};
