#pragma once

#include "Crossfade.h"
#include "DriftRandom.h"
#include "LinearRamp.h"
#include "NearlyEqual.h"
#include "TripleBuffer.h"
#include "WriterSpin.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <vector>

// One equaliser band: a second-order state-variable filter in topology-preserving-transform form
// whose low-pass, band-pass or high-pass output is returned alone or added to the dry input. Its wet
// gain drifts: it is redrawn every few tens of milliseconds up to randDepth percent above the nominal
// gain, used either as drawn (steps) or through a linear ramp (useSmoothedGain). The renewals are
// counted in samples of the audio (advanceDriftClock), so real-time playback, a faster-than-real-time
// bounce and the command-line renderer all drift alike, and a seeded band drifts the same every run.
//
// A change of settings while audio runs may crossfade: beginCrossfade keeps the present settings and
// filter state running as the old sound for Crossfade::seconds while the new settings take over
// from the same state, so no change steps the output.
//
// Threads. processSample and snapToZero belong to the audio thread. The processor normally calls the
// setters there too (at the start of a block) or while audio is stopped, but the class does not rely
// on it; every setter may run on any thread while processSample runs:
//  - the coefficient inputs (freq, q, gain, bandMixGain, mode, randDepth, useSmoothedGain, randTime,
//    sampleRate) are atomics;
//  - each coefficient update publishes g, h, R2 together with the q and dry gain the output formula
//    uses, as one snapshot through a triple buffer. The audio thread picks up whole snapshots only,
//    so it never mixes g, h and R2 of different updates. Writers serialise among themselves with a
//    tiny spin (so the last publisher has seen every stored input); the audio thread never takes it;
//  - the drift draw (the drift clock or the processor's dispatch, normally on the audio thread) draws
//    from a per-object lock-free generator, stores the stepped gain in an atomic and publishes each
//    new ramp target through a second triple buffer; the audio thread adopts a new target when it
//    sees one, as SmoothedValue::setTargetValue would have at the time of the draw;
//  - the drift clock's countdown is an atomic, so setRandTime may restart it from any thread.
// prepare resizes the filter state and must not overlap processSample (the processor prepares with
// audio stopped, or from the audio thread itself at the start of a block); the crossfade and the
// drift clock's advance belong to the audio thread.
namespace kestrin { class BandBlock; }

template <typename SampleType>
class BandFilter
{
public:
    friend class kestrin::BandBlock;   // the block path of several bands at once

    enum FilterMode
    {
        lowPass = 0,
        highPass = 1,
        lowShelf = 2,
        highShelf = 3,
        bandPass = 4,
        peak = 5
    };

    // What processSample needs from one coefficient update, published as a whole.
    struct Coefficients
    {
        double g = 0.0, h = 0.0, R2 = 0.0;
        double q = 0.5;            // the resonance the output formula divides by
        double bandMixGain = 1.0;  // the dry gain of the mixing modes
    };

    explicit BandFilter (juce::String name)
        : bandName (std::move (name))
    {
        // The first coefficients are for a Butterworth resonance; the stored resonance then becomes
        // 0.5 without a new update, and every later update uses it.
        auto first = computeCoefficients (freq.load(), sampleRate.load(), 0.7071067811865475, bandMixGain.load());
        first.q = q.load();
        coefficients.resetTo (first);

        smoothedRandGain.reset (rampSteps);
        smoothedRandGain.setCurrentAndTargetValue (0.0);

        restartDriftClock();
    }

    //==============================================================================
    void setFreq (double hz)
    {
        freq.store (hz);
        updateCoefficients();
    }

    void setQ (double value)
    {
        q.store (value);
        updateCoefficients();
    }

    // Frequency and resonance together, with a single coefficient update (the shelf tables move both).
    void setFreqAndQ (double hz, double value)
    {
        freq.store (hz);
        q.store (value);
        updateCoefficients();
    }

    void setGain (double value)
    {
        gain.store (value);
        timerCallback (randTimerId);
        updateCoefficients();
    }

    void setdBandMixGain (double dB)
    {
        bandMixGain.store (dB > -100.0 ? std::pow (10.0, 0.05 * dB) : 0.0);
        updateCoefficients();
    }

    // The drift interval: an immediate draw, then the drift clock restarts with the interval in whole
    // milliseconds (truncated), counted in samples at the band's rate.
    void setRandTime (double ms)
    {
        randTime.store (ms);
        timerCallback (randTimerId);
        restartDriftClock();
    }

    void setMode (int newMode) noexcept               { mode.store (newMode); }
    void setRandDepth (double percent) noexcept       { randDepth.store (percent); }
    void setUseSmoothedGain (bool shouldSmooth) noexcept { useSmoothedGain.store (shouldSmooth); }

    // Restarts the drift sequence from a seed: two bands given the same seed and the same audio draw
    // the same gains.
    void setDriftSeed (std::uint64_t seed) noexcept   { random.reseed (seed); }

    // Clears the filter state for the given number of channels, ends any crossfade and recomputes the
    // coefficients for the new rate; the drift clock restarts at the new rate, the ramp is left alone.
    // Allocates only when the channel count grows beyond any earlier preparation.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate.store (spec.sampleRate);
        stepsPerCall.store ((int) std::max (1.0, spec.sampleRate * 0.00001));
        s1.assign (spec.numChannels, SampleType (0));
        s2.assign (spec.numChannels, SampleType (0));
        fadeS1.assign (spec.numChannels, SampleType (0));
        fadeS2.assign (spec.numChannels, SampleType (0));
        fadeLeft.assign (spec.numChannels, 0);
        fadeLength = std::max (1, (int) (kestrin::Crossfade::seconds * spec.sampleRate));
        restartDriftClock();
        updateCoefficients();
    }

    //==============================================================================
    // The drift clock, audio thread: the number of frames (samples per channel at the band's rate)
    // until the next renewal of the drifting gain, always at least 1.
    int framesUntilDrift() const noexcept    { return std::max (1, driftCountdown.load (std::memory_order_relaxed)); }

    // Audio thread: counts frames that were processed; every full interval draws a new drifting gain.
    void advanceDriftClock (int frames) noexcept
    {
        auto left = driftCountdown.load (std::memory_order_relaxed) - frames;
        while (left <= 0)
        {
            juce::ignoreUnused (drawDrift());
            left += driftIntervalFrames();
        }
        driftCountdown.store (left, std::memory_order_relaxed);
    }

    // The drift interval in frames at the band's rate.
    int driftIntervalFrames() const noexcept
    {
        const auto ms = (int) randTime.load();
        return std::max (1, (int) std::lround ((double) ms * sampleRate.load() / 1000.0));
    }

    //==============================================================================
    // Audio thread, or audio stopped: the settings in force now (coefficients, mode, wet gain) and
    // the filter state keep running as the old sound, and for the next Crossfade::seconds the output
    // crossfades from it to whatever the setters called after this make of the same state.
    void beginCrossfade() noexcept
    {
        coefficients.update();
        adoptDriftTarget();
        fadeFrom.c = coefficients.read();
        fadeFrom.mode = mode.load (std::memory_order_relaxed);
        fadeFrom.t = wetGainNow();
        for (size_t c = 0; c < s1.size(); ++c)
        {
            fadeS1[c] = s1[c];
            fadeS2[c] = s2[c];
            fadeLeft[c] = fadeLength;
        }
    }

    bool isCrossfading() const noexcept
    {
        for (auto left : fadeLeft)
            if (left > 0)
                return true;
        return false;
    }

    // Audio stopped: the ramp of the drifting gain jumps to its target, so that a band that was just
    // set up plays at full level from the first sample instead of ramping up from wherever it stood.
    void settleDriftRamp() noexcept
    {
        adoptDriftTarget();
        smoothedRandGain.setCurrentAndTargetValue (smoothedRandGain.getTargetValue());
    }

    //==============================================================================
    // Audio thread. No allocation, no lock, no transcendental function.
    SampleType processSample (int channel, SampleType x) noexcept
    {
        coefficients.update();
        adoptDriftTarget();
        smoothedRandGain.skip (stepsPerCall.load (std::memory_order_relaxed));

        if ((size_t) channel >= s1.size())
            return x;

        const auto y = filterSample (coefficients.read(), mode.load (std::memory_order_relaxed), wetGainNow(),
                                     s1[(size_t) channel], s2[(size_t) channel], x);

        auto& left = fadeLeft[(size_t) channel];
        if (left <= 0)
            return y;

        // The old sound keeps its own copy of the state; the weight reaches 1 on the last faded sample.
        const auto old = filterSample (fadeFrom.c, fadeFrom.mode, fadeFrom.t,
                                       fadeS1[(size_t) channel], fadeS2[(size_t) channel], x);
        const auto u = (double) (fadeLength - left + 1) / (double) fadeLength;
        --left;
        const auto w = u * u * (3.0 - 2.0 * u);
        return (SampleType) ((double) old + w * ((double) y - (double) old));
    }

    // Audio thread: flushes states too small to matter before they turn denormal.
    void snapToZero() noexcept
    {
        constexpr double limit = (double) 1.0e-8f;

        for (auto* states : { &s1, &s2 })
            for (auto& v : *states)
                if (v >= -limit && v <= limit)
                    v = 0;
    }

    // The drift draw with the id of the drift clock; any other id does nothing. The drift clock and
    // the processor's dispatch call it.
    void timerCallback (int timerID)
    {
        if (timerID != randTimerId)
            return;

        juce::ignoreUnused (drawDrift());
    }

    //==============================================================================
    double getFreq() const noexcept          { return freq.load(); }
    double getQ() const noexcept             { return q.load(); }
    double getGain() const noexcept          { return gain.load(); }
    double getBandMixGain() const noexcept   { return bandMixGain.load(); }
    double getRandDepth() const noexcept     { return randDepth.load(); }
    double getRandTime() const noexcept      { return randTime.load(); }
    double getRandGain() const noexcept      { return randGain.load(); }
    double getSampleRate() const noexcept    { return sampleRate.load(); }
    int getMode() const noexcept             { return mode.load(); }
    bool getUseSmoothedGain() const noexcept { return useSmoothedGain.load(); }
    int getStepsPerCall() const noexcept     { return stepsPerCall.load(); }
    const juce::String& getName() const noexcept { return bandName; }
    int getDriftIntervalMs() const noexcept      { return (int) randTime.load(); }

    // Audio thread (or a test with no audio running): the ramp and the coefficients it filters with.
    double getSmoothedRandGain() noexcept         { adoptDriftTarget(); return smoothedRandGain.getCurrentValue(); }
    double getSmoothedRandGainTarget() noexcept   { adoptDriftTarget(); return smoothedRandGain.getTargetValue(); }
    Coefficients getCoefficients() noexcept       { coefficients.update(); return coefficients.read(); }
    SampleType getState1 (int channel) const noexcept { return s1[(size_t) channel]; }
    SampleType getState2 (int channel) const noexcept { return s2[(size_t) channel]; }
    void setStates (int channel, SampleType v1, SampleType v2) noexcept { s1[(size_t) channel] = v1; s2[(size_t) channel] = v2; }

    // Whether the caller is the message thread, without MessageManager::existsAndIsCurrentThread(),
    // which takes a mutex (the processor asks this from any thread). The message thread's identity is
    // set once when the MessageManager is created, before any audio runs.
    static bool isMessageThread() noexcept
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr
            && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
    }

    static constexpr int rampSteps = 11025; // floor (0.25 * 44100), whatever the rate

    const int randTimerId = 1;

private:
    // One sample of the filter with the given settings and state; the output formula of the mode.
    static SampleType filterSample (const Coefficients& c, int filterMode, double t,
                                    SampleType& z1, SampleType& z2, SampleType x) noexcept
    {
        const double hp = ((double) x - (c.R2 + c.g) * z1 - z2) * c.h;
        const double bp = c.g * hp + z1;
        z1 = (SampleType) (c.g * hp + bp);
        const double lp = c.g * bp + z2;
        z2 = (SampleType) (c.g * bp + lp);

        switch (filterMode)
        {
            case lowPass:   return (SampleType) (lp * t);
            case highPass:  return (SampleType) (hp * t);
            case lowShelf:  return (SampleType) (x * c.bandMixGain + lp * t / c.q);
            case highShelf: return (SampleType) (x * c.bandMixGain + hp * t / c.q);
            case bandPass:  return (SampleType) (bp * t);
            default:
                // Cuts take a third of the wet gain: a band cuts less deeply than it boosts.
                return t >= 0.0 ? (SampleType) (x * c.bandMixGain + bp * t / c.q)
                                : (SampleType) (x * c.bandMixGain + bp * t / (3.0 * c.q));
        }
    }

    double wetGainNow() const noexcept
    {
        return useSmoothedGain.load (std::memory_order_relaxed) ? smoothedRandGain.getCurrentValue()
                                                                : randGain.load (std::memory_order_relaxed);
    }

    void restartDriftClock() noexcept   { driftCountdown.store (driftIntervalFrames(), std::memory_order_relaxed); }

    static Coefficients computeCoefficients (double f, double fs, double resonance, double dryGain) noexcept
    {
        Coefficients c;
        c.g = std::tan (juce::MathConstants<double>::pi * f / fs);
        c.R2 = 1.0 / resonance;
        c.h = 1.0 / (c.g * c.g + c.R2 * c.g + 1.0);
        c.q = resonance;
        c.bandMixGain = dryGain;
        return c;
    }

    void updateCoefficients()
    {
        // Reading the inputs and publishing happen under the writers' spin so that the snapshot
        // published last was computed from the inputs stored last.
        kestrin::WriterSpin::Scoped scoped (coefficientWriters);
        coefficients.publish (computeCoefficients (freq.load(), sampleRate.load(), q.load(), bandMixGain.load()));
    }

    // Returns the ramp target it drew.
    double drawDrift() noexcept
    {
        kestrin::WriterSpin::Scoped scoped (driftWriters);

        const auto nominal = gain.load();
        const auto depth = randDepth.load();
        const auto drifted = [nominal, depth] (int r) { return nominal * (1.0 + depth * ((double) r / 10000.0) / 100.0); };

        const auto target = drifted (random.nextInt (10000));

        // Same rule as SmoothedValue::setTargetValue: a target (nearly) equal to the current one
        // leaves the ramp alone; anything else restarts it from where it stands.
        if (! kestrin::nearlyEqual (target, lastPublishedTarget))
        {
            lastPublishedTarget = target;
            driftTargets.publish (target);
        }

        randGain.store (drifted (random.nextInt (10000)));
        return target;
    }

    // Audio thread: each published target restarts the ramp from its current value over the full
    // ramp length. When several draws happened since the last look, only the last restart matters.
    void adoptDriftTarget() noexcept
    {
        if (! driftTargets.update())
            return;

        smoothedRandGain.setCurrentAndTargetValue (smoothedRandGain.getCurrentValue());
        smoothedRandGain.setTargetValue (driftTargets.read());
    }

    kestrin::TripleBuffer<Coefficients> coefficients;   // g, h, R2 (+ q, bandMixGain)
    std::vector<SampleType> s1, s2;
    std::atomic<double> sampleRate { 44100.0 };

public:
    std::atomic<int> mode { peak };

private:
    std::atomic<double> freq { 1000.0 };
    std::atomic<double> q { 0.5 };
    std::atomic<double> gain { 1.0 };
    std::atomic<double> bandMixGain { 1.0 };

public:
    std::atomic<double> randDepth { 0.0 };

private:
    std::atomic<double> randTime { 10000.0 };
    std::atomic<double> randGain { 1.0 };
    kestrin::LinearRamp smoothedRandGain;               // audio thread only; juce::SmoothedValue's arithmetic

public:
    std::atomic<bool> useSmoothedGain { false };

private:
    juce::String bandName;

    std::atomic<int> stepsPerCall { 1 };
    std::atomic<int> driftCountdown { 1 };

    // The old sound of a crossfade (audio thread): its settings, its own filter state, the calls left.
    struct FadeSource { Coefficients c; int mode = peak; double t = 0.0; };
    FadeSource fadeFrom;
    std::vector<SampleType> fadeS1, fadeS2;
    std::vector<int> fadeLeft;
    int fadeLength = 1;
    kestrin::WriterSpin coefficientWriters, driftWriters;
    kestrin::TripleBuffer<double> driftTargets { 0.0 };
    double lastPublishedTarget = 0.0;                    // guarded by driftWriters
    kestrin::DriftRandom random { kestrin::DriftRandom::freshSeed() };

    JUCE_DECLARE_NON_COPYABLE (BandFilter)
};
