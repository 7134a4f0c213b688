// Three threads on one processor, as in a host: the audio thread runs processBlock, an automation
// thread moves every parameter, and the message thread runs the processor's timers and saves and
// restores the state. Run under ThreadSanitizer (scripts/sanitize.sh) this shows the hand-overs;
// in the plain build it shows that the output stays finite and nothing deadlocks.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
    struct Run
    {
        double rate;
        int block;
        int channels;
        bool doublePrecision;
    };

    class ProcessorConcurrency : public ::testing::TestWithParam<Run> {};

    template <typename Sample>
    void audioLoop (PluginProcessor& p, const Run& run, std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<bool>& finite)
    {
        juce::AudioBuffer<Sample> buffer (run.channels, run.block);
        juce::MidiBuffer midi;
        std::mt19937 random (3);
        std::uniform_real_distribution<Sample> noise (-0.5, 0.5);
        std::uniform_int_distribution<int> size (0, run.block);

        while (! stop.load())
        {
            // Every few blocks a shorter one, now and then an empty one.
            const auto n = blocks.load() % 5 == 4 ? size (random) : run.block;
            buffer.setSize (run.channels, n, false, false, true);
            for (int c = 0; c < run.channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, noise (random));
            p.processBlock (buffer, midi);
            for (int c = 0; c < run.channels; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite ((double) buffer.getSample (c, i)))
                        finite = false;
            ++blocks;
        }
    }
}

TEST_P (ProcessorConcurrency, AudioAutomationTimersAndStateTogether)
{
    const auto run = GetParam();
    PluginProcessor p;
    ProcessorTest::prepare (p, run.rate, run.block, run.channels);

    juce::MemoryBlock initialState;
    p.getStateInformation (initialState);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<long> blocks { 0 }, automations { 0 };

    std::thread audio ([&]
    {
        if (run.doublePrecision)
            audioLoop<double> (p, run, stop, blocks, finite);
        else
            audioLoop<float> (p, run, stop, blocks, finite);
    });

    std::thread automation ([&]
    {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        const auto& parameters = p.getParameters();
        while (! stop.load())
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (value (random));
                parameter->endChangeGesture();
            }
            ++automations;
            std::this_thread::yield();
        }
    });

    // The message thread: the meter, hold and red-dot timers, state saves and restores, the
    // readings an editor polls, and the framework's own timers (parameter attachments, drift).
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    int round = 0;
    while (juce::Time::getMillisecondCounter() < end || blocks.load() < 50 || automations.load() < 20)
    {
        for (int id : { 0, 7, 8, 9 })
            p.timerCallback (id);

        juce::MemoryBlock state;
        p.getStateInformation (state);
        if (round % 3 == 0)
            p.setStateInformation (state.getData(), (int) state.getSize());
        if (round % 5 == 0)
            p.setStateInformation (initialState.getData(), (int) initialState.getSize());

        juce::ignoreUnused (p.getInputPeakReading(), p.getInputLevelReading(),
                            p.getOutputPeakReading(), p.getOutputLevelReading(), p.getLatencySamples());

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        ++round;
    }

    stop = true;
    audio.join();
    automation.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (round, 10);
}

INSTANTIATE_TEST_SUITE_P (Hosts, ProcessorConcurrency,
                          ::testing::Values (Run { 44100.0, 256, 2, true }, Run { 48000.0, 64, 1, false },
                                             Run { 96000.0, 512, 2, false }),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.block)
                                     + (info.param.channels == 1 ? "_mono" : "_stereo")
                                     + (info.param.doublePrecision ? "_double" : "_float");
                          });

TEST (ProcessorLatency, AChangeOnAnotherThreadIsReportedOnTheMessageThread)
{
    // The framework's latency value is a plain int that hosts read on the message thread: a switch
    // made by a host's automation thread must not write it there, but the meter timer publishes it.
    PluginProcessor p;
    ProcessorTest::prepare (p, 96000.0, 256);
    ASSERT_EQ (p.getLatencySamples(), 49);   // "OS SW" on at 96 kHz

    std::thread automation ([&p] { ProcessorTest::setValue (p, PluginProcessor::pOsButton, 0.0f); });
    automation.join();
    EXPECT_EQ (p.getLatencySamples(), 49);
    p.timerCallback (7);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // On the message thread itself the change is reported at once.
    ProcessorTest::setValue (p, PluginProcessor::pOsButton, 1.0f);
    EXPECT_EQ (p.getLatencySamples(), 49);
}

TEST (ProcessorMeters, PreparingOnAnotherThreadLeavesTheMetersToTheMessageThread)
{
    // Hosts may prepare on a thread of their own while the plug-in's message thread runs the meter
    // timer: the meters are reset by that timer, never by the preparing thread.
    PluginProcessor p;
    ProcessorTest::prepare (p, 48000.0, 512);
    juce::AudioBuffer<double> loud (2, 512);
    juce::MidiBuffer midi;
    ProcessorTest::fillSine (loud, 1000.0, 48000.0, 0.5, 0);
    p.processBlock (loud, midi);
    p.timerCallback (7);
    const auto peak = p.getInputPeakReading();
    ASSERT_GT (peak, -10.0f);

    std::atomic<bool> prepared { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 20; ++i)
            p.prepareToPlay (i % 2 == 0 ? 44100.0 : 96000.0, 256);
        prepared = true;
    });
    while (! prepared.load())
        p.timerCallback (7);   // the meter timer keeps running meanwhile
    host.join();

    p.prepareToPlay (44100.0, 256);   // this thread is the message thread: reset at once
    EXPECT_EQ (p.getInputPeakReading(), -60.0f);

    std::thread again ([&] { p.processBlock (loud, midi); p.prepareToPlay (48000.0, 512); });
    again.join();
    p.timerCallback (7);
    EXPECT_EQ (p.getInputPeakReading(), -60.0f);
}
