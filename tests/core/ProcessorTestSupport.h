/*
 * Helpers that drive a PluginProcessor as a host would. prepare installs matching input and output
 * buses before giving the processor its rate and block size, and setValue moves a parameter by its
 * plain value. fillSine and sineGainDb build and measure test signals on double buffers, and
 * fillSine's offset keeps one sine running across many processBlock calls.
 */
#pragma once

#include "PluginProcessor.h"

// Small helpers for tests that drive a PluginProcessor the way a host does.
namespace ProcessorTest
{
    inline void setValue (PluginProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        // convertTo0to1 maps the plain value into the parameter's own range, so callers pass
        // values in the parameter's units.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    inline void prepare (PluginProcessor& p, double rate, int block, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // The layout is set before prepareToPlay so preparing sees the mono or stereo channel
        // count.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    // A sine of `frequency` at `amplitude` on every channel, starting at sample `offset`.
    inline void fillSine (juce::AudioBuffer<double>& buffer, double frequency, double rate, double amplitude, juce::int64 offset)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (offset + i) / rate));
    }

    // Gain in dB of a sine through the whole processor, measured after it settled.
    inline double sineGainDb (PluginProcessor& p, double frequency, double rate, double amplitude = 0.05)
    {
        constexpr int block = 512;
        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        // At 48 kHz this gives 28 blocks (0.3 s) to settle and 18 blocks (0.2 s) to measure.
        const auto settleBlocks = (int) (0.3 * rate / block);
        const auto measureBlocks = (int) (0.2 * rate / block);
        double inEnergy = 0.0, outEnergy = 0.0;
        juce::int64 position = 0;

        for (int b = 0; b < settleBlocks + measureBlocks; ++b, position += block)
        {
            fillSine (buffer, frequency, rate, amplitude, position);
            // Input energy is summed before processBlock overwrites the buffer in place, and only
            // channel 0 is counted.
            if (b >= settleBlocks)
                for (int i = 0; i < block; ++i)
                    inEnergy += buffer.getSample (0, i) * buffer.getSample (0, i);
            p.processBlock (buffer, midi);
            if (b >= settleBlocks)
                for (int i = 0; i < block; ++i)
                    outEnergy += buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return 10.0 * std::log10 (outEnergy / inEnergy);
    }
}
