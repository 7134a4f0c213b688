#pragma once

#include "SMACore.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The ultrasonic low-pass: one second-order low-pass on channel 0 (filter1) and one on channel 1
// (filter2), with ramped corner, resonance and gain. Touched only by the preparation (audio
// stopped) and the audio thread.
class MSIIR
{
public:
    // Takes the rate, resets the ramps' lengths, clears the filters and sets the ramps towards
    // resonance 0.707 and corner 40 kHz. A new object starts at 100 Hz, so its first run sweeps up.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // Audio thread, once per block; does nothing at 48 kHz and below.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    void updateCoefficients() noexcept;

    // Whether a block at this rate runs the filter at all.
    static bool isActiveAt (double rate) noexcept { return rate > 48000.0; }

    double sampleRate = 44100.0;
    juce::uint32 maximumBlockSize = 512, numChannels = 1;
    float freq1 = 100.0f, freq2 = 100.0f;
    float q1 = 0.707f, q2 = 0.707f;
    float gain1 = 1.0f, gain2 = 1.0f;
    bool smoothing = true;
    int type = 1;
    smacore::Filter filter1, filter2;
    juce::SmoothedValue<float> freq1Smoothed { 100.0f }, freq2Smoothed { 100.0f };
    juce::SmoothedValue<float> q1Smoothed { 0.707f }, q2Smoothed { 0.707f };
    juce::SmoothedValue<float> gain1Smoothed { 1.0f }, gain2Smoothed { 1.0f };
    double stepFraction = (double) 0.0001f;
    double rampSeconds = (double) 0.001f;
    int rateShift = 0;

    static constexpr float targetFreq = 40000.0f;
    static constexpr float targetQ = 0.707f;

private:
    bool anyValueOffTarget() const noexcept;
};
