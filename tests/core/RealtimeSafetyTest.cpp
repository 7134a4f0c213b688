// The processor's audio thread never allocates, frees or blocks: while processBlock runs (the
// first block after prepareToPlay included, with every parameter change of the block applied at
// its start) the hooks see no heap call and no mutex or semaphore call.
#include "ProcessorTestSupport.h"
#include "dsp/RealtimeHooks.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
    struct Setting
    {
        const char* name;
        double rate;
        int block, channels;
        bool doublePrecision;
        int hostBlock;      // what the host hands over; more than `block` runs the slicing path
    };

    const Setting settings[] {
        { "44k1 stereo float", 44100.0, 512, 2, false, 512 },
        { "44k1 stereo double", 44100.0, 512, 2, true, 512 },
        { "48k mono float", 48000.0, 256, 1, false, 256 },
        { "96k stereo double", 96000.0, 64, 2, true, 64 },
        { "192k stereo float, larger blocks than prepared", 192000.0, 128, 2, false, 1000 },
        { "22k05 stereo double, larger blocks than prepared", 22050.0, 32, 2, true, 77 },
    };

    // A new value for every parameter, from the same generator each run.
    void automateEveryParameter (PluginProcessor& p, std::mt19937& random)
    {
        for (auto* parameter : p.getParameters())
        {
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            parameter->setValueNotifyingHost (value (random));
        }
    }

    template <typename Sample>
    RealtimeHooks::Counts runArmed (PluginProcessor& p, const Setting& s)
    {
        juce::AudioBuffer<Sample> buffer (s.channels, s.hostBlock);
        juce::MidiBuffer midi;
        RealtimeHooks::Counts total;
        std::mt19937 random (7);
        std::uniform_real_distribution<Sample> noise (-0.5, 0.5);

        // A thread of its own, as a host's audio thread.
        std::thread audio ([&]
        {
            for (int b = 0; b < 200; ++b)
            {
                for (int c = 0; c < s.channels; ++c)
                    for (int i = 0; i < s.hostBlock; ++i)
                        buffer.setSample (c, i, noise (random));

                {
                    RealtimeHooks::ArmedScope armed;
                    p.processBlock (buffer, midi);
                    const auto c = armed.counts();
                    total.allocations += c.allocations;
                    total.deallocations += c.deallocations;
                    total.locks += c.locks;
                }

                // Between blocks, as a host's automation would: every parameter now and then, the
                // bypass and the oversampling switch on their own more often, and a 0-sample block.
                if (b % 20 == 5)
                    automateEveryParameter (p, random);
                if (b % 7 == 3)
                    ProcessorTest::setValue (p, PluginProcessor::pOsButton, (float) ((b / 7) % 2));
                if (b % 11 == 4)
                    ProcessorTest::setValue (p, PluginProcessor::pBypassBtn, (float) ((b / 11) % 2));
                if (b % 50 == 49)
                {
                    juce::AudioBuffer<Sample> empty (s.channels, 0);
                    RealtimeHooks::ArmedScope armed;
                    p.processBlock (empty, midi);
                    total.allocations += armed.counts().allocations;
                    total.deallocations += armed.counts().deallocations;
                    total.locks += armed.counts().locks;
                }
            }
        });
        audio.join();
        return total;
    }

    class RealtimeSafety : public ::testing::TestWithParam<Setting> {};
}

TEST (RealtimeSafety, TheHooksCountWhatTheyShould)
{
    RealtimeHooks::Counts heap, all;
    {
        RealtimeHooks::ArmedScope armed;
        double* volatile p = new double[4];   // volatile: the pair cannot be elided
        delete[] p;
        heap = armed.counts();

        if (RealtimeHooks::countsMallocAndLocks())
        {
            void* volatile q = malloc (16);
            free (q);
            std::mutex m;
            m.lock();
            m.unlock();
            juce::CriticalSection section;
            { const juce::ScopedLock lock (section); }
            juce::WaitableEvent event;   // a mutex and a condition variable inside
            event.signal();
            all = armed.counts();
        }
    }

    EXPECT_EQ (heap.allocations, 1);
    EXPECT_EQ (heap.deallocations, 1);
    EXPECT_EQ (heap.locks, 0);

    if (RealtimeHooks::countsMallocAndLocks())
    {
        EXPECT_EQ (all.allocations, 2);
        EXPECT_EQ (all.deallocations, 2);
        EXPECT_GE (all.locks, 6);
    }
}

TEST (RealtimeSafety, OnlyTheArmedThreadCounts)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&]
    {
        while (! go.load()) std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
        {
            int* volatile p = new int (i);
            delete p;
            std::mutex m;
            m.lock();
            m.unlock();
        }
        done = true;
    });

    RealtimeHooks::Counts counts;
    {
        RealtimeHooks::ArmedScope armed;
        go = true;
        while (! done.load()) std::this_thread::yield();
        counts = armed.counts();
    }
    other.join();
    EXPECT_EQ (counts.total(), 0);
}

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    const auto& s = GetParam();
    PluginProcessor p;
    ProcessorTest::prepare (p, s.rate, s.block, s.channels);

    // Changes made between prepareToPlay and the first block are applied inside that first block.
    std::mt19937 random (11);
    automateEveryParameter (p, random);
    ProcessorTest::setValue (p, PluginProcessor::pBypassBtn, 0.0f);

    const auto counts = s.doublePrecision ? runArmed<double> (p, s) : runArmed<float> (p, s);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.deallocations, 0);
    EXPECT_EQ (counts.locks, 0) << (RealtimeHooks::countsMallocAndLocks() ? "" : "(not counted in this build)");
}

INSTANTIATE_TEST_SUITE_P (Settings, RealtimeSafety, ::testing::ValuesIn (settings),
                          [] (const auto& info)
                          {
                              auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });
