#include "PluginProcessor.h"

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto* input = getBus (true, 0);
    workingSpec = { sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock,
                    (juce::uint32) (input != nullptr ? input->getNumberOfChannels() : 0) };

    for (auto& id : parameterIDs)
        if (auto* parameter = apvts.getRawParameterValue (id))
            parameterChanged (id, parameter->load());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&)
{
}
