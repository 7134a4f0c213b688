#pragma once

#include "PluginProcessor.h"

namespace kestrin::bench
{
// The four active bands every comparison uses (100 Hz +6 dB, 500 Hz -4, 2 kHz +3, 8 kHz -6), on
// Kestrin's nearest steps at EQ Mult. x1: L 100 Hz +6 (step 3), LM 500 Hz -4 (step -2),
// MH 1.5 kHz +4 (step 2; 2 kHz lies between 1.5 and 3 kHz, +3 between +2 and +4), H 7 kHz -6
// (step -3). All four bells.
inline void applyComparisonBands (PluginProcessor& p)
{
    const auto set = [&p] (const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };

    set (PluginProcessor::pEqGainXSlider, 2.0f);
    set (PluginProcessor::pPeakLowShelfSlider, 1.0f);
    set (PluginProcessor::pPeakHighShelfSlider, 1.0f);
    set (PluginProcessor::pEqLFreqSlider, 3.0f);
    set (PluginProcessor::pEqLGainSlider, 3.0f);
    set (PluginProcessor::pEqLMFreqSlider, 4.0f);
    set (PluginProcessor::pEqLMGainSlider, -2.0f);
    set (PluginProcessor::pEqMHFreqSlider, 1.0f);
    set (PluginProcessor::pEqMHGainSlider, 2.0f);
    set (PluginProcessor::pEqHFreqSlider, 2.0f);
    set (PluginProcessor::pEqHGainSlider, -3.0f);
}
} // namespace kestrin::bench
