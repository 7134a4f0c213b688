#include "PluginProcessor.h"
#include "BandTables.h"
#include "ParameterText.h"

namespace
{
    // Band frequencies at or above half the working rate would make the filter unstable; at host
    // rates where the bands cannot be oversampled far enough they stop just below it.
    double limitToWorkingRate (double hz, double workingRate)
    {
        return juce::jmin (hz, 0.49 * workingRate);
    }

    float gainFor (float db)
    {
        return db > -100.0f ? (float) std::pow (10.0, 0.05 * (double) db) : 0.0f;
    }
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (isTimerRunning (0))
        redDotPending = true;

    dispatchParameter (parameterID, newValue);
}

void PluginProcessor::dispatchParameter (const juce::String& parameterID, float newValue)
{
    const auto is = [&parameterID] (const juce::String& id) { return parameterID.equalsIgnoreCase (id); };

    if (is (pBypassBtn))
    {
        bypassValue = newValue;
        updateLatency();
    }
    else if (is (pPhaseBtn))
        phaseValue = newValue;
    else if (is (pOsButton))
    {
        osButtonValue = newValue;
        requestGroups (pendingOversampling);
        updateLatency();
    }
    else if (is (pHpfSlider))
    {
        hpfValue = newValue;
        requestGroups (pendingHighPass);
    }
    else if (is (pLpfSlider))
    {
        lpfValue = newValue;
        requestGroups (pendingLowPass);
    }
    else if (is (pBiasSlider))
    {
        biasValue = newValue;
        requestGroups (pendingBias);
    }
    else if (is (pOutputSlider))
    {
        outputValue = newValue;
        outputGain->setGain ((double) gainFor (newValue));
    }
    else if (is (pBoostEngineBtn))
    {
        boostEngineValue = newValue;
        for (auto* band : { &lBand, &lmBand, &mhBand, &hBand, &txTrBand, &txHpBand })
            band->setUseSmoothedGain (newValue != 0.0f);
    }
    else if (is (pTXEmuSlider))
    {
        txEmuValue = newValue;
        requestGroups (pendingTransformer);
    }

    if (is (pEqGainXSlider))
    {
        eqGainXValue = newValue;
        eqGainMultiplier = (float) ParameterText::gainMultiplierForStep (newValue);
        dispatchParameter (pTXEmuSlider, newValue);
        for (int band = 0; band < 4; ++band)
            requestBand (band, bandRecompute);
    }

    const struct { const juce::String& id; juce::Atomic<float>& mirror; int band; } bandMembers[] {
        { pEqLFreqSlider, eqLFreqValue, 0 },       { pEqLGainSlider, eqLGainValue, 0 },
        { pPeakLowShelfSlider, peakLowShelfValue, 0 },
        { pEqLMFreqSlider, eqLMFreqValue, 1 },     { pEqLMGainSlider, eqLMGainValue, 1 },
        { pEqMHFreqSlider, eqMHFreqValue, 2 },     { pEqMHGainSlider, eqMHGainValue, 2 },
        { pEqHFreqSlider, eqHFreqValue, 3 },       { pEqHGainSlider, eqHGainValue, 3 },
        { pPeakHighShelfSlider, peakHighShelfValue, 3 },
    };

    for (const auto& member : bandMembers)
    {
        if (is (member.id))
        {
            member.mirror = newValue;
            requestBand (member.band, bandRecompute);
        }
    }
}

void PluginProcessor::silenceBand (int band)
{
    requestBand (band, bandSilence);
}

BandFilter<double>& PluginProcessor::bandAt (int band) noexcept
{
    switch (band)
    {
        case 0:  return lBand;
        case 1:  return lmBand;
        case 2:  return mhBand;
        default: return hBand;
    }
}

//==============================================================================
void PluginProcessor::applyPendingChanges()
{
    const auto groups = pendingGroups.exchange (0);

    if ((groups & pendingOversampling) != 0)
        prepareAPI();

    if ((groups & pendingHighPass) != 0)
    {
        const auto i = juce::jlimit (0, 4, (int) hpfValue.get());
        hpf.setCutoffFrequency (juce::jmin ((double) Globals::HPFFreqPointsArray[i], 0.49 * workingSpec.sampleRate));
        hpf.setResonance ((double) Globals::HPFResPointsArray[i]);
    }

    if ((groups & pendingLowPass) != 0)
        updateLpfFilter();

    if ((groups & pendingBias) != 0)
    {
        const auto v = biasValue.get();
        biasSmoothed.setTargetValue ((double) v);
        biasSaturator.setVolume (0.025f + std::abs (v) * 0.075f / 36.0f);
    }

    if ((groups & pendingTransformer) != 0)
        applyTransformer (txEmuValue.get());

    for (int band = 0; band < 4; ++band)
    {
        switch (pendingBandActions[band].exchange (bandIdle))
        {
            case bandRecompute:
                applyBand (band);
                break;
            case bandSilence:
                bandAt (band).setGain (0.0);
                bandAt (band).setdBandMixGain (0.0);
                break;
            default:
                break;
        }
    }
}

void PluginProcessor::updateLpfFilter()
{
    const auto i = juce::jlimit (0, 4, (int) lpfValue.get());
    lpf.setCutoffFrequency (juce::jmin ((double) Globals::LPFFreqPointsArray[i], 0.49 * workingSpec.sampleRate));
    lpf.setResonance ((double) Globals::LPFResPointsArray[i]);
}

void PluginProcessor::prepareAPI()
{
    auto spec = workingSpec;
    const auto active = OversamplingStage::isActive (osButtonValue.get(), workingSpec.sampleRate);
    if (active)
    {
        spec.sampleRate *= 2.0;
        spec.maximumBlockSize *= 2;
    }

    lBand.setRandTime (120.0);
    lmBand.setRandTime (120.0);
    mhBand.setRandTime (60.0);
    hBand.setRandTime (60.0);

    for (auto* band : { &lBand, &lmBand, &mhBand, &hBand })
        band->prepare (spec);

    bandsAtTwiceTheRate = active;
}

void PluginProcessor::applyTransformer (float step)
{
    struct TransformerSetting { float multiplier, hpFreq, hpQ, hpDepth, trFreq, trQ, trGain, trDepth; };
    static constexpr TransformerSetting settings[] {
        { 1.0f,  13.59f, 0.44f,   0.5f, 23.5f, 2.2f,   0.984f, 0.9f },
        { 0.5f,  17.5f,  0.4472f, 0.5f, 23.0f, 1.461f, 1.082f, 1.16f },
        { 0.25f, 22.99f, 0.575f,  0.1f, 18.0f, 1.41f,  1.377f, 1.6f },
    };

    const auto a = (float) ParameterText::gainMultiplierForStep (step);
    for (const auto& s : settings)
    {
        if (a != s.multiplier)
            continue;

        txHpBand.setFreq (s.hpFreq);
        txHpBand.setQ (s.hpQ);
        txHpBand.setRandDepth (s.hpDepth);
        txHpBand.timerCallback (1);
        txHpBand.setRandTime (60.0);

        txTrBand.setFreq (s.trFreq);
        txTrBand.setQ (s.trQ);
        txTrBand.setGain (s.trGain);
        txTrBand.setRandDepth (s.trDepth);
        txTrBand.timerCallback (1);
        txTrBand.setRandTime (30.0);
        return;
    }
}

void PluginProcessor::applyBand (int bandIndex)
{
    static const float* const frequencyTables[] { LBandFreqPointsArray, LMBandFreqPointsArray, MHBandFreqPointsArray, HBandFreqPointsArray };
    juce::Atomic<float>* const gainMirrors[] { &eqLGainValue, &eqLMGainValue, &eqMHGainValue, &eqHGainValue };
    juce::Atomic<float>* const freqMirrors[] { &eqLFreqValue, &eqLMFreqValue, &eqMHFreqValue, &eqHFreqValue };

    auto& band = bandAt (bandIndex);
    const auto workingRate = band.getSampleRate();

    const auto gainStep = gainMirrors[bandIndex]->get();
    const auto d = (float) ParameterText::stepGainDb (gainStep);
    const auto f = frequencyTables[bandIndex][juce::jlimit (0, 6, (int) freqMirrors[bandIndex]->get())];
    const auto xValue = eqGainXValue.get();
    const auto M = (float) ParameterText::gainMultiplierForStep (xValue);
    eqGainMultiplier = M;
    const auto G = d * M;
    const auto r = juce::jlimit (0, 2, (int) xValue);
    const auto c = juce::jlimit (0, 4, G > 0.0f ? (int) (gainStep - 1.0f) : (int) (-1.0f - gainStep));
    const auto cell = 5 * r + c;

    const auto setModeIfChanged = [&band] (int mode) { if (band.getMode() != mode) band.setMode (mode); };
    const auto zeroGain = [&band] { band.setGain (0.0); band.setdBandMixGain (0.0); };

    const auto bellSetUp = [&] (const float* pointTable)
    {
        if (const auto* row = findBandRow (pointTable, bandPointRows, bellPointRowWidth, f, M, G))
            band.setFreq (limitToWorkingRate (row[3], workingRate));

        const bool boost = G > 0.0f;
        band.setRandDepth ((boost ? PeakRandPoints : NotchRandPoints)[cell]);
        band.timerCallback (1);
        band.setGain ((boost ? PeakGainPoints : NotchGainPoints)[cell]);
        band.setQ ((boost ? PeakQPoints : NotchQPoints)[cell]);
    };

    const auto shelfSetUp = [&] (const float* shelfTable)
    {
        if (const auto* row = findShelfRow (shelfTable, bandPointRows, shelfPointRowWidth, f, M, G))
        {
            band.setFreqAndQ (limitToWorkingRate (row[3], workingRate), row[4]);
            band.setGain (row[5]);
            band.setRandDepth (row[6]);
            band.timerCallback (1);
        }
    };

    switch (bandIndex)
    {
        case 0:
            if (peakLowShelfValue.get() != 0.0f)
            {
                setModeIfChanged (BandFilter<double>::peak);
                if (G != 0.0f) bellSetUp (LBandPointsArray);
            }
            else
            {
                setModeIfChanged (BandFilter<double>::lowShelf);
                if (G != 0.0f) shelfSetUp (LShelfPointsArray);
            }
            break;

        case 1:
            if (G != 0.0f) bellSetUp (LMBandPointsArray);
            break;

        case 2:
            if (G != 0.0f) bellSetUp (MHBandPointsArray);
            break;

        default:
            if (peakHighShelfValue.get() != 0.0f)
            {
                setModeIfChanged (BandFilter<double>::peak);
                band.setdBandMixGain (0.0);
                if (G != 0.0f)
                {
                    if (const auto* row = findBandRow (HBandPointsArray, bandPointRows, hBandPointRowWidth, f, M, G))
                    {
                        band.setGain (row[3]);
                        band.setFreqAndQ (limitToWorkingRate (row[5], workingRate), row[4]);
                    }
                    band.setRandDepth ((G > 0.0f ? PeakRandPoints : NotchRandPoints)[cell]);
                    band.timerCallback (1);
                }
            }
            else
            {
                setModeIfChanged (BandFilter<double>::highShelf);
                if (G != 0.0f)
                {
                    shelfSetUp (HShelfPointsArray);
                    const auto* dry = findShelfRow (HBandRevGainPoints, hBandRevGainRows, revGainRowWidth, f, M, G);
                    band.setdBandMixGain (dry != nullptr ? (double) dry[3] : 0.0);
                }
            }
            break;
    }

    if (G == 0.0f)
        zeroGain();
}
