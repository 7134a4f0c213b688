// The battery a plug-in validator runs, against the built VST3 and LV2 binaries: many instances,
// editors, every rate and block size, latency and bypass timing, state round trips, automation
// from other threads, parameter texts, silence and denormals, non-finite input, odd block sizes,
// preparation cycles, concurrent instances without cross-talk, and channel layouts.
//
// About comparing outputs of two instances: every band's wet gain drifts at random by design (a
// timer redraws it up to randDepth percent above the nominal gain, from a generator seeded per
// instance), so two instances with identical settings never give bit-identical output. The
// comparisons below use the drift's own bound: each drifting band can move its wet part by at most
// its depth, and the transformer high-pass, whose wet part is the whole signal, by 0.5 % at the
// default "EQ Mult." step. Where the bands are flat (gain step 0 has no wet part at all), two
// instances may therefore differ by at most about 0.5 % + the transformer peak's small share,
// and the tolerance below is 1 % relative RMS; with boosted bands, see StateRoundTripAfterRandomAutomation.
#include "HostTestSupport.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <numeric>
#include <thread>

using namespace HostTest;

namespace
{
    constexpr double flatSettingsTolerance = 0.01;

    int measuredImpulseDelay (juce::AudioPluginInstance& plugin, double rate, int block)
    {
        // An impulse after the filters settled on silence; the delay is where the output peaks.
        const int at = juce::jmax (2 * block, (int) (0.1 * rate));
        const int total = at + juce::jmax (2 * block, (int) (0.05 * rate));
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int peakAt = -1;
        float peak = 0.0f;
        for (int start = 0; start < total; start += block)
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                if (at >= start && at < start + block)
                    buffer.setSample (c, at - start, 0.5f);
            plugin.processBlock (buffer, midi);
            for (int i = juce::jmax (0, at - start); i < block; ++i)
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakAt = start + i;
                }
        }
        return peakAt - at;
    }

    // Moves every parameter to a random step other than its default, so that a parameter missing
    // from a saved state shows up as a default value after restoring it. Returns the values set.
    std::vector<float> automateEveryParameter (juce::AudioPluginInstance& plugin, std::mt19937& random, bool includeBypass,
                                               Format format = Format::vst3)
    {
        std::vector<float> values;
        // An LV2 host bypasses through the enabled port, which the LV2 wrapper copies into the
        // bypass parameter; the parameter itself is not offered to LV2 hosts.
        if (format == Format::lv2)
            hostBypass (plugin, format)->setValueNotifyingHost (includeBypass ? 1.0f : 0.0f);

        for (auto* p : ownParameters (plugin))
        {
            const auto steps = stepsOf (p);
            const auto isBypass = p->getName (100) == "Bypass";
            std::uniform_int_distribution<int> step (0, steps - 1);
            float v = p->getDefaultValue();
            if (isBypass && ! includeBypass)
                v = 0.0f;
            else
                for (int tries = 0; tries < 20 && v == p->getDefaultValue(); ++tries)
                    v = (float) step (random) / (float) (steps - 1);
            p->setValueNotifyingHost (v);
            values.push_back (v);
        }
        return values;
    }

    // The impulse peaks exactly at the reported latency. Above 48 kHz the ultrasonic low-pass runs
    // too: a minimum-phase filter, it delays the peak of a click by a sample or two more without
    // being a latency (nothing a host could compensate; its low-frequency delay is well under a
    // sample), so there the peak may lie up to two samples later.
    void expectImpulseDelay (int measured, int latency, double rate)
    {
        if (rate <= 48000.0)
            EXPECT_EQ (measured, latency) << rate << " Hz";
        else
        {
            EXPECT_GE (measured, latency) << rate << " Hz";
            EXPECT_LE (measured, latency + 2) << rate << " Hz";
        }
    }

    void expectDenormalFree (const std::vector<float>& v, const char* what)
    {
        const auto denormals = std::count_if (v.begin(), v.end(), [] (float x)
                                              { return x != 0.0f && std::abs (x) < std::numeric_limits<float>::min(); });
        EXPECT_EQ (denormals, 0) << what;
    }
}

//==============================================================================
TEST_P (PerFormat, ManyInstancesOpenAndClose)
{
    // One after another, then sixteen open together.
    for (int i = 0; i < 8; ++i)
    {
        auto plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, 44100.0, 256);
        EXPECT_TRUE (allFinite (render (*plugin, i, 512, 256, 44100.0)));
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> open;
    for (int i = 0; i < 16; ++i)
    {
        open.push_back (load (GetParam()));
        ASSERT_NE (open.back(), nullptr);
        prepare (*open.back(), 48000.0, 128);
    }
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_TRUE (allFinite (render (*open[i], (int) i, 256, 128, 48000.0)));
    open.clear();

    // At the same time: four threads each open, process and close instances. As in a host, the
    // instances are created, prepared and destroyed on the message thread (JUCE's VST3 host posts
    // messages to an instance's own helpers and its LV2 host re-instantiates in prepareToPlay, so
    // neither may be torn down elsewhere); the processing runs on the four threads.
    const auto onMessageThread = [] (std::function<void()> step)
    {
        juce::WaitableEvent done;
        juce::MessageManager::callAsync ([&] { step(); done.signal(); });
        done.wait();
    };
    const auto hostStep = [&] (std::function<void()> step) { onMessageThread (std::move (step)); };
    std::atomic<int> failures { 0 }, finished { 0 };
    std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
    for (int t = 0; t < 4; ++t)
        formats.push_back (separateFormat (GetParam()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 3; ++i)
            {
                std::unique_ptr<juce::AudioPluginInstance> plugin;
                hostStep ([&]
                {
                    juce::String error;
                    plugin = formats[(size_t) t]->createInstanceFromDescription (*describe (GetParam()), 44100.0, 256, error);
                    if (plugin != nullptr)
                    {
                        plugin->setPlayConfigDetails (2, 2, 44100.0, 256);
                        plugin->prepareToPlay (44100.0, 256);
                    }
                });
                if (plugin == nullptr) { ++failures; continue; }
                if (! allFinite (render (*plugin, t * 10 + i, 1024, 256, 44100.0)))
                    ++failures;
                hostStep ([&] { plugin->releaseResources(); plugin.reset(); });
            }
            ++finished;
        });

    while (finished.load() < 4)
        pumpMessages (5);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (failures.load(), 0);
}

TEST_P (PerFormat, EditorCreatedAndDestroyedRepeatedly)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 44100.0, 512);
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 6; ++round)
    {
        // As a host does: the plug-in's editor inside a window of the host's own.
        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        auto window = std::make_unique<juce::DocumentWindow> ("Kestrin", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (editor, true);
        window->setVisible (true);
        pumpMessages (60);
        // Audio and automation go on while the editor is open.
        byName (*plugin, "EQ L Gain")->setValueNotifyingHost ((float) round / 10.0f);
        EXPECT_TRUE (allFinite (render (*plugin, round, 1024, 512, 44100.0)));
        // Hidden first, and its window events handled, before it goes: JUCE 7.0.5's X11 embedding
        // answers a resize with a deferred call into itself, which must not be left pending when
        // the editor is deleted.
        window->setVisible (false);
        pumpMessages (60);
        window.reset();
        pumpMessages (20);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
}

//==============================================================================
TEST_P (PerFormat, EveryRateAndBlockSizeGivesFiniteOutputAndTheReportedLatency)
{
    const double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    const int blocks[] { 1, 7, 64, 512, 4096, 8192 };

    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (auto rate : rates)
    {
        prepare (*plugin, rate, 512);
        const auto latency = reportedLatency (*plugin, 512);
        EXPECT_GE (latency, 0) << rate;
        expectImpulseDelay (measuredImpulseDelay (*plugin, rate, 512), latency, rate);

        for (auto block : blocks)
        {
            prepare (*plugin, rate, block);
            EXPECT_EQ (reportedLatency (*plugin, block), latency) << rate << " Hz, block " << block;
            const auto total = juce::jmax (3 * block, (int) (0.03 * rate));
            const auto out = render (*plugin, block, total, block, rate);
            EXPECT_TRUE (allFinite (out)) << rate << " Hz, block " << block;
            EXPECT_GT (rms (out.data(), out.size()), 0.01) << rate << " Hz, block " << block;
        }

        // Blocks whose size changes on every call, up to the prepared maximum.
        prepare (*plugin, rate, 8192);
        std::mt19937 random ((unsigned) rate);
        std::uniform_int_distribution<int> size (1, 8192);
        juce::AudioBuffer<float> buffer (2, 8192);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        bool finite = true;
        while (position < (juce::int64) (0.2 * rate))
        {
            const auto n = size (random);
            buffer.setSize (2, n, false, false, true);
            fillSignal (buffer, 3, position, rate);
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (buffer.getSample (c, i));
            position += n;
        }
        EXPECT_TRUE (finite) << rate << " Hz, changing block sizes";
        expectImpulseDelay (measuredImpulseDelay (*plugin, rate, 1000), latency, rate);
    }
}

TEST_P (PerFormat, LatencyIsTheImpulseDelayAndBypassIsTheInputDelayedByIt)
{
    for (auto rate : { 44100.0, 96000.0 })
    {
        for (auto oversampling : { 1.0f, 0.0f })
        {
            auto plugin = load (GetParam(), rate, 256);
            ASSERT_NE (plugin, nullptr);
            byName (*plugin, "OS SW")->setValueNotifyingHost (oversampling);
            prepare (*plugin, rate, 256);
            juce::AudioBuffer<float> warmUp (2, 256);
            juce::MidiBuffer midi;
            warmUp.clear();
            plugin->processBlock (warmUp, midi);   // LV2 takes parameter changes with a block
            prepare (*plugin, rate, 256);
            const auto latency = reportedLatency (*plugin, 256);
            const auto where = juce::String (rate) + " Hz, OS SW " + (oversampling != 0.0f ? "on" : "off");
            SCOPED_TRACE (where);
            expectImpulseDelay (measuredImpulseDelay (*plugin, rate, 256), latency, rate);

            // Bypassed, the output is the input, sample for sample, delayed by the latency.
            auto* bypass = hostBypass (*plugin, GetParam());
            ASSERT_NE (bypass, nullptr);
            bypass->setValueNotifyingHost (1.0f);
            const int total = 8192;
            juce::AudioBuffer<float> in (2, total), buffer (2, 256);
            fillSignal (in, 9, 0, rate);
            std::vector<float> out ((size_t) total);
            for (int start = 0; start < total; start += 256)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, in, c, start, 256);
                plugin->processBlock (buffer, midi);
                std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + 256, out.begin() + start);
            }
            int mismatches = 0;
            const auto crossfade = (int) std::ceil (0.02 * rate);   // the bypass fades in over 20 ms
            for (int i = latency + 512 + crossfade; i < total; ++i)   // after the bypass took effect
                mismatches += out[(size_t) i] != in.getSample (1, i - latency) ? 1 : 0;
            EXPECT_EQ (mismatches, 0) << where << ", latency " << latency;
        }
    }
}

//==============================================================================
TEST_P (PerFormat, StateRoundTripAfterRandomAutomationGivesTheSameOutput)
{
    std::mt19937 random (2024);
    for (int round = 0; round < 4; ++round)
    {
        auto first = load (GetParam());
        auto second = load (GetParam());
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        prepare (*first, 44100.0, 512);

        // A few rounds of random automation with audio in between, the last one the one saved.
        for (int k = 0; k < 3; ++k)
        {
            automateEveryParameter (*first, random, false, GetParam());
            render (*first, k, 2048, 512, 44100.0);
        }

        juce::MemoryBlock state;
        first->getStateInformation (state);
        second->setStateInformation (state.getData(), (int) state.getSize());
        prepare (*second, 44100.0, 512);
        render (*second, 1, 512, 512, 44100.0);   // LV2 reports restored values after a block
        pumpMessages (20);

        // Both start afresh, so that only the state, not the history of processing, can differ
        // (the saturators' DC trackers remember seconds of it).
        for (auto* plugin : { first.get(), second.get() })
        {
            plugin->releaseResources();
            prepare (*plugin, 44100.0, 512);
        }

        // The same step of every parameter (the VST3 host keeps the value it set on the first
        // instance, the second reports the plug-in's own value of that step).
        const auto a = ownParameters (*first), b = ownParameters (*second);
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto steps = (float) (stepsOf (a[i]) - 1);
            EXPECT_EQ (juce::roundToInt (a[i]->getValue() * steps), juce::roundToInt (b[i]->getValue() * steps)) << a[i]->getName (100).toStdString();
        }

        // Same input, output equal within the drift of the bands (see the top of this file): every
        // band that is not flat can move its wet part by at most 2.4 % (the largest depth in the
        // tables), the transformer's by at most 1.6 %; at +15 dB a bell's wet part reaches about
        // five times the signal, so 4 × 2.4 % × 5 + 2 × 1.6 % bounds the relative difference.
        // The first half second is left out: with "Smooth" on, a fresh instance's drift ramp
        // starts from zero and takes a quarter of a second to reach the band gains.
        const auto total = 3 * 44100 / 2;
        const auto outA = render (*first, 77, total, 512, 44100.0);
        const auto outB = render (*second, 77, total, 512, 44100.0);
        ASSERT_TRUE (allFinite (outA));
        const auto difference = relativeDifference (outA, outB, 44100 / 2);

        EXPECT_LT (difference, 4 * 0.024 * 5 + 2 * 0.016) << "round " << round;
        std::cout << "[ state round trip " << nameOf (GetParam()) << " round " << round
                  << " ] relative RMS difference " << difference << std::endl;
    }
}

TEST_P (PerFormat, StateRestoredIntoAFreshInstanceSavesTheSameBytesAndEveryParameter)
{
    std::mt19937 random (99);
    for (int round = 0; round < 3; ++round)
    {
        auto first = load (GetParam());
        ASSERT_NE (first, nullptr);
        prepare (*first, 44100.0, 512);
        const auto values = automateEveryParameter (*first, random, true, GetParam());
        render (*first, 1, 512, 512, 44100.0);
        pumpMessages (20);

        juce::MemoryBlock state;
        first->getStateInformation (state);

        // A fresh instance restores it; an LV2 host also restores its own port values, here the
        // enabled port, which the wrapper writes into the bypass parameter at every block.
        const auto restore = [&] (const juce::MemoryBlock& from)
        {
            auto fresh = load (GetParam());
            fresh->setStateInformation (from.getData(), (int) from.getSize());
            if (GetParam() == Format::lv2)
                hostBypass (*fresh, GetParam())->setValueNotifyingHost (hostBypass (*first, GetParam())->getValue());
            prepare (*fresh, 44100.0, 512);
            render (*fresh, 1, 512, 512, 44100.0);
            pumpMessages (20);
            return fresh;
        };
        auto fresh = restore (state);
        ASSERT_NE (fresh, nullptr);

        // Every parameter was moved off its default, so one missing from the state fails here: it
        // must sit on exactly the step that was set.
        const auto restored = ownParameters (*fresh);
        ASSERT_EQ (restored.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto name = restored[i]->getName (100).toStdString();
            const auto steps = (float) (stepsOf (restored[i]) - 1);
            EXPECT_EQ (juce::roundToInt (restored[i]->getValue() * steps), juce::roundToInt (values[i] * steps)) << name;
            EXPECT_LT (std::abs (restored[i]->getValue() - values[i]), 0.25f / steps) << name;
            EXPECT_NE (restored[i]->getValue(), restored[i]->getDefaultValue()) << name;
        }

        // Saved again, the same bytes; and restored once more, the very same values.
        juce::MemoryBlock again;
        fresh->getStateInformation (again);
        EXPECT_EQ (again, state) << "round " << round;

        auto second = restore (again);
        const auto twice = ownParameters (*second);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (twice[i]->getValue(), restored[i]->getValue()) << restored[i]->getName (100).toStdString();
    }
}

//==============================================================================
TEST_P (PerFormat, AutomationFromAnotherThreadWhileProcessing)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 48000.0, 128);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (juce::int64 position = 0; ! stop.load(); position += 128)
        {
            fillSignal (buffer, 5, position, 48000.0);
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (17);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        const auto parameters = ownParameters (*plugin);
        for (int round = 0; round < 300; ++round)
            for (auto* p : parameters)
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (value (random));
                p->endChangeGesture();
            }
    });

    automation.join();
    while (blocks.load() < 200)
        pumpMessages (5);
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}

TEST_P (PerFormat, ParameterTextsRoundTripOnTheSameStep)
{
    // A text read back through text-to-value lands on the same step and shows the same text,
    // wherever the text is the parameter's own value: JUCE's LV2 host shows plain numbers for every
    // parameter; through VST3 the continuous controls ("M. Out", "BIAS") and the bypass switch show
    // their value, while the stepped controls show a frequency or a gain and read a typed number as
    // a step (typing "50.0" into "HPF" asks for step 50), so they are left out there.
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    for (auto* p : ownParameters (*plugin))
    {
        const auto steps = stepsOf (p);
        const auto name = p->getName (100).toStdString();
        ASSERT_GE (steps, 2) << name;
        if (p->getText (0.0f, 100) == p->getText (1.0f, 100))
            continue;   // InfoDump shows a blank on both steps: nothing to read back
        if (GetParam() == Format::vst3 && name != "M. Out" && name != "BIAS" && name != "Bypass")
            continue;
        const auto stride = juce::jmax (1, steps / 200);   // the two long ranges: every 12th or 36th step
        for (int s = 0; s < steps; s += (s + stride < steps || s == steps - 1) ? stride : steps - 1 - s)
        {
            const auto value = (float) s / (float) (steps - 1);
            const auto text = p->getText (value, 100);
            const auto back = p->getValueForText (text);
            EXPECT_EQ (juce::roundToInt (back * (float) (steps - 1)), s) << name << " step " << s << " '" << text << "'";
            EXPECT_EQ (p->getText (back, 100), text) << name << " step " << s;
            if (s == steps - 1)
                break;
        }
    }
}

//==============================================================================
TEST_P (PerFormat, SilenceGivesSettledOutputWithoutDenormalsOrRisingCost)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    // Boosted bands and the saturators driven: their states take the longest to decay.
    byName (*plugin, "EQ L Gain")->setValueNotifyingHost (1.0f);
    byName (*plugin, "EQ H Gain")->setValueNotifyingHost (1.0f);
    byName (*plugin, "BIAS")->setValueNotifyingHost (1.0f);
    prepare (*plugin, 44100.0, 256);
    render (*plugin, 4, 44100, 256, 44100.0);   // one second of signal first

    constexpr int block = 256;
    constexpr int blocks = 30 * 44100 / block;  // thirty seconds of silence
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> last;
    std::vector<double> seconds;
    seconds.reserve (blocks);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            std::fill (buffer.getWritePointer (c), buffer.getWritePointer (c) + block, 0.0f);   // not marked silent
        const auto start = std::chrono::steady_clock::now();
        plugin->processBlock (buffer, midi);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

        std::vector<float> out (buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        expectDenormalFree (out, "silent input");
        if (b >= blocks - 44100 / block)
            last.insert (last.end(), out.begin(), out.end());
    }

    // After thirty seconds the output is silent, or at most a tiny settled level without DC.
    ASSERT_TRUE (allFinite (last));
    const auto peak = std::abs (*std::max_element (last.begin(), last.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    const auto mean = std::accumulate (last.begin(), last.end(), 0.0) / (double) last.size();
    EXPECT_LT (peak, 1.0e-4f);
    EXPECT_LT (std::abs (mean), 1.0e-6);

    // CPU on long silence: reported, not asserted (wall-clock on a shared machine).
    const auto median = [] (std::vector<double> v) { std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end()); return v[v.size() / 2]; };
    const auto early = median (std::vector<double> (seconds.begin() + 20, seconds.begin() + 420));
    const auto late = median (std::vector<double> (seconds.end() - 400, seconds.end()));
    std::cout << "[ silence " << nameOf (GetParam()) << " ] median time per block early " << early * 1.0e6
              << " us, after 30 s " << late * 1.0e6 << " us, ratio " << late / early << std::endl;
    RecordProperty ("silenceCostRatio", juce::String (late / early, 3).toStdString());
}

TEST_P (PerFormat, NonFiniteBurstDoesNotLatch)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    byName (*plugin, "EQ LM Gain")->setValueNotifyingHost (0.9f);
    prepare (*plugin, rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    const auto run = [&] (int count, bool burst)
    {
        std::vector<float> out;
        for (int b = 0; b < count; ++b, position += block)
        {
            fillSignal (buffer, 2, position, rate);
            if (burst)
                for (int i = 0; i < block; i += 3)
                {
                    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
                    buffer.setSample (0, i, bad[(i / 3) % 3]);
                    buffer.setSample (1, i, bad[(i / 3 + 1) % 3]);
                }
            plugin->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        }
        return out;
    };

    const auto before = run (40, false);
    run (8, true);
    run ((int) (0.1 * rate / block) + 1, false);   // within 100 ms
    const auto after = run (40, false);
    EXPECT_TRUE (allFinite (after));
    EXPECT_NEAR (rms (after.data(), after.size()), rms (before.data(), before.size()), 0.2 * rms (before.data(), before.size()));
}

TEST_P (PerFormat, EmptyBlocksAndBlocksLargerThanPrepared)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 44100.0, 512);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> empty (2, 0);
    plugin->processBlock (empty, midi);

    // A VST3 host must not exceed the maximum block size it set up: JUCE 7.0.5's VST3 wrapper copies
    // the host's input into scratch channels of exactly that size before the plug-in runs, so a
    // larger block overruns them there. The processor itself slices any block (kestrin_tests), and
    // through the LV2 wrapper, which hands the host's buffers straight over, so does the plug-in.
    const std::vector<int> sizes = GetParam() == Format::lv2 ? std::vector<int> { 513, 2000, 8192, 20000 }
                                                             : std::vector<int> { 512 };
    for (auto n : sizes)
    {
        juce::AudioBuffer<float> big (2, n);
        fillSignal (big, n, 0, 44100.0);
        plugin->processBlock (big, midi);
        std::vector<float> out (big.getReadPointer (0), big.getReadPointer (0) + n);
        EXPECT_TRUE (allFinite (out)) << n;
        EXPECT_GT (rms (out.data() + n / 2, (size_t) (n - n / 2)), 0.01) << n;
        plugin->processBlock (empty, midi);
    }
    EXPECT_TRUE (allFinite (render (*plugin, 1, 4096, 512, 44100.0)));
}

TEST_P (PerFormat, PreparingAgainWithoutReleaseAndAHundredCycles)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 44100.0, 512);
    prepare (*plugin, 96000.0, 64);
    prepare (*plugin, 48000.0, 1024);
    const auto reference = render (*plugin, 1, 4800, 1024, 48000.0);
    EXPECT_TRUE (allFinite (reference));

    const double rates[] { 44100.0, 48000.0, 96000.0, 22050.0 };
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        const auto rate = rates[cycle % 4];
        const auto block = 32 << (cycle % 6);
        plugin->setPlayConfigDetails (2, 2, rate, block);
        plugin->prepareToPlay (rate, block);
        const auto out = render (*plugin, cycle, 2 * block, block, rate);
        ASSERT_TRUE (allFinite (out)) << cycle;
        plugin->releaseResources();
    }

    // Still the same plug-in afterwards.
    prepare (*plugin, 48000.0, 1024);
    const auto again = render (*plugin, 1, 4800, 1024, 48000.0);
    EXPECT_LT (relativeDifference (reference, again, 2400), flatSettingsTolerance);
}

//==============================================================================
TEST_P (PerFormat, ThirtyTwoInstancesInRandomOrderOnSeveralThreadsWithoutCrossTalk)
{
    constexpr int count = 32, block = 256, blocksEach = 24;
    constexpr double rate = 44100.0;
    std::mt19937 random (1234);

    // The reference: each signal through an instance of its own, nothing else running.
    std::vector<std::vector<float>> reference;
    for (int i = 0; i < count; ++i)
    {
        auto plugin = load (GetParam(), rate, block);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate, block);
        reference.push_back (render (*plugin, i, block * blocksEach, block, rate));
    }

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::atomic<int> state { 0 };   // 0 absent, 1 idle, 2 processing, 3 finished, 4 destroyed
        int blocksDone = 0;
        std::vector<float> out = std::vector<float> ((size_t) (2 * block * blocksEach));
    };
    std::vector<Slot> slots (count);

    std::atomic<bool> stop { false };
    const auto threads = 2 + (int) (random() % 3);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
        {
            std::mt19937 pick ((unsigned) t);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                auto& slot = slots[pick() % count];
                int idle = 1;
                if (! slot.state.compare_exchange_strong (idle, 2))
                {
                    std::this_thread::yield();
                    continue;
                }
                const auto position = (juce::int64) slot.blocksDone * block;
                fillSignal (buffer, (int) (&slot - slots.data()), position, rate);
                slot.plugin->processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + block,
                               slot.out.begin() + c * block * blocksEach + position);
                slot.state = ++slot.blocksDone == blocksEach ? 3 : 1;
            }
        });

    // The message thread creates the instances in random order and destroys each as it finishes,
    // in whatever order that happens.
    std::vector<int> order (count);
    std::iota (order.begin(), order.end(), 0);
    std::shuffle (order.begin(), order.end(), random);
    int destroyed = 0;
    size_t next = 0;
    while (destroyed < count)
    {
        if (next < order.size())
        {
            auto& slot = slots[(size_t) order[next++]];
            slot.plugin = load (GetParam(), rate, block);
            if (slot.plugin == nullptr) { stop = true; break; }
            prepare (*slot.plugin, rate, block);
            slot.state = 1;
        }
        std::vector<int> finished;
        for (int i = 0; i < count; ++i)
            if (slots[(size_t) i].state.load() == 3)
                finished.push_back (i);
        std::shuffle (finished.begin(), finished.end(), random);
        for (auto i : finished)
        {
            slots[(size_t) i].plugin.reset();
            slots[(size_t) i].state = 4;
            ++destroyed;
        }
        pumpMessages (1);
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    ASSERT_EQ (destroyed, count);

    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE (allFinite (slots[(size_t) i].out)) << i;
        EXPECT_LT (relativeDifference (reference[(size_t) i], slots[(size_t) i].out, 0), flatSettingsTolerance)
            << "instance " << i << " (" << threads << " threads)";
    }
}

TEST_P (PerFormat, MonoAndStereoLayoutsAndTheDefaultRestored)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto defaultLayout = plugin->getBusesLayout();
    EXPECT_EQ (defaultLayout.getMainInputChannelSet(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (defaultLayout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    if (GetParam() == Format::vst3)
    {
        ASSERT_TRUE (plugin->checkBusesLayoutSupported (mono));
        ASSERT_TRUE (plugin->setBusesLayout (mono));
        plugin->prepareToPlay (44100.0, 512);
        const auto out = render (*plugin, 1, 8192, 512, 44100.0, 1);
        EXPECT_TRUE (allFinite (out));
        EXPECT_GT (rms (out.data(), out.size()), 0.05);
        plugin->releaseResources();
    }
    else
    {
        // An LV2 plug-in's ports are fixed in its bundle: the stereo pair is all it offers, and a
        // host asking for mono is refused cleanly.
        EXPECT_FALSE (plugin->setBusesLayout (mono));
    }

    ASSERT_TRUE (plugin->setBusesLayout (defaultLayout));
    EXPECT_EQ (plugin->getBusesLayout(), defaultLayout);
    plugin->prepareToPlay (44100.0, 512);
    const auto out = render (*plugin, 1, 8192, 512, 44100.0, 2);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rms (out.data(), 8192), 0.05);
    EXPECT_GT (rms (out.data() + 8192, 8192), 0.05);
}

INSTANTIATE_TEST_SUITE_P (Formats, PerFormat, ::testing::Values (Format::vst3, Format::lv2), formatTestName);
