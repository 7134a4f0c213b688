// A state restored into a fresh processor sounds like the processor it came from: the same input
// gives the same output within the bands' random drift.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<double> renderNoiseAndSine (PluginProcessor& p, int total)
    {
        constexpr int block = 512;
        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<double> out;
        juce::Random random (42);
        for (int start = 0; start < total; start += block)
        {
            ProcessorTest::fillSine (buffer, 7300.0, 44100.0, 0.3, start);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.addSample (c, i, 0.05 * (random.nextDouble() * 2.0 - 1.0));
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return out;
    }

    double relativeDifference (const std::vector<double>& a, const std::vector<double>& b, size_t from)
    {
        double d = 0.0, r = 0.0;
        for (size_t i = from; i < a.size(); ++i)
        {
            d += (a[i] - b[i]) * (a[i] - b[i]);
            r += a[i] * a[i];
        }
        return std::sqrt (d / r);
    }
}

TEST (StateOutput, RestoredStateSoundsLikeTheOriginal)
{
    // Boosted and cut bands, shelves, the drift ramp ("Smooth") and the saturators driven: every
    // part of the chain the state configures. Within 1 %: the flat bands' drift moves the output by
    // at most about 0.5 % (the transformer high-pass), the boosted bells' by their small depths.
    PluginProcessor first;
    ProcessorTest::prepare (first, 44100.0, 512);
    const struct { const juce::String& id; float value; } settings[] {
        { PluginProcessor::pBoostEngineBtn, 1.0f }, { PluginProcessor::pEqMHGainSlider, 2.0f },
        { PluginProcessor::pEqHGainSlider, -1.0f }, { PluginProcessor::pPeakHighShelfSlider, 0.0f },
        { PluginProcessor::pLpfSlider, 3.0f }, { PluginProcessor::pBiasSlider, 6.0f }, { PluginProcessor::pOutputSlider, -2.5f },
    };
    for (const auto& s : settings)
        ProcessorTest::setValue (first, s.id, s.value);
    renderNoiseAndSine (first, 2048);

    juce::MemoryBlock state;
    first.getStateInformation (state);
    PluginProcessor second;
    second.setStateInformation (state.getData(), (int) state.getSize());
    ProcessorTest::prepare (second, 44100.0, 512);
    ProcessorTest::prepare (first, 44100.0, 512);

    const auto a = renderNoiseAndSine (first, 66150);
    const auto b = renderNoiseAndSine (second, 66150);
    EXPECT_LT (relativeDifference (a, b, 22050), 0.01);
}
