/*
 * Sets up four saturators and runs the dry signal through a hotter and a cooler copy, each a clip
 * cascade then a sine cascade, writing mix * (hot - cool + dry). prepare must run first, since it
 * hands each saturator the shared context and sets its volume. process works in stereo chunks,
 * while processPerSample runs channel by channel, sample by sample, as the reference for the same
 * output.
 */
#include "O2.h"

#include "SinglePrecision.h"

#include <algorithm>

void O2::prepare (double sampleRate) noexcept
{
    const auto prepareOne = [this, sampleRate] (H_617& saturator, int stageMode, float volume)
    {
        saturator.prepare (sampleRate, dcCutoff, stageMode, *context);
        saturator.setVolume (0.0f);
        saturator.setVolume (volume);
    };

    prepareOne (coolClip, H_617::clipCascade, coolVolume);
    prepareOne (hotClip, H_617::clipCascade, hotVolume);
    prepareOne (coolSine, H_617::sineCascade, coolVolume);
    prepareOne (hotSine, H_617::sineCascade, hotVolume);

    // -0.0475 / 20 = -0.002375, so mix comes out near 0.9945 and scales every output sample.
    mix = kestrin::exp10Single (-0.002375f);   // -0.0475 dB
}

void O2::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const double mixGain = (double) mix;

    // Four 256-sample arrays of doubles on the stack (8 kB), so no allocation on the audio thread.
    constexpr int chunk = 256;
    double hot[2][chunk], cool[2][chunk];

    // Each saturator keeps separate state per channel: the hot and cool chains run over a chunk of
    // both channels at once, then mix, which gives the same samples as the per-sample order.
    // Channels beyond the second see the saturators as the identity: mix * x.
    double* const left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    double* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // With no channels left is null and the loop is skipped; the last chunk may be shorter than
    // 256.
    for (int start = 0; start < numSamples && left != nullptr; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        double* const x[2] { left + start, right != nullptr ? right + start : nullptr };

        for (int c = 0; c < 2; ++c)
            if (x[c] != nullptr)
            {
                std::copy (x[c], x[c] + n, hot[c]);
                std::copy (x[c], x[c] + n, cool[c]);
            }

        // A null right side makes the saturators render the left channel only, for mono buffers.
        double* const hotRight = right != nullptr ? hot[1] : nullptr;
        double* const coolRight = right != nullptr ? cool[1] : nullptr;
        hotClip.renderStereo (hot[0], hotRight, n);
        hotSine.renderStereo (hot[0], hotRight, n);
        coolClip.renderStereo (cool[0], coolRight, n);
        coolSine.renderStereo (cool[0], coolRight, n);

        // When hot and cool agree, a sample becomes mix * x; only their difference adds colour.
        for (int c = 0; c < 2; ++c)
            if (x[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    x[c][i] = mixGain * (hot[c][i] - cool[c][i] + x[c][i]);
    }

    for (int ch = 2; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            data[i] = mixGain * (data[i] - data[i] + data[i]);
    }
}

// Each channel runs to its end before the next, and the saturators keep their state per channel
// index.
void O2::processPerSample (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const double mixGain = (double) mix;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const double x = data[i];

            double hot = x;
            hotClip.renderSample (hot, ch);
            hotSine.renderSample (hot, ch);

            double cool = x;
            coolClip.renderSample (cool, ch);
            coolSine.renderSample (cool, ch);

            data[i] = mixGain * (hot - cool + x);
        }
    }
}
