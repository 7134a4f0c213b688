// Shows that the processing functions never touch the heap once prepared. The global allocation
// functions are replaced for the whole test binary; they only count while a thread has armed them.

#include "BandFilter.h"
#include "H617.h"
#include "MDelayLine2.h"
#include "MSIIR.h"
#include "MasterGain.h"
#include "O2.h"
#include "OversamplingStage.h"
#include "Soul.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
thread_local bool countingArmed = false;
std::atomic<long> allocationsWhileArmed { 0 };

void* allocate (std::size_t size)
{
    if (countingArmed)
        allocationsWhileArmed.fetch_add (1);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingArmed)
        allocationsWhileArmed.fetch_add (1);
    void* p = nullptr;
    if (posix_memalign (&p, std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}

struct ArmedScope
{
    ArmedScope()  { allocationsWhileArmed = 0; countingArmed = true; }
    ~ArmedScope() { countingArmed = false; }
};
} // namespace

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)               { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)             { return allocateAligned (size, a); }
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept               { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

TEST (Allocation, CountingSeesAnAllocation)
{
    ArmedScope armed;
    auto* p = new int (3);
    delete p;
    EXPECT_EQ (allocationsWhileArmed.load(), 1);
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
    ArmedScope armed;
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

        // Parameter changes applied on the audio thread at the start of a block also stay off the heap.
        band.setGain (1.0 + 0.01 * round);
        band.setFreq (2000.0 + round);
        band.setRandTime (60.0);       // not the message thread: only marks the restart
        band.timerCallback (band.randTimerId);

        gain.setGain (0.9);
        gain.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                (bias.*bias.render) (*buffer.getWritePointer (ch, i), ch);
        bias.setVolume (0.1f + 0.01f * (float) round);
        soul.process (buffer);
        o2.process (buffer);
        delay.process (buffer);
        ultrasonic.process (buffer);
    }
    allocations = allocationsWhileArmed.load();
    });
    audioThread.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (band.isTimerRestartPending());
}
