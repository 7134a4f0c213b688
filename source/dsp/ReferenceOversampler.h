#pragma once

#include <juce_dsp/juce_dsp.h>

#include "OversampledSlices.h"

#include <memory>

// The straightforward two-times oversampler, built directly on juce::dsp::Oversampling<double> (one
// half-band equiripple FIR stage at maximum quality, fractional latency). The plug-in runs the
// polyphase OversamplingStage, which computes the same filters; this class is the reference the
// tests compare it with. prepare runs with audio stopped; the up/down calls never allocate.
class ReferenceOversampler
{
public:
    explicit ReferenceOversampler (int numChannels);

    // Sets the channel count, sizes the buffers for blocks of up to maxBlock host samples and clears
    // every stage. A channel count above the one the stages were built for rebuilds them.
    void prepare (int numChannels, int maxBlock);

    // Whether the bands run at twice the host rate: when the switch is on, or always below 88.2 kHz.
    static bool isActive (float osButtonValue, double sampleRate) noexcept
    {
        return osButtonValue != 0.0f || sampleRate < 88200.0;
    }

    // The whole-sample latency to report: the oversampler's fractional latency truncated while active,
    // else 0.
    int latencySamples (bool osActive) const noexcept;

    // Audio thread. Up-samples at most getMaxBlockSize() samples of at most the prepared channels and
    // returns the oversampled block (twice as long), which stays valid until the next call. Blocks
    // longer than the prepared size must be processed in slices (see processOversampled).
    juce::dsp::AudioBlock<double> up (const juce::dsp::AudioBlock<const double>& input) noexcept;
    // Audio thread. Down-samples the block returned by the last up() into `output`.
    void down (juce::dsp::AudioBlock<double>& output) noexcept;

    // Audio thread: up-samples `block` slice by slice, lets `processUpsampled` work on each oversampled
    // slice, and down-samples back into `block`.
    template <typename Fn>
    void processOversampled (juce::dsp::AudioBlock<double>& block, Fn&& processUpsampled) noexcept
    {
        processOversampledInSlices (*this, block, (size_t) maxBlockSize, std::forward<Fn> (processUpsampled));
    }

    double getLatencyInSamples() const noexcept { return oversampler->getLatencyInSamples(); }
    int getNumChannels() const noexcept  { return preparedChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    juce::dsp::Oversampling<double>& getOversampler() noexcept { return *oversampler; }

private:
    static std::unique_ptr<juce::dsp::Oversampling<double>> build (int numChannels);

    std::unique_ptr<juce::dsp::Oversampling<double>> oversampler;
    int builtChannels = 0, preparedChannels = 0, maxBlockSize = 0;
    size_t lastUpChannels = 0, lastUpSamples = 0;   // what the last up() left in the stage buffers
};
