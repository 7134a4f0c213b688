#include "OfflineHost.h"
#include "ParameterText.h"
#include "StateBlob.h"

namespace OfflineHost
{
    static juce::RangedAudioParameter* findParameter (PluginProcessor& processor, const juce::String& key)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID().equalsIgnoreCase (key) || ranged->getName (100).equalsIgnoreCase (key))
                    return ranged;
        return nullptr;
    }

    static bool startsWithNumber (const juce::String& text)
    {
        auto t = text.trimStart();
        if (t.startsWithChar ('+') || t.startsWithChar ('-'))
            t = t.substring (1);
        if (t.startsWithChar ('.'))
            t = t.substring (1);
        return t.isNotEmpty() && juce::CharacterFunctions::isDigit (t[0]);
    }

    bool applySettings (PluginProcessor& processor, const RenderOptions& options, juce::String& error)
    {
        if (options.preset != juce::File())
        {
            juce::MemoryBlock bytes;
            if (! options.preset.existsAsFile() || ! options.preset.loadFileAsData (bytes))
            {
                error = "cannot read preset '" + options.preset.getFullPathName() + "'";
                return false;
            }
            const auto xml = StateBlob::decode (bytes);
            if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
            {
                error = "'" + options.preset.getFileName() + "' is not a Kestrin preset";
                return false;
            }
            processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        }

        for (const auto& key : options.settingKeys)
        {
            auto* parameter = findParameter (processor, key);
            if (parameter == nullptr)
            {
                error = "unknown parameter '" + key + "' (see --list-params)";
                return false;
            }

            const auto text = options.settings[key];
            const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
            if (! isSwitch && ! startsWithNumber (text))
            {
                error = "'" + text + "' is not a number for " + parameter->getName (100);
                return false;
            }
            if (isSwitch && ! juce::StringArray { "on", "off", "true", "false", "yes", "no", "0", "1" }.contains (text, true))
            {
                error = "'" + text + "' is not on or off for " + parameter->getName (100);
                return false;
            }
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        if (options.bypass)
            if (auto* bypass = processor.getBypassParameter())
                bypass->setValueNotifyingHost (1.0f);

        return true;
    }

    juce::String describeParameters (PluginProcessor& processor)
    {
        juce::String out;
        out << juce::String ("identifier").paddedRight (' ', 32) << juce::String ("name").paddedRight (' ', 16)
            << juce::String ("range").paddedRight (' ', 22) << juce::String ("default").paddedRight (' ', 12) << "current\n";

        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;
            const auto& range = ranged->getNormalisableRange();
            const auto rangeText = juce::String (range.start) + " .. " + juce::String (range.end)
                                   + (range.interval > 0 ? " step " + juce::String (range.interval) : juce::String());
            out << ranged->getParameterID().paddedRight (' ', 32)
                << ranged->getName (100).paddedRight (' ', 16)
                << rangeText.paddedRight (' ', 22)
                << ranged->getText (ranged->getDefaultValue(), 100).quoted().paddedRight (' ', 12)
                << ranged->getCurrentValueAsText().quoted() << "\n";
        }
        return out;
    }

    void prepare (PluginProcessor& processor, int numChannels, double sampleRate, int blockSize, bool doublePrecision)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                          : juce::AudioProcessor::singlePrecision);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    template <typename Sample>
    static void processAll (PluginProcessor& processor, const juce::AudioBuffer<float>& input,
                            juce::AudioBuffer<float>& output, int skip, const RenderSettings& settings)
    {
        const auto channels = input.getNumChannels();
        const auto inputLength = input.getNumSamples();
        const auto total = output.getNumSamples() + skip;
        juce::AudioBuffer<Sample> block (channels, settings.blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += settings.blockSize)
        {
            const auto n = juce::jmin (settings.blockSize, total - start);
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, start + i < inputLength ? (Sample) input.getSample (c, start + i) : Sample());

            processor.processBlock (block, midi);

            for (int i = 0; i < n; ++i)
            {
                const auto outIndex = start + i - skip;
                if (outIndex >= 0 && outIndex < output.getNumSamples())
                    for (int c = 0; c < channels; ++c)
                        output.setSample (c, outIndex, (float) block.getSample (c, i));
            }

            if (settings.progress)
                settings.progress ((double) (start + n) / (double) total);
        }
    }

    juce::AudioBuffer<float> render (PluginProcessor& processor, const juce::AudioBuffer<float>& input,
                                     const RenderSettings& settings)
    {
        prepare (processor, input.getNumChannels(), settings.sampleRate, settings.blockSize, settings.doublePrecision);

        const auto latency = settings.compensateLatency ? processor.getLatencySamples() : 0;
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        output.clear();

        if (settings.doublePrecision)
            processAll<double> (processor, input, output, latency, settings);
        else
            processAll<float> (processor, input, output, latency, settings);

        processor.releaseResources();
        return output;
    }
}
