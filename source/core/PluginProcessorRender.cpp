#include "PluginProcessor.h"

#include "BandBlock.h"
#include "BlockLevels.h"
#include "FiniteGuard.h"
#include "SaturatorChain.h"

#include <cmath>

namespace
{
    constexpr double meterTickMs = 50.0;

    double levelInDb (double measure)
    {
        return measure > 0.0 ? (double) (float) juce::jmax (-100.0, 20.0 * std::log10 (measure)) : -100.0;
    }

    // Peak and RMS of a channel, 0 for a buffer marked silent, an empty one or a missing channel.
    void peakAndRmsOf (const juce::AudioBuffer<double>& buffer, int channel, double& peak, double& rms)
    {
        peak = rms = 0.0;
        if (buffer.hasBeenCleared() || buffer.getNumSamples() == 0 || channel >= buffer.getNumChannels())
            return;
        double meanSquare = 0.0;
        kestrin::peakAndMeanSquare (buffer.getReadPointer (channel), buffer.getNumSamples(), peak, meanSquare);
        rms = std::sqrt (meanSquare);
    }

    // Keeps the larger of the stored and the new value; the meter tick swaps in -1 to consume it.
    void storeMax (std::atomic<double>& target, double value)
    {
        auto current = target.load();
        while (value > current && ! target.compare_exchange_weak (current, value)) {}
    }

    // Bands in series over a block: mono and stereo together in vector lanes, wider buses call by call.
    void runBands (BandFilter<double>* const* bands, int numBands, juce::dsp::AudioBlock<double>& block, int channels,
                   kestrin::BandBlock::Order order)
    {
        const auto n = (int) block.getNumSamples();
        if (channels <= 2)
        {
            kestrin::BandBlock::process (bands, numBands, block.getChannelPointer (0),
                                         channels == 2 ? block.getChannelPointer (1) : nullptr, n, order);
            return;
        }

        for (int b = 0; b < numBands; ++b)
        {
            auto* band = bands[b];
            if (order == kestrin::BandBlock::Order::frame)
            {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                    {
                        auto* data = block.getChannelPointer ((size_t) c);
                        data[i] = band->processSample (c, data[i]);
                    }
            }
            else
            {
                for (int c = 0; c < channels; ++c)
                {
                    auto* data = block.getChannelPointer ((size_t) c);
                    for (int i = 0; i < n; ++i)
                        data[i] = band->processSample (c, data[i]);
                }
                band->snapToZero();
            }
        }
    }

    // Bands over a run, split where a band's drift clock renews its gain: the renewal lands on the
    // exact sample however the host slices the audio.
    void runBandsWithDrift (BandFilter<double>* const* bands, int numBands, juce::dsp::AudioBlock<double>& block,
                            int channels, kestrin::BandBlock::Order order)
    {
        const auto n = (int) block.getNumSamples();
        for (int done = 0; done < n;)
        {
            auto run = n - done;
            for (int b = 0; b < numBands; ++b)
                run = juce::jmin (run, bands[b]->framesUntilDrift());

            auto part = block.getSubBlock ((size_t) done, (size_t) run);
            runBands (bands, numBands, part, channels, order);
            for (int b = 0; b < numBands; ++b)
                bands[b]->advanceDriftClock (run);
            done += run;
        }
    }

    double gainFromDb (double db, bool positive)
    {
        const auto exponent = positive ? 0.05 * db : -0.05 * db;
        return (double) (float) std::pow (10.0, exponent);
    }
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    if (sampleRate > 0.0 && sampleRate != stkContext.sampleRate)
        stkContext.setSampleRate (sampleRate);

    const auto* input = getBus (true, 0);
    const auto inputChannels = input != nullptr ? input->getNumberOfChannels() : 0;
    workingSpec = { sampleRate, (juce::uint32) blockSize, (juce::uint32) inputChannels };
    preparedSampleRate = sampleRate;
    preparedOnce = true;
    meteredInputChannels = inputChannels;
    totalInputChannels = getTotalNumInputChannels();

    // Meters. Their smoothers belong to the message thread; a host may prepare on another thread
    // (the VST3 and LV2 wrappers on Linux run the plug-in's message loop on a thread of its own), and
    // then the next meter tick resets them.
    if (BandFilter<double>::isMessageThread())
        prepareMeters();
    else
        meterPreparePending = true;

    // Buffers the chain keeps between blocks.
    const auto channels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 2);
    doubleBuffer.setSize (channels, blockSize, false, false, true);
    dryBuffer.setSize (channels, blockSize, false, false, true);
    biasStepCarry = 0.0;

    dryDelay->prepare (workingSpec);
    oversampler.prepare (juce::jmax (1, inputChannels), blockSize);
    updateLatency (true);

    lpf.prepare (workingSpec);
    hpf.prepare (workingSpec);
    lpf.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    hpf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    hpfFade.prepare (hpf, sampleRate);
    lpfFade.prepare (lpf, sampleRate);
    for (auto* fade : { &polarityFade, &bypassFade, &pathFadeOut, &pathFadeIn })
        fade->setLength ((int) (kestrin::Crossfade::seconds * sampleRate));
    pathFadingOut = false;

    prepareAPI();
    setDryDelayForPath();   // the path the bands run on is known from here

    txTrBand.setMode (BandFilter<double>::peak);
    txHpBand.setMode (BandFilter<double>::highPass);
    txTrBand.prepare (workingSpec);
    txHpBand.prepare (workingSpec);
    applyTransformer (txEmuValue.get());

    const auto bias = (double) biasValue.get();
    biasSmoothed.reset ((int) std::floor (sampleRate * (double) 0.001f));
    biasSmoothed.setCurrentAndTargetValue (bias);

    const auto treeBias = (double) apvts.getRawParameterValue (pBiasSlider)->load();
    const auto treeOutput = (double) apvts.getRawParameterValue (pOutputSlider)->load();
    driveInGain->setGainImmediately (treeBias > -100.0 ? gainFromDb (treeBias, true) : 0.0);
    driveOutGain->setGainImmediately (treeBias < 100.0 ? gainFromDb (treeBias, false) : 0.0);
    outputGain->setGainImmediately (treeOutput > -100.0 ? gainFromDb (treeOutput, true) : 0.0);

    soul.prepare (sampleRate);
    o2.prepare (sampleRate);
    biasSaturator.prepare (sampleRate, 11.0f, H_617::sineCascade, stkContext);

    ultrasonicFilter.prepare (workingSpec);

    // Re-dispatching the current values is no edit: it leaves the modified marker alone.
    for (auto& id : parameterIDs)
        if (auto* parameter = apvts.getRawParameterValue (id))
            dispatchParameter (id, parameter->load());

    // An LV2 host learns the plug-in's values only from what the plug-in announces.
    hostValueEcho.prepare();
    if (wrapperType == wrapperType_LV2)
    {
        hostValueEcho.announceAll();
        hostValueEcho.flush();
    }

    applyPendingChanges();

    // A fresh start plays at full level from the first sample: the smoothed drifting gains stand at
    // the gains just drawn instead of ramping up from where they stood, and the switches are simply
    // in their state. From here on every change the audio thread applies crossfades.
    for (auto* band : { &lBand, &lmBand, &mhBand, &hBand, &txTrBand, &txHpBand })
        band->settleDriftRamp();
    polarityInverted = phaseValue.get() != 0.0f;
    bypassEngaged = bypassValue.get() != 0.0f;
}

void PluginProcessor::updateLatency (bool publishNow)
{
    setDryDelayForPath();
    reportLatency (publishNow);
}

// The dry copy is delayed by the latency of the path the bands run on now.
void PluginProcessor::setDryDelayForPath()
{
    const auto latency = oversampler.latencySamples (bandsOversampled());
    const auto dryDelaySamples = latency >= 0 ? (double) juce::jmin (latency, dryDelay->getMaxDelay()) : 0.0;
    dryDelay->setDelay (0, dryDelaySamples);
    dryDelay->setDelay (1, dryDelaySamples);
}

// The latency of the path the switch asks for.
void PluginProcessor::reportLatency (bool publishNow)
{
    const auto active = OversamplingStage::isActive (osButtonValue.get(), preparedSampleRate.load());
    const auto latency = oversampler.latencySamples (active);
    const auto changed = latencyToReport.exchange (latency) != latency;
    if (! (changed || publishNow || latencyReportPending.load()))
        return;   // nothing new: a bypass switch from the audio thread posts nothing

    latencyReportPending = true;
    if (publishNow || BandFilter<double>::isMessageThread())
        publishLatency();
    else
        latencyPublisher.triggerAsyncUpdate();
}

void PluginProcessor::publishLatency()
{
    if (! latencyReportPending.exchange (false))
        return;
    const auto latency = latencyToReport.load();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
template <typename Sample>
static void advanceBiasRamp (juce::SmoothedValue<double>& bias, double& carry, int numSamples,
                             MasterGain& driveIn, MasterGain& driveOut)
{
    // One ramp step per 500 samples whatever the block size: the fraction a short block covers is
    // carried over, so the BIAS knob reaches the drive gains in the same time in every host.
    carry += (double) numSamples * (double) 0.002f;
    const auto steps = (int) carry;
    carry -= steps;
    if (steps <= 0 || ! bias.isSmoothing())
        return;

    const auto before = bias.getCurrentValue();
    const auto b = bias.skip (steps);
    if (b == before)
        return;

    driveIn.setGain (b > -100.0 ? (double) (float) std::pow (10.0, 0.05 * b) : 0.0);
    driveOut.setGain (b < 100.0 ? (double) (float) std::pow (10.0, -0.05 * b) : 0.0);
}

// Where the next slice of a block must end: at most a prepared block, and exactly where a fade-out
// before a switch of the bands' rate ends, so that the switch and the fade-in follow without a gap.
int PluginProcessor::nextSliceLength (int remaining) const noexcept
{
    auto n = juce::jmin (doubleBuffer.getNumSamples(), remaining);
    if (pathFadingOut && pathFadeOut.isActive())
        n = juce::jmin (n, pathFadeOut.remaining());
    return juce::jmax (1, n);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    applyChanges (true);
    hostValueEcho.flushInLv2Block();
    advanceBiasRamp<double> (biasSmoothed, biasStepCarry, buffer.getNumSamples(), *driveInGain, *driveOutGain);

    if (buffer.getNumSamples() == 0)
    {
        meterResetRequested = true;
        return;
    }

    // Blocks longer than prepared run in slices, so nothing in the chain ever allocates.
    if (nextSliceLength (buffer.getNumSamples()) == buffer.getNumSamples())
    {
        processBlockInDouble (buffer, midi);
        return;
    }

    for (int start = 0; start < buffer.getNumSamples();)
    {
        if (start > 0)
            applyChanges (true);
        const auto n = nextSliceLength (buffer.getNumSamples() - start);
        juce::AudioBuffer<double> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processBlockInDouble (slice, midi);
        start += n;
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    applyChanges (true);
    hostValueEcho.flushInLv2Block();
    advanceBiasRamp<float> (biasSmoothed, biasStepCarry, buffer.getNumSamples(), *driveInGain, *driveOutGain);

    if (buffer.getNumSamples() == 0)
    {
        meterResetRequested = true;
        return;
    }

    const auto channels = juce::jmin (buffer.getNumChannels(), doubleBuffer.getNumChannels());
    const bool silent = buffer.hasBeenCleared();

    for (int start = 0; start < buffer.getNumSamples();)
    {
        if (start > 0)
            applyChanges (true);
        const auto n = nextSliceLength (buffer.getNumSamples() - start);
        juce::AudioBuffer<double> slice (doubleBuffer.getArrayOfWritePointers(), channels, 0, n);

        if (silent)
            slice.clear();
        else
            for (int c = 0; c < channels; ++c)
            {
                const auto* in = buffer.getReadPointer (c, start);
                auto* out = slice.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    out[i] = (double) in[i];
            }

        processBlockInDouble (slice, midi);

        for (int c = 0; c < channels; ++c)
        {
            const auto* in = slice.getReadPointer (c);
            auto* out = buffer.getWritePointer (c, start);
            for (int i = 0; i < n; ++i)
                out[i] = (float) in[i];
        }
        start += n;
    }
}

//==============================================================================
void PluginProcessor::processBlockInDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // 1. The dry copy, delayed by the reported latency, for the bypass. The chain keeps running while
    // bypassed, so leaving the bypass crossfades to what the chain makes of the present input, never
    // to audio it held from before. Unbypassed, the input only goes into the delay line, so that a
    // switch to bypass finds it there.
    const auto wantBypass = bypassValue.get() != 0.0f;
    if (! bypassFade.isActive() && wantBypass != bypassEngaged)
    {
        bypassEngaged = wantBypass;
        bypassFade.start();
    }

    juce::AudioBuffer<double> dry (dryBuffer.getArrayOfWritePointers(), juce::jmin (numChannels, dryBuffer.getNumChannels()), 0, numSamples);
    if (bypassEngaged || bypassFade.isActive())
    {
        for (int c = 0; c < dry.getNumChannels(); ++c)
            dry.copyFrom (c, 0, buffer, c, 0, numSamples);
        dryDelay->process (dry);
    }
    else
        dryDelay->push (buffer);
    const auto metered = ! bypassEngaged;

    // A host or a plug-in before us can hand over NaN or infinity; one such sample would stay in
    // every recursive filter for good, so the chain only ever sees finite input.
    for (int c = 0; c < numChannels; ++c)
        kestrin::zeroNonFinite (buffer.getWritePointer (c), numSamples);

    if (metered)
        publishLevels (buffer, true);

    // 2. The four bands, at twice the rate when active.
    const auto bandChannels = juce::jmin (numChannels, (int) workingSpec.numChannels);
    BandFilter<double>* const bands[] { &lBand, &lmBand, &mhBand, &hBand };

    if (bandsOversampled() && bandChannels > 0)
    {
        juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) bandChannels, (size_t) numSamples);
        oversampler.processOversampled (block, [&] (juce::dsp::AudioBlock<double>& up)
        {
            runBandsWithDrift (bands, 4, up, bandChannels, kestrin::BandBlock::Order::frame);
        });
    }
    else if (bandChannels > 0)
    {
        juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) bandChannels, (size_t) numSamples);
        runBandsWithDrift (bands, 4, block, bandChannels, kestrin::BandBlock::Order::channel);
    }

    // 3. Transformer, drive and saturation at the host rate.
    if (bandChannels > 0)
    {
        BandFilter<double>* const transformer[] { &txTrBand, &txHpBand };
        juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) bandChannels, (size_t) numSamples);
        runBandsWithDrift (transformer, 2, block, bandChannels, kestrin::BandBlock::Order::channel);
    }

    driveInGain->process (buffer);

    // The bias saturator, Soul and O2 in series, their DC trackers side by side.
    kestrin::SaturatorChain::process (biasSaturator, soul, o2, buffer);
    driveOutGain->process (buffer);

    // 4. Output filters, polarity and level.
    {
        juce::dsp::AudioBlock<double> block (buffer.getArrayOfWritePointers(), (size_t) bandChannels, (size_t) numSamples);
        hpfFade.process (hpf, hpfOn, block);
        lpfFade.process (lpf, lpfOn, block);
    }

    if (workingSpec.sampleRate > 48000.0)
        ultrasonicFilter.process (buffer);

    // Polarity: a flip crossfades the signal into its negative.
    const auto wantInverted = phaseValue.get() != 0.0f;
    if (! polarityFade.isActive() && wantInverted != polarityInverted)
    {
        polarityInverted = wantInverted;
        polarityFade.start();
    }
    if (polarityFade.isActive())
    {
        const auto from = polarityInverted ? 1.0 : -1.0;
        for (int c = 0; c < numChannels; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                data[i] *= from - 2.0 * from * polarityFade.weightAt (i);
        }
        polarityFade.advance (numSamples);
    }
    else if (polarityInverted)
        buffer.applyGain (-1.0);

    outputGain->process (buffer);

    if (metered)
        publishLevels (buffer, false);

    applyOutputFades (buffer, dry);
}

// The bypass's crossfade between the chain and the delayed dry copy, then the fade out and in
// around a switch of the bands' rate.
void PluginProcessor::applyOutputFades (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry)
{
    const auto numSamples = buffer.getNumSamples();
    const auto dryChannels = juce::jmin (buffer.getNumChannels(), dry.getNumChannels());

    if (bypassFade.isActive())
    {
        for (int c = 0; c < dryChannels; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            const auto* d = dry.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
            {
                const auto w = bypassFade.weightAt (i);
                data[i] = bypassEngaged ? data[i] + w * (d[i] - data[i]) : d[i] + w * (data[i] - d[i]);
            }
        }
        bypassFade.advance (numSamples);
    }
    else if (bypassEngaged)
    {
        for (int c = 0; c < dryChannels; ++c)
            buffer.copyFrom (c, 0, dry, c, 0, numSamples);
    }

    if (pathFadingOut || pathFadeIn.isActive())
    {
        auto& fade = pathFadingOut ? pathFadeOut : pathFadeIn;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                data[i] *= pathFadingOut ? 1.0 - fade.weightAt (i) : fade.weightAt (i);
        }
        fade.advance (numSamples);
    }
}

//==============================================================================
void PluginProcessor::publishLevels (const juce::AudioBuffer<double>& buffer, bool input)
{
    auto& levels = input ? inputLevels : outputLevels;
    const auto channels = juce::jmin (2, meteredInputChannels.load());

    for (int c = 0; c < channels; ++c)
    {
        double peakValue, rmsValue;
        peakAndRmsOf (buffer, c, peakValue, rmsValue);
        storeMax (levels.maxPeak[c], peakValue);
        storeMax (levels.maxRms[c], rmsValue);
        storeMax (levels.maxFast[c], c < totalInputChannels.load() ? rmsValue : 0.0);
    }
    levels.fresh = true;
}

void PluginProcessor::prepareMeters()
{
    meterPreparePending = false;
    const auto sampleRate = preparedSampleRate.load();
    for (auto* s : { &inRmsL, &inRmsR, &outRmsL, &outRmsR })
        s->reset ((int) std::floor (2.0 * sampleRate));
    for (auto* s : { &inPeakL, &inPeakR, &outPeakL, &outPeakR })
        s->reset ((int) std::floor (4.0 * sampleRate));
    for (auto* s : { &inFastL, &inFastR, &outFastL, &outFastR })
        s->reset ((int) std::floor ((double) 0.4f * sampleRate));
    resetMetersToFloor();
    meterResetRequested = false;
}

void PluginProcessor::resetMetersToFloor()
{
    for (auto* s : { &inRmsL, &inRmsR, &outRmsL, &outRmsR, &inPeakL, &inPeakR, &outPeakL, &outPeakR,
                     &inFastL, &inFastR, &outFastL, &outFastR })
        s->setCurrentAndTargetValue ((double) meterFloor);

    for (auto* levels : { &inputLevels, &outputLevels })
    {
        for (int c = 0; c < 2; ++c)
        {
            levels->maxPeak[c] = -1.0;
            levels->maxRms[c] = -1.0;
            levels->maxFast[c] = -1.0;
        }
        levels->fresh = false;
    }
}

// One meter tick of 50 ms, message thread: the levels published since the last tick, the one-second
// holds (20 ticks after a channel's last new maximum), the fall of every smoother.
void PluginProcessor::meterTick()
{
    publishLatency();   // a change made on another thread
    hostValueEcho.tick();
    for (int c = 0; c < 2; ++c)
        if (++holdTicks[c] >= 20)
            holdExpired[c] = 1;

    applyPublishedLevels();
    const auto steps = (int) (float) (preparedSampleRate.load() * (double) 0.1f);
    for (auto* smoother : { &inRmsL, &inRmsR, &outRmsL, &outRmsR, &inPeakL, &inPeakR, &outPeakL, &outPeakR,
                            &inFastL, &inFastR, &outFastL, &outFastR })
        smoother->skip (steps);
}

// The ticks that passed since the last one, message thread. After a long pause (a hidden editor)
// a few seconds of ticks already bring every meter to where it would have come to rest.
void PluginProcessor::advanceMetersToNow()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (lastMeterTickMs < 0.0)
        lastMeterTickMs = now;

    const auto ticks = (int) ((now - lastMeterTickMs) / meterTickMs);
    if (ticks <= 0)
        return;

    lastMeterTickMs += ticks * meterTickMs;
    for (int t = 0; t < juce::jmin (ticks, 100); ++t)
        meterTick();
}

// The meters' side of the level hand-over: message thread, at each meter tick.
void PluginProcessor::applyPublishedLevels()
{
    if (meterPreparePending.load())
    {
        prepareMeters();
        return;
    }

    if (meterResetRequested.exchange (false))
    {
        resetMetersToFloor();
        return;
    }

    const auto channels = meteredInputChannels.load();
    const auto floorValue = (double) meterFloor;

    const auto holdOrFall = [&] (juce::SmoothedValue<double>& smoother, float measured, int channel)
    {
        // A level above the meter jumps it up and restarts the channel's one-second hold.
        const double level = channel >= channels ? floorValue : (double) measured;
        if (level > smoother.getCurrentValue())
        {
            smoother.setCurrentAndTargetValue (level);
            holdExpired[channel] = 0;
            holdTicks[channel] = 0;
        }
        else if (holdExpired[channel] != 0)
            smoother.setTargetValue (floorValue);
    };

    const auto fall = [] (juce::SmoothedValue<double>& smoother, float level)
    {
        if (smoother.getCurrentValue() > (double) level)
            smoother.setTargetValue ((double) level);
        else
            smoother.setCurrentAndTargetValue ((double) level);
    };

    struct Side { PublishedLevels& levels; juce::SmoothedValue<double>* rms[2]; juce::SmoothedValue<double>* peak[2]; juce::SmoothedValue<double>* fast[2]; };
    Side sides[] {
        { inputLevels,  { &inRmsL, &inRmsR },   { &inPeakL, &inPeakR },   { &inFastL, &inFastR } },
        { outputLevels, { &outRmsL, &outRmsR }, { &outPeakL, &outPeakR }, { &outFastL, &outFastR } },
    };

    for (auto& side : sides)
    {
        if (! side.levels.fresh.exchange (false))
            continue;

        for (int c = 0; c < 2; ++c)
        {
            // The loudest block since the last tick, in dB as the meters show it (none: minus infinity).
            const auto toDb = [] (double measure)
            {
                return measure < 0.0 ? -std::numeric_limits<float>::infinity() : (float) levelInDb (measure);
            };
            const auto rms = toDb (side.levels.maxRms[c].exchange (-1.0));
            const auto peak = toDb (side.levels.maxPeak[c].exchange (-1.0));
            if (c < channels)
            {
                holdOrFall (*side.rms[c], rms, c);
                holdOrFall (*side.peak[c], peak, c);
            }
            // The fast meters show the loudest block since the last tick.
            if (c < juce::jmin (2, channels))
                fall (*side.fast[c], (float) levelInDb (juce::jmax (0.0, side.levels.maxFast[c].exchange (-1.0))));
        }
    }
}

float PluginProcessor::getInputPeakReading()
{
    advanceMetersToNow();
    return (float) (meteredInputChannels.load() >= 2 ? 0.5 * (inPeakL.getCurrentValue() + inPeakR.getCurrentValue()) : inPeakL.getCurrentValue());
}

float PluginProcessor::getInputLevelReading()
{
    advanceMetersToNow();
    return (float) (totalInputChannels.load() >= 2 ? 0.5 * (inFastL.getCurrentValue() + inFastR.getCurrentValue()) : inFastL.getCurrentValue());
}

float PluginProcessor::getOutputPeakReading()
{
    advanceMetersToNow();
    return (float) (meteredInputChannels.load() >= 2 ? 0.5 * (outPeakL.getCurrentValue() + outPeakR.getCurrentValue()) : outPeakL.getCurrentValue());
}

float PluginProcessor::getOutputLevelReading()
{
    advanceMetersToNow();
    return (float) (totalInputChannels.load() >= 2 ? 0.5 * (outFastL.getCurrentValue() + outFastR.getCurrentValue()) : outFastL.getCurrentValue());
}
