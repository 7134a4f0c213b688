// Preparing again and again with new rates and block sizes, as hosts do when their settings change,
// without releasing in between: every block of every size then comes out finite.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

TEST (PrepareSequence, GrowingAndShrinkingBlocksAtEveryRate)
{
    PluginProcessor p;
    juce::MidiBuffer midi;
    for (auto rate : { 22050.0, 44100.0, 96000.0, 384000.0 })
        for (auto block : { 1, 7, 64, 512, 4096, 8192, 64 })
        {
            ProcessorTest::prepare (p, rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            for (int b = 0; b < 3; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, 0.3f * (float) std::sin (0.01 * (i + b * block)));
                p.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << rate << " Hz, block " << block;
            }
        }
}
