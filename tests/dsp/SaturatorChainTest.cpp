/*
 * Checks that kestrin::SaturatorChain::process gives exactly the samples and DC-tracker states you
 * get by running the H_617 bias saturator, Soul and O2 one after another on the same buffer. Two
 * identically built Sections get the same signal in the same sequence of block sizes. One runs the
 * three process calls in turn and the other runs the chain, and the results are compared with
 * exact equality.
 */
#include "SaturatorChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Soul and O2 take the context in their default member initialisers, so context must stay declared
// above them: members are initialised in declaration order.
struct Section
{
    explicit Section (bool biasRenders)
    {
        context.setSampleRate (48000.0);
        soul.prepare (48000.0);
        o2.prepare (48000.0);
        bias.prepare (48000.0, 11.0f, H_617::sineCascade, context);
        // With no setVolume call the bias stage passes audio through unchanged, so false covers
        // the pass-through path.
        if (biasRenders)
        {
            bias.setVolume (0.0f);
            bias.setVolume (0.6f);   // a 2400-sample ramp runs through the first blocks
        }
    }

    stk::Stk context;
    Soul soul { context };
    O2 o2 { context };
    H_617 bias;
};

// The first half is at amplitude 0.3 and the second at 6.0. Channel c's sine runs at 0.013·(1 +
// 0.3c) rad per sample, so for channel 2 that is 0.0208, and the channels never match.
juce::AudioBuffer<double> driveSignal (int channels, int length)
{
    juce::AudioBuffer<double> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double level = i < length / 2 ? 0.3 : 6.0;   // gentle, then the cascades' full range
            buffer.setSample (c, i, level * std::sin (0.013 * i * (1.0 + 0.3 * c)) + 0.05 * std::cos (0.9 * i));
        }
    return buffer;
}
} // namespace

TEST (SaturatorChain, SameSamplesAsTheSaturatorsOneAfterTheOther)
{
    // Block lengths around the run length and the two-run skew, every width, the bias saturator
    // rendering or still passing audio.
    for (bool biasRenders : { true, false })
        for (int channels : { 1, 2, 3 })
        {
            // Two separate but identical Sections, so neither path can see the other's state.
            Section sequential (biasRenders), chained (biasRenders);
            auto expected = driveSignal (channels, 12000);
            auto actual = expected;

            int start = 0, which = 0;
            // The nine sizes sum to 5063, so 12000 samples take two full cycles, then 512 through
            // 129, then the 4096 cut to the 910 left.
            const int sizes[] { 512, 1, 63, 64, 65, 130, 129, 4096, 3 };
            while (start < expected.getNumSamples())
            {
                const int n = std::min (sizes[which++ % 9], expected.getNumSamples() - start);
                // These buffers refer to the slice of the full buffers in place, so processing
                // writes straight into expected and actual.
                juce::AudioBuffer<double> a (expected.getArrayOfWritePointers(), channels, start, n);
                juce::AudioBuffer<double> b (actual.getArrayOfWritePointers(), channels, start, n);

                sequential.bias.process (a);
                sequential.soul.process (a);
                sequential.o2.process (a);
                kestrin::SaturatorChain::process (chained.bias, chained.soul, chained.o2, b);
                start += n;
            }

            // Exact equality: the chain may not reorder or round anything differently.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_EQ (expected.getSample (c, i), actual.getSample (c, i))
                        << "bias " << biasRenders << ", " << channels << " channels, channel " << c << " sample " << i;

            // Only channels 0 and 1 have trackers. With one channel, channel 1's trackers are
            // untouched on both sides and still compare equal.
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_EQ (sequential.bias.dcTracker[c].state, chained.bias.dcTracker[c].state);
                EXPECT_EQ (sequential.soul.sineSat.dcTracker[c].state, chained.soul.sineSat.dcTracker[c].state);
                EXPECT_EQ (sequential.o2.hotSine.dcTracker[c].state, chained.o2.hotSine.dcTracker[c].state);
                EXPECT_EQ (sequential.o2.coolSine.dcTracker[c].state, chained.o2.coolSine.dcTracker[c].state);
            }
        }
}

TEST (SaturatorChain, EmptyBlocksAndSilentBuffersAsTheSaturatorsOneAfterTheOther)
{
    // One pair is reused, so the 17-sample block follows the empty one's state.
    Section sequential (true), chained (true);
    for (int n : { 0, 17 })
    {
        juce::AudioBuffer<double> a (2, n), b (2, n);
        a.clear();
        b.clear();
        sequential.bias.process (a);
        sequential.soul.process (a);
        sequential.o2.process (a);
        kestrin::SaturatorChain::process (chained.bias, chained.soul, chained.o2, b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
        // The chain must leave the buffer's cleared flag just as the separate calls do.
        EXPECT_EQ (a.hasBeenCleared(), b.hasBeenCleared());
    }
}
