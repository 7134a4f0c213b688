/*
 * Sets up and runs a fixed pair of H_617 saturators, the clip cascade and then the sine cascade,
 * followed by a trim. process hands the whole buffer to each saturator in turn. processPerSample
 * sends every channel through the clip saturator sample by sample before any sample reaches the
 * sine one. Both end in applyTrim.
 */
#include "Soul.h"

#include "SinglePrecision.h"

void Soul::prepare (double sampleRate) noexcept
{
    sineSat.prepare (sampleRate, dcCutoff, H_617::sineCascade, *context);
    sineSat.setVolume (0.0f);
    sineSat.setVolume (fixedVolume);

    clipSat.prepare (sampleRate, dcCutoff, H_617::clipCascade, *context);
    clipSat.setVolume (0.0f);
    clipSat.setVolume (fixedVolume);
}

float Soul::getTrimGain() const noexcept
{
    // The trim in dB as a single-precision gain, 10^(trimDb / 20): the default -0.1 dB gives about
    // 0.9886, and -100 dB or below mutes.
    return trimDb > -100.0f ? kestrin::exp10Single (0.05f * trimDb) : 0.0f;
}

void Soul::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // The saturators keep separate state per channel, so running each over a whole channel gives
    // the same samples as the per-sample order.
    // Channels beyond the second pass through the saturators untouched.
    clipSat.process (buffer);
    sineSat.process (buffer);

    applyTrim (buffer);
}

void Soul::processPerSample (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        // The channel index selects the saturator's per-channel state.
        for (int i = 0; i < numSamples; ++i)
            clipSat.renderSample (data[i], ch);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            sineSat.renderSample (data[i], ch);
    }

    applyTrim (buffer);
}

void Soul::applyTrim (juce::AudioBuffer<double>& buffer) const noexcept
{
    // A buffer flagged as cleared stays silent, so scaling it is skipped.
    if (buffer.hasBeenCleared())
        return;

    const double trim = (double) getTrimGain();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] *= trim;
    }
}
