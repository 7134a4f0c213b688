#include "MDelayLine2.h"

#include <gtest/gtest.h>

TEST (DelayLineBlock, BlockPathMatchesProcessSampleAcrossTheRingsWrap)
{
    // A 1000-sample ring (rate 1000) so that the positions wrap many times; delays from 0 past the
    // ring's end, changed between blocks; a mono-prepared line passes channel 1 through.
    for (int preparedChannels : { 2, 1 })
    {
        MDelayLine2 perSample, block;
        for (auto* line : { &perSample, &block })
            line->prepare ({ 1000.0, 64, (juce::uint32) preparedChannels });

        const double delays[] { 0.0, 49.0, 999.0, 5000.0, -3.0, 7.9 };
        int sample = 0;
        for (int round = 0; round < 24; ++round)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                perSample.setDelay (ch, delays[(round + ch) % 6]);
                block.setDelay (ch, delays[(round + ch) % 6]);
            }

            const int n = 1 + (round * 97) % 450;
            juce::AudioBuffer<double> a (2, n);
            for (int i = 0; i < n; ++i, ++sample)
                for (int ch = 0; ch < 2; ++ch)
                    a.setSample (ch, i, std::sin (0.01 * sample + ch));
            juce::AudioBuffer<double> b (a);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    a.setSample (ch, i, perSample.processSample (ch, a.getSample (ch, i)));
            block.process (b);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << preparedChannels << " " << round << " " << ch << " " << i;
        }
    }
}
