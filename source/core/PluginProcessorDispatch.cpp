/*
 * Turns parameter changes into requests and later applies them to the signal chain.
 * dispatchParameter stores each value in its mirror and either sets a bit in pendingGroups or
 * marks a band in pendingBandActions; only the output gain is set at once. applyChanges takes and
 * clears those requests, all at once through applyPendingChanges or with crossfades, and leaves a
 * group pending while its crossfade still runs. Band settings are looked up in tables by frequency
 * step, gain step and the "EQ Mult." multiplier. A change of the bands' rate goes through
 * switchBandPath, which re-prepares the four bands.
 */
#include "PluginProcessor.h"
#include "BandTables.h"
#include "ParameterText.h"

namespace
{
    // Band frequencies at or above half the working rate would make the filter unstable; at host
    // rates where the bands cannot be oversampled far enough they stop just below it.
    double limitToWorkingRate (double hz, double workingRate)
    {
        // For example, at a working rate of 44100 Hz the ceiling is 21609 Hz, whatever the table
        // asks for.
        return juce::jmin (hz, 0.49 * workingRate);
    }

    float gainFor (float db)
    {
        // -6 dB gives about 0.501; -100 dB and below give exactly 0, which is silence rather than
        // a tiny gain.
        return db > -100.0f ? (float) std::pow (10.0, 0.05 * (double) db) : 0.0f;
    }
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The marker's request is raised only while timer 0 runs; edits made while it is stopped leave
    // it alone.
    if (isTimerRunning (0))
        redDotPending = true;

    dispatchParameter (parameterID, newValue);
}

void PluginProcessor::dispatchParameter (const juce::String& parameterID, float newValue)
{
    // Identifiers are matched without regard to case.
    const auto is = [&parameterID] (const juce::String& id) { return parameterID.equalsIgnoreCase (id); };

    if (is (pBypassBtn))
    {
        bypassValue = newValue;
        // Recomputes the latency to report without publishing it at once, which is what allows
        // this call from any thread.
        reportLatency (false);
    }
    else if (is (pPhaseBtn))
        phaseValue = newValue;
    else if (is (pOsButton))
    {
        // The host hears of the new latency at once; the dry delay follows when the path switches.
        osButtonValue = newValue;
        // The path itself switches later, on the audio thread, in applyChanges.
        requestGroups (pendingOversampling);
        reportLatency (false);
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
        // Not deferred: the new gain goes straight to outputGain on the calling thread.
        outputGain->setGain ((double) gainFor (newValue));
    }
    else if (is (pBoostEngineBtn))
    {
        boostEngineValue = newValue;
        requestGroups (pendingSmoothing);
    }
    else if (is (pTXEmuSlider))
    {
        txEmuValue = newValue;
        requestGroups (pendingTransformer);
    }

    // The "EQ Mult." step is re-dispatched as the transformer step, so txEmuValue follows it and
    // the transformer is requested too. All four bands recompute because their gain G is the step
    // gain times this multiplier.
    if (is (pEqGainXSlider))
    {
        eqGainXValue = newValue;
        eqGainMultiplier = (float) ParameterText::gainMultiplierForStep (newValue);
        dispatchParameter (pTXEmuSlider, newValue);
        for (int band = 0; band < 4; ++band)
            requestBand (band, bandRecompute);
    }

    // The shelf/peak switches belong to the band they reshape (0 and 3), so flipping one
    // recomputes that band.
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
    // Silencing is deferred like any band action, so the audio thread zeroes the band at its next
    // block, crossfading when it fades.
    requestBand (band, bandSilence);
}

BandFilter<double>& PluginProcessor::bandAt (int band) noexcept
{
    switch (band)
    {
        case 0:  return lBand;
        case 1:  return lmBand;
        case 2:  return mhBand;
        // Any index other than 0 to 2 falls to the high band.
        default: return hBand;
    }
}

//==============================================================================
void PluginProcessor::applyPendingChanges()
{
    applyChanges (false);
}

void PluginProcessor::applyChanges (bool fade)
{
    // Holds the four EQ bands and both transformer bands, so the smoothing switch and its
    // crossfade check cover all six.
    BandFilter<double>* const allBands[] { &lBand, &lmBand, &mhBand, &hBand, &txTrBand, &txHpBand };

    // A group whose crossfade still runs keeps its change pending for a later block.
    juce::uint32 waiting = 0;
    if (fade)
    {
        if (hpfFade.isActive())  waiting |= pendingHighPass;
        if (lpfFade.isActive())  waiting |= pendingLowPass;
        if (txTrBand.isCrossfading() || txHpBand.isCrossfading())
            waiting |= pendingTransformer;
        for (auto* band : allBands)
            if (band->isCrossfading())
                waiting |= pendingSmoothing;
    }
    // Takes every pending bit and, in the same atomic step, leaves only the waiting bits set. If
    // HighPass and Bias are pending while hpfFade runs, Bias is applied now and HighPass stays
    // pending. Bits raised after this point survive for the next block.
    const auto groups = pendingGroups.fetch_and (waiting) & ~waiting;

    if ((groups & pendingOversampling) != 0)
    {
        // At rates where the switch does not change the bands' rate it changes nothing. A change of
        // rate changes the latency: the output fades out, the path switches, the output fades in.
        const auto active = OversamplingStage::isActive (osButtonValue.get(), workingSpec.sampleRate);
        // With no fade the switch is immediate.
        if (! fade)
        {
            if (active != bandsOversampled())
                switchBandPath();
        }
        else if (pathFadingOut)
        {
            // While the fade-out runs the request is raised again, so every block checks whether
            // it has ended.
            if (pathFadeOut.isActive())
                requestGroups (pendingOversampling);
            else
            {
                pathFadingOut = false;
                if (active != bandsOversampled())
                    switchBandPath();
                // The fade-in starts even when the button went back and no switch was needed,
                // because the output has already faded out.
                pathFadeIn.start();
            }
        }
        else if (active != bandsOversampled())
        {
            // A fade-out does not start over a running fade-in, but the request is kept, so the
            // switch waits until the fade-in ends.
            if (! pathFadeIn.isActive())
            {
                pathFadeOut.start();
                pathFadingOut = true;
            }
            requestGroups (pendingOversampling);
        }
    }

    if ((groups & pendingHighPass) != 0)
    {
        // Step 0 turns the high-pass off; steps 1 to 4 pick a cutoff and resonance from the
        // tables.
        const auto i = juce::jlimit (0, 4, (int) hpfValue.get());
        const auto on = i > 0;
        if (fade)
        {
            // The crossfade begins before the retune. A filter that is being switched on is reset,
            // so no state left over from before is heard.
            hpfFade.begin (hpf, hpfOn);
            if (on && ! hpfOn)
                hpf.reset();
        }
        hpf.setCutoffFrequency (juce::jmin ((double) Globals::HPFFreqPointsArray[i], 0.49 * workingSpec.sampleRate));
        hpf.setResonance ((double) Globals::HPFResPointsArray[i]);
        hpfOn = on;
    }

    if ((groups & pendingLowPass) != 0)
    {
        // Step 4 is the low-pass off; any lower step turns it on.
        const auto on = juce::jlimit (0, 4, (int) lpfValue.get()) < 4;
        if (fade)
        {
            lpfFade.begin (lpf, lpfOn);
            if (on && ! lpfOn)
                lpf.reset();
        }
        updateLpfFilter();
        lpfOn = on;
    }

    if ((groups & pendingSmoothing) != 0)
    {
        const auto smooth = boostEngineValue.get() != 0.0f;
        for (auto* band : allBands)
        {
            // Only bands whose setting actually differs get a crossfade and the new setting.
            if (band->getUseSmoothedGain() == smooth)
                continue;
            if (fade)
                band->beginCrossfade();
            band->setUseSmoothedGain (smooth);
        }
    }

    if ((groups & pendingBias) != 0)
    {
        const auto v = biasValue.get();
        biasSmoothed.setTargetValue ((double) v);
        // The saturator's volume grows with the size of the bias: 0 gives 0.025, and ±36 gives
        // 0.1.
        biasSaturator.setVolume (0.025f + std::abs (v) * 0.075f / 36.0f);
    }

    if ((groups & pendingTransformer) != 0)
    {
        if (fade)
        {
            txHpBand.beginCrossfade();
            txTrBand.beginCrossfade();
        }
        applyTransformer (txEmuValue.get());
    }

    for (int band = 0; band < 4; ++band)
    {
        // A band that is still crossfading keeps its pending action for a later block; exchange is
        // not called on it.
        if (fade && bandAt (band).isCrossfading())
            continue;

        // Taking and clearing in one step means a request that arrives afterwards is not lost.
        const auto action = pendingBandActions[band].exchange (bandIdle);
        if (action != bandIdle && fade)
            bandAt (band).beginCrossfade();

        switch (action)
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

void PluginProcessor::switchBandPath()
{
    // Re-prepares the bands at the rate the button and host rate now call for.
    prepareAPI();
    oversampler.reset();   // nothing of an earlier oversampled stretch may come back
    setDryDelayForPath();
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
    // When active, the bands run at twice the host rate with twice the block size.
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

    // Set only after the bands are prepared, so a reader never sees a rate they are not yet
    // running at.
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

    // The comparison of floats is exact. Only multipliers 1, 0.5 and 0.25 have settings; any other
    // step leaves the transformer bands as they are.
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
    // The frequency step picks one of seven table entries; out-of-range mirrors are clamped.
    const auto f = frequencyTables[bandIndex][juce::jlimit (0, 6, (int) freqMirrors[bandIndex]->get())];
    const auto xValue = eqGainXValue.get();
    const auto M = (float) ParameterText::gainMultiplierForStep (xValue);
    // The shared multiplier is refreshed here as well.
    eqGainMultiplier = M;
    const auto G = d * M;
    const auto r = juce::jlimit (0, 2, (int) xValue);
    // r is the "EQ Mult." step (0 to 2) and c is the distance of the gain step from zero (0 to 4).
    // For example, gain step 3 with a boost at multiplier step 1 gives c = 2, r = 1 and cell 7.
    const auto c = juce::jlimit (0, 4, G > 0.0f ? (int) (gainStep - 1.0f) : (int) (-1.0f - gainStep));
    const auto cell = 5 * r + c;

    const auto setModeIfChanged = [&band] (int mode) { if (band.getMode() != mode) band.setMode (mode); };
    const auto zeroGain = [&band] { band.setGain (0.0); band.setdBandMixGain (0.0); };

    const auto bellSetUp = [&] (const float* pointTable)
    {
        // If no row matches, the frequency stays as it was, but the depth, gain and Q are still
        // set from the cell.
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
        // A shelf with no matching row is left entirely unchanged.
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
            // A nonzero switch selects the bell; zero selects the low shelf.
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
            // The two middle bands are always bells and have no mode switch.
            if (G != 0.0f) bellSetUp (LMBandPointsArray);
            break;

        case 2:
            if (G != 0.0f) bellSetUp (MHBandPointsArray);
            break;

        default:
            if (peakHighShelfValue.get() != 0.0f)
            {
                setModeIfChanged (BandFilter<double>::peak);
                // In bell mode the high band's mix gain is always 0; only the shelf sets one
                // below.
                band.setdBandMixGain (0.0);
                if (G != 0.0f)
                {
                    if (const auto* row = findBandRow (HBandPointsArray, bandPointRows, hBandPointRowWidth, f, M, G))
                    {
                        band.setGain (row[3]);
                        // The high-band table orders its row as gain, Q, frequency, unlike the
                        // shelf rows.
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
                    // With no matching row in the table, the mix gain is 0.
                    band.setdBandMixGain (dry != nullptr ? (double) dry[3] : 0.0);
                }
            }
            break;
    }

    // A zero G leaves the mode as set above but zeroes both gains; the set-ups above were skipped.
    if (G == 0.0f)
        zeroGain();
}
