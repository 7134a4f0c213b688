// Shows that the processing functions never touch the heap once prepared. The global allocation
// functions are replaced for the whole test binary (RealtimeHooks.cpp); they only count while a
// thread has armed them.

#include "BandFilter.h"
#include "H617.h"
#include "MDelayLine2.h"
#include "MSIIR.h"
#include "MasterGain.h"
#include "O2.h"
#include "OversamplingStage.h"
#include "Soul.h"
#include "dsp/RealtimeHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

TEST (Allocation, CountingSeesAnAllocation)
{
    RealtimeHooks::Counts counts;
    {
        RealtimeHooks::ArmedScope armed;
        int* volatile p = new int (3);   // volatile: the pair cannot be elided
        delete p;
        counts = armed.counts();
    }
    EXPECT_EQ (counts.allocations, 1);
    EXPECT_EQ (counts.deallocations, 1);
}

TEST (Allocation, NoneWhileProcessing)
{
    constexpr double fs = 44100.0;
    constexpr int block = 512;
    const juce::dsp::ProcessSpec spec { fs, block, 2 };

    BandFilter<double> band ("LBand");
    band.prepare ({ 2 * fs, 2 * block, 2 });
    band.setFreqAndQ (3000.0, 0.7);
    band.setGain (1.5);
    band.setRandDepth (4.0);

    stk::Stk context;
    H_617 bias;
    bias.prepare (fs, 11.0f, H_617::sineCascade, context);
    bias.setVolume (0.2f);
    Soul soul (context);
    soul.prepare (fs);
    O2 o2 (context);
    o2.prepare (fs);
    MasterGain gain;
    MDelayLine2 delay;
    delay.prepare (spec);
    delay.setDelay (0, 49.0);
    delay.setDelay (1, 49.0);
    MSIIR ultrasonic;
    ultrasonic.prepare ({ 96000.0, block, 2 });
    OversamplingStage oversampler (2);
    oversampler.prepare (2, block);

    juce::AudioBuffer<double> buffer (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            buffer.setSample (ch, i, 0.5 * std::sin (0.03 * i));

    // The processing runs on its own thread, like a host's audio thread (so setRandTime cannot restart
    // the timer there); only that thread counts.
    long allocations = -1;
    std::thread audioThread ([&]
    {
    RealtimeHooks::ArmedScope armed;
    for (int round = 0; round < 20; ++round)
    {
        juce::dsp::AudioBlock<double> audio (buffer);
        oversampler.processOversampled (audio, [&band] (juce::dsp::AudioBlock<double>& up)
        {
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
                    up.setSample ((int) ch, (int) i, band.processSample ((int) ch, up.getSample ((int) ch, (int) i)));
        });
        band.snapToZero();

        // Parameter changes applied on the audio thread at the start of a block, with their
        // crossfade, and the drift clock also stay off the heap.
        band.beginCrossfade();
        band.setGain (1.0 + 0.01 * round);
        band.setFreq (2000.0 + round);
        band.setRandTime (60.0);
        band.timerCallback (band.randTimerId);
        band.advanceDriftClock (block);

        gain.setGain (0.9);
        gain.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                bias.renderSample (*buffer.getWritePointer (ch, i), ch);
        bias.setVolume (0.1f + 0.01f * (float) round);
        soul.process (buffer);
        o2.process (buffer);
        delay.process (buffer);
        ultrasonic.process (buffer);
    }
    allocations = armed.counts().allocations + armed.counts().deallocations;
    });
    audioThread.join();

    EXPECT_EQ (allocations, 0);
}
