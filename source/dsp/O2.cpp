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

    mix = kestrin::exp10Single (-0.002375f);   // -0.0475 dB
}

void O2::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const double mixGain = (double) mix;

    constexpr int chunk = 256;
    double hot[chunk], cool[chunk];

    // Each saturator keeps separate state per channel: the hot and cool chains run over a chunk of
    // one channel at a time, then mix, which gives the same samples as the per-sample order.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            double* x = data + start;

            std::copy (x, x + n, hot);
            std::copy (x, x + n, cool);
            hotClip.renderBlock (hot, n, ch);
            hotSine.renderBlock (hot, n, ch);
            coolClip.renderBlock (cool, n, ch);
            coolSine.renderBlock (cool, n, ch);

            for (int i = 0; i < n; ++i)
                x[i] = mixGain * (hot[i] - cool[i] + x[i]);
        }
    }
}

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
            (hotClip.*hotClip.render) (hot, ch);
            (hotSine.*hotSine.render) (hot, ch);

            double cool = x;
            (coolClip.*coolClip.render) (cool, ch);
            (coolSine.*coolSine.render) (cool, ch);

            data[i] = mixGain * (hot - cool + x);
        }
    }
}
