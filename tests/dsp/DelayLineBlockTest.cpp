/*
 * Compares MDelayLine2's block process with its per-sample processSample, and its push with
 * process, sample for sample. Delays change between blocks of irregular length on a 1000-sample
 * ring, so reads and writes cross the wrap many times. A mono-prepared line is included. Each pair
 * of lines is prepared alike and must be driven with the same delays in the same order, because
 * their ring positions are compared.
 */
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

        // Besides 0 and values past the ring, the list holds a negative delay and a fractional
        // one, so whatever the line does with each must match on both paths.
        const double delays[] { 0.0, 49.0, 999.0, 5000.0, -3.0, 7.9 };
        int sample = 0;
        for (int round = 0; round < 24; ++round)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // Channel 1 takes the next delay in the list, so the two channels never share one
                // within a round.
                perSample.setDelay (ch, delays[(round + ch) % 6]);
                block.setDelay (ch, delays[(round + ch) % 6]);
            }

            // Lengths run from 1 to 450; round 5 gives 1 + 485 % 450 = 36.
            const int n = 1 + (round * 97) % 450;
            juce::AudioBuffer<double> a (2, n);
            for (int i = 0; i < n; ++i, ++sample)
                for (int ch = 0; ch < 2; ++ch)
                    a.setSample (ch, i, std::sin (0.01 * sample + ch));
            juce::AudioBuffer<double> b (a);

            // The reference runs all of channel 0 and then all of channel 1; the block path must
            // not depend on that order.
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

TEST (DelayLineBlock, PushMovesTheRingAsProcessDoes)
{
    // Blocks alternately pushed and processed on one line, processed throughout on the other: every
    // processed block comes out the same, whatever the delay and however the blocks cross the wrap.
    MDelayLine2 pushing, processing;
    for (auto* line : { &pushing, &processing })
        line->prepare ({ 1000.0, 512, 2 });

    int sample = 0;
    for (int round = 0; round < 40; ++round)
    {
        // Delays step by 37 modulo 1200, so some exceed the ring; round 33 gives 1221 % 1200 = 21.
        const double delay = (double) ((round * 37) % 1200);
        for (auto* line : { &pushing, &processing })
            for (int ch = 0; ch < 2; ++ch)
                line->setDelay (ch, delay + ch);

        const int n = 1 + (round * 131) % 512;
        juce::AudioBuffer<double> a (2, n);
        for (int i = 0; i < n; ++i, ++sample)
            for (int ch = 0; ch < 2; ++ch)
                a.setSample (ch, i, std::cos (0.003 * sample) + ch);
        juce::AudioBuffer<double> b (a);

        processing.process (a);
        // Rounds 1, 4, 7 and so on push instead of processing; push must leave the buffer's
        // samples untouched.
        if (round % 3 == 1)
        {
            const juce::AudioBuffer<double> input (b);
            pushing.push (b);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (b.getSample (ch, i), input.getSample (ch, i));
            continue;
        }
        pushing.process (b);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << round << " " << ch << " " << i;
    }
    // writePos and readPos are read directly, so after all rounds both rings must sit at the same
    // positions.
    EXPECT_EQ (pushing.writePos, processing.writePos);
    EXPECT_EQ (pushing.readPos, processing.readPos);
}
