/*
 * Runs signals through the whole processor and checks what comes out: bypass as a pure delay,
 * latency against an impulse, band gains, the ultrasonic filter, recovery from non-finite input,
 * finite output at every rate and block size, bias ramp timing, metering and a single-precision
 * block. Parameters are mostly set before prepare so they are in place from the first sample, and
 * meters are read only after timerCallback (7) has run.
 */
#include <gtest/gtest.h>
#include "ProcessorTestSupport.h"
#include "BandTables.h"

using namespace ProcessorTest;
using P = PluginProcessor;

namespace
{
    // Feeds a 0.5 impulse on both channels at sample 0, then silence, and returns channel 0; the
    // result is length rounded up to whole blocks, so 4096 at 512 gives 8 blocks.
    std::vector<double> impulseResponse (P& p, int length, int block)
    {
        std::vector<double> out;
        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += block)
        {
            // processBlock works in place, so the previous output is cleared before it can be fed
            // back in.
            buffer.clear();
            if (start == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, 0, 0.5);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return out;
    }
}

TEST (RenderPath, BypassIsTheInputDelayedByTheLatency)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const float os : { 0.0f, 1.0f })
        {
            P p;
            setValue (p, P::pOsButton, os);
            setValue (p, P::pEqLGainSlider, 4);
            setValue (p, P::pBypassBtn, 1);
            prepare (p, rate, 256);
            const auto latency = p.getLatencySamples();
            // At 96 kHz with "OS SW" off the expected latency is 0; in the other three cases it is
            // 49.
            EXPECT_EQ (latency, (rate < 88200.0 || os != 0.0f) ? 49 : 0);

            // Random input in float blocks of changing size, as a host may send.
            juce::Random random (7);
            std::vector<float> input, output;
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < 20; ++b)
            {
                // nextInt (256) gives 0 to 255, so n runs from 1 to 256 and never exceeds the
                // capacity the buffer was made with.
                const auto n = 1 + random.nextInt (256);
                buffer.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const auto x = random.nextFloat() * 2.0f - 1.0f;
                    input.push_back (x);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, -x);
                }
                p.processBlock (buffer, midi);
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }

            // Output must match the input bit for bit, shifted by exactly the latency and with
            // zeros before it, across the changing block boundaries.
            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_EQ (output[i], i < (size_t) latency ? 0.0f : input[i - (size_t) latency]) << rate << " os " << os << " at " << i;
        }
    }
}

TEST (RenderPath, LatencyEqualsTheImpulseDelay)
{
    P p;
    prepare (p, 48000.0, 512);
    const auto response = impulseResponse (p, 4096, 512);
    // The peak is found by absolute value, so an inverted impulse still counts.
    const auto peak = std::max_element (response.begin(), response.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    EXPECT_NEAR ((double) std::distance (response.begin(), peak), (double) p.getLatencySamples(), 1.0);
}

TEST (RenderPath, BandGainThroughTheWholeChain)
{
    // A sine at the band's table frequency comes out raised or lowered by the band's gain; the
    // saturators add little at this level.
    const struct { const juce::String& freqId; const juce::String& gainId; const float* freqTable; float freqStep; float gainStep; } cases[] {
        { P::pEqLFreqSlider, P::pEqLGainSlider, LBandFreqPointsArray, 3, 5 },
        { P::pEqLMFreqSlider, P::pEqLMGainSlider, LMBandFreqPointsArray, 4, -5 },
        { P::pEqMHFreqSlider, P::pEqMHGainSlider, MHBandFreqPointsArray, 2, 3 },
        { P::pEqHFreqSlider, P::pEqHGainSlider, HBandFreqPointsArray, 1, -3 },
    };

    for (const auto& c : cases)
    {
        P flat;
        prepare (flat, 48000.0, 512);
        P p;
        setValue (p, c.freqId, c.freqStep);
        setValue (p, c.gainId, c.gainStep);
        prepare (p, 48000.0, 512);

        // The table pointer only picks which band object to read back.
        auto& band = c.freqTable == LBandFreqPointsArray ? p.lBand : c.freqTable == LMBandFreqPointsArray ? p.lmBand
                   : c.freqTable == MHBandFreqPointsArray ? p.mhBand : p.hBand;
        const auto centre = band.getFreq();
        const auto t = band.getGain();
        // For t = 1 this expects 20·log10(2) ≈ 6.02 dB; for t = -1.5 it expects 20·log10(0.5) ≈
        // -6.02 dB.
        const auto expected = 20.0 * std::log10 (t >= 0 ? 1.0 + t : 1.0 + t / 3.0);

        // Subtracting the flat processor's gain at the same frequency removes whatever the rest of
        // the chain does there.
        const auto measured = sineGainDb (p, centre, 48000.0) - sineGainDb (flat, centre, 48000.0);
        // With expected 6 dB and getRandDepth() 2.4 the tolerance is 0.35 + 1.5 = 1.85 dB.
        EXPECT_NEAR (measured, expected, 0.35 + 0.25 * std::abs (expected) * band.getRandDepth() / 2.4) << c.gainId;
    }
}

TEST (RenderPath, UltrasonicFilterAbove48kHzOnly)
{
    P high;
    setValue (high, P::pOsButton, 0);
    prepare (high, 96000.0, 512);
    EXPECT_EQ (high.getLatencySamples(), 0);
    // At 96 kHz with "OS SW" off there is no latency, yet a 44 kHz sine still loses more than 3
    // dB.
    EXPECT_LT (sineGainDb (high, 44000.0, 96000.0), -3.0);

    P normal;
    prepare (normal, 48000.0, 512);
    // At 48 kHz with default settings a 1 kHz sine passes within 0.3 dB.
    EXPECT_NEAR (sineGainDb (normal, 1000.0, 48000.0), 0.0, 0.3);
}

TEST (RenderPath, NonFiniteInputDoesNotLatch)
{
    P p;
    for (const auto& id : { P::pEqLGainSlider, P::pEqMHGainSlider, P::pEqHGainSlider })
        setValue (p, id, 3);
    setValue (p, P::pHpfSlider, 2);
    setValue (p, P::pLpfSlider, 1);
    prepare (p, 48000.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (int b = 0; b < 100; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (c, i, b >= 10 && b < 14 ? bad[(i + b) % 3] : 0.1f * std::sin ((float) (b * 128 + i) * 0.05f));
        p.processBlock (buffer, midi);
        // 38 blocks of 128 samples are 4864 samples, about 101 ms at 48 kHz; blocks before that
        // are not checked.
        if (b >= 14 + 38)   // 100 ms after the burst
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << b;
    }
}

TEST (RenderPath, EveryRateAndBlockSizeGivesFiniteOutput)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        P p;
        setValue (p, P::pPeakLowShelfSlider, 0);
        setValue (p, P::pEqLFreqSlider, 6);
        setValue (p, P::pEqLGainSlider, 5);
        setValue (p, P::pEqHFreqSlider, 6);
        setValue (p, P::pEqHGainSlider, -5);
        setValue (p, P::pLpfSlider, 3);
        setValue (p, P::pHpfSlider, 4);
        setValue (p, P::pBiasSlider, 36);
        prepare (p, rate, 512);

        // The buffer is made at 8192 once, so the later setSize calls with avoidReallocating keep
        // its storage while blocks run larger than the 512 prepared.
        juce::AudioBuffer<double> buffer (2, 8192);
        juce::MidiBuffer midi;
        juce::Random random (3);
        // One processor takes every size in turn, so its state carries from one block size to the
        // next.
        for (const int n : { 1, 7, 64, 512, 4096, 8192, 333 })
        {
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, random.nextDouble() * 2.0 - 1.0);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << rate << " block " << n;
        }
    }
}

TEST (RenderPath, BiasRampTakesTheSameTimeAtEveryBlockSize)
{
    std::vector<int> samplesToSettle;
    for (const int block : { 32, 256, 4096 })
    {
        P p;
        prepare (p, 48000.0, block);
        // Set after prepare, the new bias reaches driveInGain as a ramp rather than at once.
        setValue (p, P::pBiasSlider, 24);

        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        int processed = 0;
        // 10^1.2 ≈ 15.85 is rounded through float; the 1e-9 check only passes if getGain matches
        // this rounded value.
        const auto target = (double) (float) std::pow (10.0, 0.05 * 24.0);
        // The loop stops after 60 s of audio even if the gain never arrives.
        while (std::abs (p.driveInGain->getGain() - target) > 1.0e-9 && processed < 48000 * 60)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            // Counting whole blocks overshoots the true settling point by up to one block, hence
            // the 4096 tolerance.
            processed += block;
        }
        samplesToSettle.push_back (processed);
    }

    // 48 steps of 500 samples each: 24000 samples, give or take one block.
    for (size_t i = 0; i < samplesToSettle.size(); ++i)
        EXPECT_NEAR (samplesToSettle[i], 24000, 4096) << i;
    // The two smaller block sizes must also agree with each other within 256 samples.
    EXPECT_NEAR (samplesToSettle[0], samplesToSettle[1], 256);
}

TEST (RenderPath, MetersHoldThenFallAndResetOnEmptyBlocks)
{
    P p;
    prepare (p, 44100.0, 441);
    juce::AudioBuffer<double> buffer (2, 441);
    juce::MidiBuffer midi;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 441; ++i)
            buffer.setSample (c, i, 0.5 * std::sin (i * 0.3));
    p.processBlock (buffer, midi);
    p.timerCallback (7);
    // A 0.5 peak reads 20·log10(0.5) ≈ -6.02 dB.
    EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.5), 0.1);
    EXPECT_GT (p.getInputLevelReading(), -12.0f);

    // Silence: the peak holds until the hold timer expires, then falls to -60 dB over 2 s.
    for (int tick = 0; tick < 10; ++tick)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        p.timerCallback (7);
    }
    EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.5), 0.1);
    EXPECT_LT (p.getInputLevelReading(), -99.0f);   // the fast meter fell to -100 within 0.2 s

    // Firing timers 8 and 9 by hand ends the hold; the 40 silent ticks that follow bring the peak
    // down to the floor.
    p.timerCallback (8);
    p.timerCallback (9);
    for (int tick = 0; tick < 40; ++tick)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        p.timerCallback (7);
    }
    EXPECT_FLOAT_EQ (p.getInputPeakReading(), -60.0f);

    // An empty block puts every meter on the floor.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 441; ++i)
            buffer.setSample (c, i, 0.9);
    // A loud 0.9 block first, so the floor reached after the empty block comes from the empty
    // block and not from earlier silence.
    p.processBlock (buffer, midi);
    p.timerCallback (7);
    juce::AudioBuffer<double> empty (2, 0);
    p.processBlock (empty, midi);
    p.timerCallback (7);
    EXPECT_FLOAT_EQ (p.getOutputPeakReading(), -60.0f);
    EXPECT_FLOAT_EQ (p.getInputPeakReading(), -60.0f);
}

TEST (RenderPath, MonoBusMetersTheLeftChannelOnly)
{
    P p;
    prepare (p, 44100.0, 512, 1);
    juce::AudioBuffer<double> buffer (1, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.25 * std::sin (i * 0.1));
    p.processBlock (buffer, midi);
    p.timerCallback (7);
    EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.25), 0.1);
    // Only channel 0 is metered on a mono bus, so the right peak stays at its -60 floor.
    EXPECT_EQ (p.inPeakR.getCurrentValue(), -60.0);
}

TEST (RenderPath, OneFloatBlockAt44kHzEndToEnd)
{
    // 44.1 kHz, "OS SW" off, a stereo block of 512 single-precision samples: the bands still run at
    // twice the rate, the latency is reported, and the meters show the block once timer 7 ticks.
    P p;
    setValue (p, P::pOsButton, 0);
    setValue (p, P::pEqLMGainSlider, 2);
    // Single precision is chosen before prepare, so the float processBlock path is the one that
    // gets prepared.
    p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    prepare (p, 44100.0, 512);
    EXPECT_TRUE (p.bandsOversampled());
    // 88200 is twice 44100: the bands run oversampled even with "OS SW" off.
    EXPECT_EQ (p.lmBand.getSampleRate(), 88200.0);
    EXPECT_EQ (p.getLatencySamples(), 49);

    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (c, i)));

    p.timerCallback (7);
    EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.5), 0.05);
    EXPECT_GT (p.getOutputPeakReading(), -20.0f);
}
