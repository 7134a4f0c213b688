/*
 * Tests small processing blocks against exact expected samples. MasterGain ramps from its last
 * gain to a new one across one block and rounds its gains to single precision. MDelayLine2 delays
 * by whole samples and holds delays at the ends of its range. smacore::Filter gives exactly what
 * the framework's IIR filter gives. MSIIR keeps its corner below half the rate and filters only
 * channels 0 and 1, only above 48 kHz. OversamplingStage reports its latency, decides whether it
 * is active from a button and a rate, and runs oversampled slices with a delay of 49 samples.
 */
#include "MDelayLine2.h"
#include "MSIIR.h"
#include "MasterGain.h"
#include "OversamplingStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include <random>

TEST (MasterGain, RampsAcrossOneBlockThenHolds)
{
    MasterGain gain;
    juce::AudioBuffer<double> buffer (2, 4);

    const auto run = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4; ++i)
                buffer.setSample (ch, i, 1.0);
        gain.process (buffer, 0);
    };

    // The first block runs at the starting gain. Sample 0 of the next block shows that this gain
    // is 1.0.
    run();
    gain.setGain (0.5);
    // The ramp goes from 1.0 to 0.5 over 4 samples, a step of -0.125 per sample. The end value 0.5
    // is reached only in the next block.
    run();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getSample (ch, 0), 1.0);
        EXPECT_EQ (buffer.getSample (ch, 1), 0.875);
        EXPECT_EQ (buffer.getSample (ch, 2), 0.75);
        EXPECT_EQ (buffer.getSample (ch, 3), 0.625);
    }

    run();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (buffer.getSample (1, i), 0.5);
}

// A cleared buffer is left flagged as cleared, yet the gain still moves to its target. The next
// block then runs at 0.25 throughout, without a ramp.
TEST (MasterGain, SilentBufferIsUntouchedButMovesTheStartingGain)
{
    MasterGain gain;
    gain.setGain (0.25);
    juce::AudioBuffer<double> silent (2, 8);
    silent.clear();
    gain.process (silent);
    EXPECT_TRUE (silent.hasBeenCleared());
    EXPECT_EQ (gain.getLastGain(), 0.25);

    juce::AudioBuffer<double> buffer (1, 8);
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 1.0);
    gain.process (buffer);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.25);
}

TEST (MasterGain, GainsAreRoundedToSinglePrecision)
{
    MasterGain gain;
    gain.setGainImmediately (0.1);
    juce::AudioBuffer<double> buffer (1, 1);
    buffer.setSample (0, 0, 1.0);
    gain.process (buffer);
    // 0.1 cannot be stored exactly. The factor is the float nearest to 0.1, about 0.10000000149,
    // widened to double.
    EXPECT_EQ (buffer.getSample (0, 0), (double) 0.1f);
}

TEST (MasterGain, EveryWidthAndGainGivesTheRampOfOneFactorPerSample)
{
    // The straightforward ramp: each channel on its own, the factor advanced by the step per sample.
    const auto reference = [] (juce::AudioBuffer<double>& b, double from, double to)
    {
        const float start = (float) from, end = (float) to;
        // Both ends are rounded to float, and the step is computed in double over the sample
        // count. For 0.3 to 1.7 over 301 samples the step is about 0.00465, so the last factor is
        // about 1.695, just short of 1.7.
        const double step = ((double) end - (double) start) / (double) (float) b.getNumSamples();
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            double factor = (double) start;
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                // The factor is accumulated one sample at a time, so the ASSERT_EQ below only
                // passes if the implementation rounds exactly as this loop does.
                b.getWritePointer (c)[i] *= factor;
                factor += step;
            }
        }
    };

    // Covers constant gains, a rising ramp, a fall to 0, and 0 held.
    const std::pair<double, double> ramps[] { { 1.0, 1.0 }, { 0.3, 0.3 }, { 0.3, 1.7 }, { 2.0, 0.0 }, { 0.0, 0.0 } };
    for (int channels : { 1, 2, 3 })
        for (const auto& [from, to] : ramps)
        {
            juce::AudioBuffer<double> expected (channels, 301);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 301; ++i)
                    expected.setSample (c, i, std::sin (0.05 * i + c) - 0.1 * c);
            juce::AudioBuffer<double> actual (expected);

            MasterGain gain;
            gain.setGainImmediately (from);
            gain.setGain (to);
            gain.process (actual);
            reference (expected, from, to);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 301; ++i)
                    ASSERT_EQ (expected.getSample (c, i), actual.getSample (c, i)) << channels << " " << from << " " << to;
        }
}

TEST (MDelayLine2, DelaysByWholeSamples)
{
    MDelayLine2 line;
    line.prepare ({ 44100.0, 512, 2 });
    // A rate of 44100 gives a ring of 44100 samples, and the largest delay is one less.
    EXPECT_EQ (line.totalSize, 44100);
    EXPECT_EQ (line.getMaxDelay(), 44099);
    line.setDelay (0, 10.0);
    // 3.7 is cut to a delay of 3, not rounded to 4, as the output and delayInt show.
    line.setDelay (1, 3.7);

    juce::AudioBuffer<double> buffer (3, 64);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 1.0 + i);

    line.process (buffer);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), i < 10 ? 0.0 : 1.0 + (i - 10)) << i;
        EXPECT_EQ (buffer.getSample (1, i), i < 3 ? 0.0 : 1.0 + (i - 3)) << i;
        // Channel 2 is beyond the line's two prepared channels and passes through unchanged.
        EXPECT_EQ (buffer.getSample (2, i), 1.0 + i) << i;   // not delayed
    }
    EXPECT_EQ (line.delayInt[0], 10);
    EXPECT_EQ (line.delayInt[1], 3);
}

TEST (MDelayLine2, PreparationClearsAndOutOfRangeDelaysAreHeld)
{
    MDelayLine2 line;
    line.prepare ({ 1000.0, 64, 2 });
    // Held at 999, one less than the 1000-sample ring, so the output is 0 until the ring has
    // filled once.
    line.setDelay (0, 1.0e12);     // held at the ring's end: 999
    line.setDelay (1, -5.0);       // held at 0
    for (int i = 0; i < 1500; ++i)
    {
        const double a = line.processSample (0, 1.0 + i);
        const double b = line.processSample (1, 1.0 + i);
        ASSERT_EQ (a, i < 999 ? 0.0 : 1.0 + (i - 999));
        ASSERT_EQ (b, 1.0 + i);
    }

    line.prepare ({ 1000.0, 64, 2 });
    line.setDelay (0, 2.0);
    // The two zeros show that prepare cleared the samples left from the run above.
    EXPECT_EQ (line.processSample (0, 5.0), 0.0);
    EXPECT_EQ (line.processSample (0, 6.0), 0.0);
    EXPECT_EQ (line.processSample (0, 7.0), 5.0);

    // A rate of 0 still leaves a usable one-sample ring.
    line.prepare ({ 0.0, 64, 2 });
    EXPECT_EQ (line.processSample (0, 4.0), 4.0);
}

TEST (SMACore, MatchesJuceIIRFilterBitForBit)
{
   #if ! (defined (__x86_64__) || defined (_M_X64) || defined (__i386__) || defined (_M_IX86))
    // This skip applies only to builds that are not for x86 processors.
    GTEST_SKIP() << "the framework's filter snaps tiny states to zero on Intel processors only";
   #endif
    // a0 is not 1, so both filters must handle the division by a0 in the same way for the samples
    // to match exactly.
    const double b0 = 0.2, b1 = 0.35, b2 = 0.1, a0 = 1.3, a1 = -0.4, a2 = 0.2;
    smacore::Filter ours;
    ours.coefficients = smacore::Coefficients (b0, b1, b2, a0, a1, a2);
    juce::dsp::IIR::Filter<double> theirs (new juce::dsp::IIR::Coefficients<double> (b0, b1, b2, a0, a1, a2));
    theirs.reset();

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> a (300), b;
    for (int block = 0; block < 20; ++block)
    {
        for (auto& x : a)
            x = block < 10 ? dist (rng) : 0.0;   // the silent half exercises the flush
        b = a;
        ours.process (a.data(), (int) a.size());
        double* channels[] = { b.data() };
        juce::dsp::AudioBlock<double> blk (channels, 1, b.size());
        theirs.process (juce::dsp::ProcessContextReplacing<double> (blk));
        ASSERT_EQ (a, b) << block;
    }
}

TEST (MSIIR, CornerIsLimitedBelowHalfTheRate)
{
    MSIIR filter;
    filter.prepare ({ 50000.0, 256, 2 });
    juce::AudioBuffer<double> buffer (2, 256);
    buffer.clear();
    // Limited from the start, and it stays limited.
    EXPECT_EQ (filter.freq1, 23800.0f);
    for (int block = 0; block < 12; ++block)
        filter.process (buffer);

    EXPECT_EQ (filter.freq1, 23800.0f);
    EXPECT_EQ (filter.freq2, 23800.0f);
    EXPECT_EQ (filter.freq1Smoothed.getTargetValue(), 40000.0f);
}

TEST (MSIIR, StartsAtItsCornerWithoutASweep)
{
    // The first block of a fresh filter passes a 1 kHz tone at full level (no sweep up from 100 Hz),
    // with the first preparation and with a later one, whatever the block size.
    for (const int block : { 256, 8192 })
    {
        MSIIR filter;
        for (int preparation = 0; preparation < 2; ++preparation)
        {
            filter.prepare ({ 96000.0, (juce::uint32) block, 2 });
            EXPECT_EQ (filter.freq1, 40000.0f);
            EXPECT_EQ (filter.freq2, 40000.0f);
            EXPECT_EQ (filter.q1, 0.707f);
            // The smoother does not move at the start, so there is no sweep for the first block to
            // pass through.
            EXPECT_FALSE (filter.freq1Smoothed.isSmoothing());

            juce::AudioBuffer<double> buffer (2, block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 96000.0));
            filter.process (buffer);
            const auto tail = block / 2;
            // A 1 kHz tone lies far below a 40 kHz corner, so the second half of the first block
            // keeps its level within 1 %.
            EXPECT_NEAR (buffer.getMagnitude (0, tail, block - tail), 1.0, 0.01) << block;
        }
    }
}

TEST (MSIIR, FiltersChannelsZeroAndOneOnlyAbove48k)
{
    struct Case { double rate; bool active; };
    for (auto [rate, active] : { Case { 44100.0, false }, Case { 48000.0, false }, Case { 96000.0, true } })
    {
        MSIIR filter;
        filter.prepare ({ rate, 64, 3 });
        juce::AudioBuffer<double> buffer (3, 64);
        // An alternating ±1 signal sits at the Nyquist frequency, where an active low-pass changes
        // it. Sample 10 is even, so it starts at -1.
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, (i % 2) ? 1.0 : -1.0);

        filter.process (buffer);
        EXPECT_EQ (buffer.getSample (0, 10) != -1.0, active) << rate;
        EXPECT_EQ (buffer.getSample (1, 10) != -1.0, active) << rate;
        // Channel 2 is left untouched at every rate.
        EXPECT_EQ (buffer.getSample (2, 10), -1.0) << rate;
        EXPECT_EQ (filter.freq1Smoothed.getCurrentValue(), 40000.0f) << rate;
    }
}

TEST (OversamplingStage, LatencyAndActivity)
{
    OversamplingStage os (2);
    os.prepare (2, 512);
    EXPECT_EQ (os.getLatencyInSamples(), 49.0);
    EXPECT_EQ (os.latencySamples (true), 49);
    EXPECT_EQ (os.latencySamples (false), 0);

    struct Case { float button; double rate; bool active; };
    // With the button at 0, the stage is active below 88200 Hz and inactive from 88200 Hz up. With
    // the button at 1 or -1 it is active even at 96 kHz and 192 kHz.
    for (auto [button, rate, active] : { Case { 0.0f, 44100.0, true }, Case { 0.0f, 88199.0, true }, Case { 0.0f, 88200.0, false },
                                         Case { 0.0f, 96000.0, false }, Case { 1.0f, 96000.0, true }, Case { -1.0f, 192000.0, true } })
        EXPECT_EQ (OversamplingStage::isActive (button, rate), active) << button << " " << rate;
}

TEST (OversamplingStage, UpAndDownDelayBySomeWholeLatency)
{
    // A band-limited sine comes back delayed by the oversampler's 49 samples.
    OversamplingStage os (1);
    os.prepare (2, 256);   // more channels than at construction
    juce::AudioBuffer<double> buffer (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (ch, i, std::sin (0.05 * i));
    juce::AudioBuffer<double> original (buffer);

    juce::dsp::AudioBlock<double> block (buffer);
    int slices = 0;
    // The 1024 samples arrive as 4 slices, one for each 256-sample block given to prepare. Each
    // slice is oversampled to 512 samples, twice its length.
    os.processOversampled (block, [&] (juce::dsp::AudioBlock<double>& up)
    {
        EXPECT_EQ (up.getNumSamples(), 512u);
        EXPECT_EQ (up.getNumChannels(), 2u);
        ++slices;
    });
    EXPECT_EQ (slices, 4);

    // The first 200 samples are skipped so the filters can settle. From there on, each output must
    // match the input 49 samples earlier within 1e-3.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 200; i < 1024; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), original.getSample (ch, i - 49), 1e-3) << ch << " " << i;
}
