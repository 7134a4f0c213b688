#include "PluginProcessor.h"
#include "ParameterText.h"

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (isTimerRunning (0))
        redDotPending = true;

    const auto is = [&parameterID] (const juce::String& id) { return parameterID.equalsIgnoreCase (id); };

    if (is (pBypassBtn))           bypassValue = newValue;
    else if (is (pPhaseBtn))       phaseValue = newValue;
    else if (is (pOsButton))       osButtonValue = newValue;
    else if (is (pHpfSlider))      hpfValue = newValue;
    else if (is (pLpfSlider))      lpfValue = newValue;
    else if (is (pBiasSlider))     biasValue = newValue;
    else if (is (pOutputSlider))   outputValue = newValue;
    else if (is (pBoostEngineBtn)) boostEngineValue = newValue;
    else if (is (pTXEmuSlider))    txEmuValue = newValue;

    if (is (pEqGainXSlider))
    {
        eqGainXValue = newValue;
        eqGainMultiplier = (float) ParameterText::gainMultiplierForStep (newValue);
        parameterChanged (pTXEmuSlider, newValue);
    }

    if (is (pEqLFreqSlider))       eqLFreqValue = newValue;
    if (is (pEqLGainSlider))       eqLGainValue = newValue;
    if (is (pPeakLowShelfSlider))  peakLowShelfValue = newValue;
    if (is (pEqLMFreqSlider))      eqLMFreqValue = newValue;
    if (is (pEqLMGainSlider))      eqLMGainValue = newValue;
    if (is (pEqMHFreqSlider))      eqMHFreqValue = newValue;
    if (is (pEqMHGainSlider))      eqMHGainValue = newValue;
    if (is (pEqHFreqSlider))       eqHFreqValue = newValue;
    if (is (pEqHGainSlider))       eqHGainValue = newValue;
    if (is (pPeakHighShelfSlider)) peakHighShelfValue = newValue;
}

void PluginProcessor::silenceBand (int)
{
}
