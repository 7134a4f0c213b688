/*
 * Builds the host parameter layout and maps EQ band switch ids to per-band on/off members.
 * createParameterLayout registers most parameters through addToTree, which records each id in
 * parameterIDs and creates a HostFloatParameter tied to hostValueEcho. findBandSection links each
 * band's frequency and gain id to a switch member and a band index. getParam reads that switch,
 * and setParam writes it and then either re-applies the band's gain or silences the band.
 */
#include "PluginProcessor.h"
#include "ParameterText.h"

float PluginProcessor::defaultTextToValue (const juce::String& text)
{
    return ParameterText::parsePlainNumber (text);
}

// The mirror's current value becomes the parameter's default, so mirrors must hold their start
// values before the layout is built. The range is linear; for example, 0, 6, 1 gives the seven
// steps 0 to 6. Every parameter uses ParameterID version 1.
void PluginProcessor::addToTree (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                 juce::String& id, juce::String name, juce::Atomic<float>& mirror,
                                 float min, float max, float interval,
                                 std::function<juce::String (float, int)> valueToText,
                                 std::function<float (const juce::String&)> textToValue)
{
    parameterIDs.add (id);
    juce::NormalisableRange<float> range (min, max, interval, 1.0f, false);
    const auto defaultValue = mirror.get();

    layout.add (std::make_unique<HostFloatParameter> (
        hostValueEcho, juce::ParameterID { id, 1 }, juce::translate (name), range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (valueToText))
            .withValueFromStringFunction (std::move (textToValue))));
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParameterText;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A 0..1 switch whose text is whatever blank() returns for the value.
    addToTree (layout, pInfoDump, "InfoDump", infoDumpValue, 0, 1, 1, [] (float v, int) { return blank (v); });

    // Bypass is a HostBoolParameter rather than a float. Its id still goes into parameterIDs, so
    // prepareToPlay re-dispatches it with the rest. Its default is on whenever bypassValue is
    // nonzero at layout time.
    parameterIDs.add (pBypassBtn);
    layout.add (std::make_unique<HostBoolParameter> (hostValueEcho, juce::ParameterID { pBypassBtn, 1 },
                                                     juce::translate ("Bypass"), bypassValue.get() != 0.0f));

    const auto onOffText = [] (float v, int) { return onOff (v); };
    addToTree (layout, pPhaseBtn, "Polarity Flip", phaseValue, 0, 1, 1, onOffText);
    addToTree (layout, pOsButton, "OS SW", osButtonValue, 0, 1, 1, onOffText);
    addToTree (layout, pHpfSlider, "HPF", hpfValue, 0, 4, 1,
               [] (float v, int) { return fromTable (Globals::HPFDisplayFreqPointsArray, v); });
    addToTree (layout, pLpfSlider, "LPF", lpfValue, 0, 4, 1,
               [] (float v, int) { return fromTable (Globals::LPFDisplayFreqPointsArray, v); });
    addToTree (layout, pEqGainXSlider, "EQ Mult.", eqGainXValue, 0, 2, 1, [] (float v, int) { return multiplier (v); });
    addToTree (layout, pPeakLowShelfSlider, "EQ L Band", peakLowShelfValue, 0, 1, 1,
               [] (float v, int) { return bandShape (v, "Lowshelf"); });
    addToTree (layout, pPeakHighShelfSlider, "EQ H Band", peakHighShelfValue, 0, 1, 1,
               [] (float v, int) { return bandShape (v, "Highshelf"); });
    addToTree (layout, pEqLFreqSlider, "EQ L Freq", eqLFreqValue, 0, 6, 1,
               [] (float v, int) { return frequency (LBandFreqPointsArray, v); });
    addToTree (layout, pEqLMFreqSlider, "EQ LM Freq", eqLMFreqValue, 0, 6, 1,
               [] (float v, int) { return frequency (LMBandFreqPointsArray, v); });
    addToTree (layout, pEqMHFreqSlider, "EQ MH Freq", eqMHFreqValue, 0, 6, 1,
               [] (float v, int) { return frequency (MHBandFreqPointsArray, v); });
    addToTree (layout, pEqHFreqSlider, "EQ H Freq", eqHFreqValue, 0, 6, 1,
               [] (float v, int) { return frequency (HBandFreqPointsArray, v); });

    // Captures this, so gain text is computed with whatever eqGainMultiplier holds when the host
    // asks. All four band gains share it over -5..5 in whole steps.
    const auto gainText = [this] (float v, int) { return gain (v, eqGainMultiplier.get()); };
    addToTree (layout, pEqLGainSlider, "EQ L Gain", eqLGainValue, -5, 5, 1, gainText);
    addToTree (layout, pEqLMGainSlider, "EQ LM Gain", eqLMGainValue, -5, 5, 1, gainText);
    addToTree (layout, pEqMHGainSlider, "EQ MH Gain", eqMHGainValue, -5, 5, 1, gainText);
    addToTree (layout, pEqHGainSlider, "EQ H Gain", eqHGainValue, -5, 5, 1, gainText);

    // Output and BIAS are the only parameters with a fine 0.01 interval; every other parameter
    // here is stepped.
    addToTree (layout, pOutputSlider, "M. Out", outputValue, -12, 12, 0.01f, [] (float v, int) { return decibels (v); });
    addToTree (layout, pBiasSlider, "BIAS", biasValue, -36, 36, 0.01f, [] (float v, int) { return twoDecimals (v); });
    addToTree (layout, pBoostEngineBtn, "Smooth", boostEngineValue, 0, 1, 1, onOffText);

    return layout;
}

//==============================================================================
namespace
{
    // Holds a reference to a static id string, so table entries never copy or outlive the ids.
    // switchMember is a pointer to an int member, read and written per instance through this->*.
    struct BandSection
    {
        const juce::String& id;
        int PluginProcessor::* switchMember;
        int band;   // 0 low, 1 low-mid, 2 mid-high, 3 high
    };
}

static const BandSection* findBandSection (const juce::String& id)
{
    // Two entries per band, frequency and gain, each with its own switch but the same band index.
    // The lookup ignores case, and the first match wins.
    static const BandSection sections[] {
        { PluginProcessor::pEqLFreqSlider,  &PluginProcessor::eqLFreqOn,  0 },
        { PluginProcessor::pEqLGainSlider,  &PluginProcessor::eqLGainOn,  0 },
        { PluginProcessor::pEqLMFreqSlider, &PluginProcessor::eqLMFreqOn, 1 },
        { PluginProcessor::pEqLMGainSlider, &PluginProcessor::eqLMGainOn, 1 },
        { PluginProcessor::pEqMHFreqSlider, &PluginProcessor::eqMHFreqOn, 2 },
        { PluginProcessor::pEqMHGainSlider, &PluginProcessor::eqMHGainOn, 2 },
        { PluginProcessor::pEqHFreqSlider,  &PluginProcessor::eqHFreqOn,  3 },
        { PluginProcessor::pEqHGainSlider,  &PluginProcessor::eqHGainOn,  3 },
    };

    for (const auto& section : sections)
        if (section.id.equalsIgnoreCase (id))
            return &section;
    return nullptr;
}

// Band ids report their switch as nonzero; any id not in the table reads as on.
bool PluginProcessor::getParam (juce::String id)
{
    if (const auto* section = findBandSection (id))
        return this->*(section->switchMember) != 0;
    return true;
}

void PluginProcessor::setParam (juce::String id, int value)
{
    // Ids outside the band table change nothing.
    const auto* section = findBandSection (id);
    if (section == nullptr)
        return;

    this->*(section->switchMember) = value;

    // The id strings are static members, so pointers to them can be static; the gain mirrors
    // belong to this instance and are rebuilt on each call.
    static juce::String* const gainIds[] { &pEqLGainSlider, &pEqLMGainSlider, &pEqMHGainSlider, &pEqHGainSlider };
    juce::Atomic<float>* const gainMirrors[] { &eqLGainValue, &eqLMGainValue, &eqMHGainValue, &eqHGainValue };

    // Both switches of a band act on its gain. For example, setParam (pEqLMFreqSlider, 0) clears
    // eqLMFreqOn and calls silenceBand (1), while 1 re-dispatches pEqLMGainSlider with
    // eqLMGainValue.
    if (value != 0)
        parameterChanged (*gainIds[section->band], gainMirrors[section->band]->get());
    else
        silenceBand (section->band);
}
