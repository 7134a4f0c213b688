/*
 * Runs a second-order low-pass on channel 0 (filter1) and channel 1 (filter2). prepare snaps the
 * resonance and corner ramps to their fixed targets and computes coefficients once. Each process
 * call advances all six ramps by a whole block of steps, filters both channels with the
 * coefficients already held, and only then recomputes them if any value still differs from its
 * ramp's target. So a change takes effect one block late.
 */
#include "MSIIR.h"

#include <cmath>

void MSIIR::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = spec.sampleRate;
    maximumBlockSize = spec.maximumBlockSize;
    numChannels = spec.numChannels;

    const int rampSteps = (int) std::floor (sampleRate * rampSeconds);
    const std::pair<juce::SmoothedValue<float>*, float> ramps[] = {
        { &freq1Smoothed, freq1 }, { &freq2Smoothed, freq2 }, { &q1Smoothed, q1 },
        { &q2Smoothed, q2 },       { &gain1Smoothed, gain1 }, { &gain2Smoothed, gain2 }
    };

    // Each ramp is re-lengthened and pinned at its present value, so a new rate starts no sweep of
    // its own.
    for (auto [ramp, present] : ramps)
    {
        ramp->reset (rampSteps);
        ramp->setCurrentAndTargetValue (present);
    }

    filter1.reset();
    filter2.reset();

    // The filter starts at its fixed corner and resonance: a fresh processor's first blocks above
    // 48 kHz must not be low-passed near 100 Hz while the corner sweeps up.
    for (auto* ramp : { &q1Smoothed, &q2Smoothed })
        ramp->setCurrentAndTargetValue (targetQ);
    for (auto* ramp : { &freq1Smoothed, &freq2Smoothed })
        ramp->setCurrentAndTargetValue (targetFreq);
    updateCoefficients();
}

void MSIIR::updateCoefficients() noexcept
{
    if (smoothing)
    {
        freq1 = freq1Smoothed.getCurrentValue();
        freq2 = freq2Smoothed.getCurrentValue();
        q1 = q1Smoothed.getCurrentValue();
        q2 = q2Smoothed.getCurrentValue();
        gain1 = gain1Smoothed.getCurrentValue();
        gain2 = gain2Smoothed.getCurrentValue();
    }

    // Keep the corner safely below half the rate; the limited value is what the block compares with
    // the target, so a limited corner keeps recomputing.
    const double limit = 0.476 * sampleRate;
    // At 88.2 kHz the limit is 41983.2 Hz, so the 40 kHz target passes unchanged.
    freq1 = (float) std::min ((double) freq1, limit);
    freq2 = (float) std::min ((double) freq2, limit);

    if (type != 1)
        return;

    const auto lowPass = [this] (float f, float q)
    {
        // n is the bilinear transform's cotangent of pi f / rate; for example at f = rate / 4, n =
        // 1 and with q 0.707, c1 is about 0.293.
        const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * (double) f / sampleRate);
        const double c1 = 1.0 / (1.0 + n / (double) q + n * n);
        return smacore::Coefficients (c1, 2.0 * c1, c1, 1.0, 2.0 * c1 * (1.0 - n * n), c1 * (1.0 - n / (double) q + n * n));
    };

    filter1.coefficients = lowPass (freq1, q1);
    filter2.coefficients = lowPass (freq2, q2);
}

bool MSIIR::anyValueOffTarget() const noexcept
{
    return freq1 != freq1Smoothed.getTargetValue() || freq2 != freq2Smoothed.getTargetValue()
        || q1 != q1Smoothed.getTargetValue()       || q2 != q2Smoothed.getTargetValue()
        || gain1 != gain1Smoothed.getTargetValue() || gain2 != gain2Smoothed.getTargetValue();
}

void MSIIR::process (juce::AudioBuffer<double>& buffer) noexcept
{
    if (! isActiveAt (sampleRate))
        return;

    // At 96 kHz with rateShift 0, this is 96000 * 0.0001 truncated to 9 steps per block, whatever
    // the block length.
    const int steps = (int) (sampleRate * stepFraction * std::ldexp (1.0, rateShift));

    for (auto* ramp : { &freq1Smoothed, &freq2Smoothed, &q1Smoothed, &q2Smoothed, &gain1Smoothed, &gain2Smoothed })
        ramp->skip (steps);

    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() > 0)
        filter1.process (buffer.getWritePointer (0), numSamples);

    if (buffer.getNumChannels() > 1)
        filter2.process (buffer.getWritePointer (1), numSamples);

    // Runs after filtering, so the recomputed coefficients first apply to the next block.
    if (anyValueOffTarget())
        updateCoefficients();
}
