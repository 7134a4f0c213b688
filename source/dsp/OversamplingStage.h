#pragma once

#include <juce_dsp/juce_dsp.h>

#include "OversampledSlices.h"

#include <algorithm>
#include <vector>

// The equaliser's two-times oversampler: one half-band equiripple FIR stage at maximum quality with
// fractional (linear-phase) latency, the same filters juce::dsp::Oversampling<double> designs for
// (filterHalfBandFIREquiripple, maximum quality, one stage): transition 0.05 / stop band -90 dB up,
// 0.06 / -75 dB down. It computes them polyphase: the up-sampler's even outputs are the even taps
// run over the input at the host rate (the odd taps are zero) and its odd outputs the centre tap
// alone; the down-sampler runs the even taps over the even samples and the centre tap over the
// odd ones. Each pair of symmetric taps is summed before its multiplication, in the same order as
// the framework's stage, so the output is bit for bit the framework's. The histories are plain
// arrays (the last taps' worth of input kept in front of each block), so nothing shifts per sample
// and consecutive outputs vectorise.
//
// prepare runs with audio stopped; up/down run on the audio thread and never allocate.
class OversamplingStage
{
public:
    explicit OversamplingStage (int numChannels);

    // Sets the channel count, sizes the buffers for blocks of up to maxBlock host samples and clears
    // every history.
    void prepare (int numChannels, int maxBlock);

    // Clears the histories (audio stopped).
    void reset() noexcept;

    // Whether the bands run at twice the host rate: when the switch is on, or always below 88.2 kHz.
    static bool isActive (float osButtonValue, double sampleRate) noexcept
    {
        return osButtonValue != 0.0f || sampleRate < 88200.0;
    }

    // The oversampler's fractional latency in host samples (49.0 at these settings).
    double getLatencyInSamples() const noexcept { return latency; }

    // The whole-sample latency to report: the fractional latency truncated while active, else 0.
    int latencySamples (bool osActive) const noexcept { return osActive ? (int) latency : 0; }

    // Audio thread. Up-samples at most getMaxBlockSize() samples of at most the prepared channels and
    // returns the oversampled block (twice as long), which stays valid until the next call.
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

    int getNumChannels() const noexcept  { return preparedChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

    // The designed half-band filters (all taps), for tests.
    const std::vector<double>& getUpTaps() const noexcept   { return upTaps; }
    const std::vector<double>& getDownTaps() const noexcept { return downTaps; }

private:
    // Doubles whose element `alignedIndex` (given to allocate) sits on a 64-byte boundary, so the
    // vector stores that fill a block from there never straddle cache lines.
    struct AlignedArray
    {
        std::vector<double> storage;
        size_t start = 0;

        void allocate (size_t size, size_t alignedIndex);
        double* data() noexcept { return storage.data() + start; }
        void clear() noexcept { std::fill (storage.begin(), storage.end(), 0.0); }
    };

    struct ChannelState
    {
        AlignedArray upHistory;    // upHalf old inputs (times 2), then the block's
        AlignedArray evenHistory;  // downHalf old even samples, then the block's
        AlignedArray oddHistory;   // centreDelay old odd samples, then the block's
    };

    std::vector<double> upTaps, downTaps;        // full impulse responses
    std::vector<double> upPairs, downPairs;      // the even taps of the first half, in the framework's order
    double upCentre = 0.0, downCentre = 0.0;
    int upHalf = 0, downHalf = 0;                // (N - 1) / 2 of each filter
    int upCentreOffset = 0;                      // where the up-sampler's odd output reads its history
    int centreDelay = 0;                         // the down-sampler's odd-sample delay
    double latency = 0.0;

    std::vector<ChannelState> channels;
    AlignedArray upsampled;                      // the oversampled channels one after the other
    std::vector<double*> upsampledChannels;
    AlignedArray evenOutputs;                    // one channel's even up-sampled outputs, before interleaving
    int preparedChannels = 0, maxBlockSize = 0;
    size_t lastUpChannels = 0, lastUpSamples = 0;
};
