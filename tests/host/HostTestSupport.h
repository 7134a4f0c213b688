#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <vector>

// Loading and driving the built VST3 and LV2 binaries through JUCE's hosting classes, as a host does.
namespace HostTest
{
    enum class Format { vst3, lv2 };

    inline const char* nameOf (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

    inline void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // One format object per format for the whole run, with its plug-in found once: JUCE's LV2 host
    // keeps the scanned bundles in its format object, so instances come from the one that scanned.
    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
    };

    inline Loaded& loaded (Format format)
    {
        static Loaded vst3, lv2;
        static std::once_flag vst3Once, lv2Once;
        if (format == Format::vst3)
        {
            std::call_once (vst3Once, []
            {
                vst3.format = std::make_unique<juce::VST3PluginFormat>();
                vst3.format->findAllTypesForFile (vst3.descriptions, KESTRIN_VST3_BUNDLE);
            });
            return vst3;
        }
        std::call_once (lv2Once, []
        {
            lv2.format = std::make_unique<juce::LV2PluginFormat>();
            lv2.format->searchPathsForPlugins (juce::FileSearchPath (KESTRIN_LV2_BUNDLE_DIR), true, false);
            lv2.format->findAllTypesForFile (lv2.descriptions, KESTRIN_LV2_URI);
        });
        return lv2;
    }

    inline const juce::PluginDescription* describe (Format format)
    {
        auto& l = loaded (format);
        return l.descriptions.isEmpty() ? nullptr : l.descriptions[0];
    }

    inline juce::AudioPluginFormat& formatFor (Format format) { return *loaded (format).format; }

    // A format object of its own, for a thread that loads instances while others do too: JUCE's
    // format objects are not safe to share between loading threads (each posts to the message
    // thread through one listener). Create it on the message thread.
    inline std::unique_ptr<juce::AudioPluginFormat> separateFormat (Format format)
    {
        if (format == Format::vst3)
            return std::make_unique<juce::VST3PluginFormat>();
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        lv2->searchPathsForPlugins (juce::FileSearchPath (KESTRIN_LV2_BUNDLE_DIR), true, false);
        return lv2;
    }

    inline std::unique_ptr<juce::AudioPluginInstance> load (Format format, double rate = 44100.0, int block = 512)
    {
        const auto* description = describe (format);
        if (description == nullptr)
            return nullptr;
        juce::String error;
        auto instance = formatFor (format).createInstanceFromDescription (*description, rate, block, error);
        if (instance == nullptr)
            ADD_FAILURE() << "could not load the " << nameOf (format) << ": " << error;
        return instance;
    }

    // Sets the channel layout and prepares, as a host does before playing. (Not through
    // setPlayConfigDetails: JUCE's VST3 host skips a prepareToPlay whose rate and block size equal
    // the ones already set, so the plug-in would never see the new block size.) The VST3 latency
    // reaches the host asynchronously: the message loop runs a little afterwards.
    inline void prepare (juce::AudioPluginInstance& plugin, double rate, int block, int channels = 2)
    {
        if (plugin.getTotalNumInputChannels() != channels || plugin.getTotalNumOutputChannels() != channels)
        {
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            EXPECT_TRUE (plugin.setBusesLayout (layout));
        }
        plugin.prepareToPlay (rate, block);
        pumpMessages (5);
    }

    // The plug-in's own parameters, without the designated "enabled" port JUCE's LV2 host adds.
    // VST3 hosts see all twenty (with numeric identifiers); LV2 hosts see nineteen properties, as
    // the bypass is the enabled port alone.
    inline std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
    {
        const bool lv2 = plugin.getPluginDescription().pluginFormatName == "LV2";
        std::vector<juce::AudioProcessorParameter*> result;
        for (auto* p : plugin.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (! lv2 || withId->getParameterID().contains ("qx_"))
                    result.push_back (p);
        return result;
    }

    inline juce::String idOf (juce::AudioProcessorParameter* p)
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            return withId->getParameterID();
        return {};
    }

    // By name, as both formats keep the plug-in's names (the LV2 "enabled" port is also called
    // "Bypass": the plug-in's own one is preferred).
    inline juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : ownParameters (plugin))
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // The switch a host bypasses with. VST3: the plug-in's bypass parameter. LV2: the designated
    // "enabled" port (JUCE's LV2 host lists it as one more parameter, also called "Bypass"); JUCE's
    // LV2 wrapper writes that port into the plug-in's bypass parameter before every block, so a
    // host bypasses an LV2 plug-in through the port, never through the parameter.
    inline juce::AudioProcessorParameter* hostBypass (juce::AudioPluginInstance& plugin, Format format)
    {
        if (format == Format::vst3)
            return plugin.getBypassParameter();
        const auto own = ownParameters (plugin);
        for (auto* p : plugin.getParameters())
            if (std::find (own.begin(), own.end(), p) == own.end() && p->getName (100) == "Bypass")
                return p;
        return nullptr;
    }

    // The plug-in's step count of a parameter, by name: VST3 hosts see it for the stepped controls
    // (not for "M. Out" and "BIAS"), LV2 hosts as scale points, which JUCE's LV2 host does not read.
    inline int stepsOf (juce::AudioProcessorParameter* p)
    {
        static const std::map<juce::String, int> steps {
            { "InfoDump", 2 }, { "Bypass", 2 }, { "Polarity Flip", 2 }, { "OS SW", 2 }, { "HPF", 5 }, { "LPF", 5 },
            { "EQ Mult.", 3 }, { "EQ L Band", 2 }, { "EQ H Band", 2 },
            { "EQ L Freq", 7 }, { "EQ LM Freq", 7 }, { "EQ MH Freq", 7 }, { "EQ H Freq", 7 },
            { "EQ L Gain", 11 }, { "EQ LM Gain", 11 }, { "EQ MH Gain", 11 }, { "EQ H Gain", 11 },
            { "M. Out", 2401 }, { "BIAS", 7201 }, { "Smooth", 2 },
        };
        const auto found = steps.find (p->getName (100));
        return found != steps.end() ? found->second : 0;
    }

    // The latency a host sees once it settled: JUCE's LV2 host reads the latency port after a block
    // has run, the VST3 host hears of a change through the message thread, and a change the
    // plug-in received off its message thread is published by its 50 ms meter timer.
    inline int reportedLatency (juce::AudioPluginInstance& plugin, int block)
    {
        juce::AudioBuffer<float> silence (juce::jmax (1, plugin.getTotalNumInputChannels()), block);
        juce::MidiBuffer midi;
        for (int round = 0; round < 2; ++round)
        {
            silence.clear();
            plugin.processBlock (silence, midi);
            pumpMessages (round == 0 ? 80 : 5);
        }
        return plugin.getLatencySamples();
    }

    // A deterministic test signal for one instance: a sine whose frequency depends on the seed,
    // plus a little noise, the channels different.
    inline void fillSignal (juce::AudioBuffer<float>& buffer, int seed, juce::int64 position, double rate)
    {
        const auto frequency = 110.0 * std::pow (1.12, seed % 40);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            std::mt19937 random ((unsigned) (seed * 7919 + c * 104729 + position));
            std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto t = (double) (position + i) / rate;
                buffer.setSample (c, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * frequency * t + c)) + noise (random));
            }
        }
    }

    // Renders `total` samples of fillSignal (seed) in blocks of `block`, returning channel 0 and 1
    // interleaved per channel (all of channel 0, then all of channel 1).
    inline std::vector<float> render (juce::AudioPluginInstance& plugin, int seed, int total, int block, double rate, int channels = 2)
    {
        std::vector<float> out ((size_t) (total * channels));
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += block)
        {
            const auto n = juce::jmin (block, total - start);
            buffer.setSize (channels, n, false, false, true);
            fillSignal (buffer, seed, start, rate);
            plugin.processBlock (buffer, midi);
            for (int c = 0; c < channels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out.begin() + c * total + start);
        }
        return out;
    }

    inline bool allFinite (const std::vector<float>& v)
    {
        return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
    }

    inline double rms (const float* data, size_t n)
    {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += (double) data[i] * data[i];
        return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
    }

    // RMS of the difference relative to the RMS of the first, over [from, size).
    inline double relativeDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
    {
        double diff = 0.0, ref = 0.0;
        for (size_t i = from; i < a.size() && i < b.size(); ++i)
        {
            diff += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
            ref += (double) a[i] * a[i];
        }
        return ref > 0.0 ? std::sqrt (diff / ref) : std::sqrt (diff);
    }

    class PerFormat : public ::testing::TestWithParam<Format> {};

    inline std::string formatTestName (const ::testing::TestParamInfo<Format>& info) { return nameOf (info.param); }
}
