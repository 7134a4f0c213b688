#include "OversamplingStage.h"

#include "HalfBandKernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The framework's parameters for one maximum-quality stage: transition widths formed in single
// precision (0.10f * 0.5f and 0.12f * 0.5f), stop bands -90 and -75 dB.
std::vector<double> designHalfBand (float transitionWidth, float stopBandDb)
{
    auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod ((double) transitionWidth,
                                                                                                 (double) stopBandDb);
    const auto* raw = coefficients->getRawCoefficients();
    return std::vector<double> (raw, raw + coefficients->getFilterOrder() + 1);
}
} // namespace

OversamplingStage::OversamplingStage (int numChannels)
{
    upTaps = designHalfBand (0.10f * 0.5f, -90.0f);
    downTaps = designHalfBand (0.12f * 0.5f, -75.0f);

    // Up: N taps with N - 1 even; the framework sums (buf[k] + buf[N - 1 - k]) * fir[k] over the even
    // k below N / 2, and its odd output is the input (N - 2 - N / 2) / 2 samples back times the
    // centre tap fir[N / 2].
    const auto nUp = (int) upTaps.size();
    upHalf = nUp / 2;
    for (int k = 0; k < upHalf; k += 2)
        upPairs.push_back (upTaps[(size_t) k]);
    upCentre = upTaps[(size_t) upHalf];
    upCentreOffset = upHalf - (nUp - 2 - upHalf) / 2;

    // Down: the same sum over the even samples, plus the odd samples delayed by N / 4 + 1 times the
    // centre tap.
    const auto nDown = (int) downTaps.size();
    downHalf = nDown / 2;
    for (int k = 0; k < downHalf; k += 2)
        downPairs.push_back (downTaps[(size_t) k]);
    downCentre = downTaps[(size_t) downHalf];
    centreDelay = downHalf / 2 + 1;

    // As the framework reports it: half the summed filter orders at the oversampled rate, in host samples.
    latency = (double) (nUp - 1 + nDown - 1) * 0.5f / 2.0;

    channels.resize ((size_t) std::max (1, numChannels));
}

void OversamplingStage::AlignedArray::allocate (size_t size, size_t alignedIndex)
{
    constexpr size_t lineDoubles = 64 / sizeof (double);
    storage.assign (size + lineDoubles, 0.0);
    const auto address = reinterpret_cast<std::uintptr_t> (storage.data() + alignedIndex);
    start = (64 - address % 64) % 64 / sizeof (double);
}

void OversamplingStage::prepare (int numChannels, int maxBlock)
{
    preparedChannels = std::max (0, numChannels);
    maxBlockSize = std::max (1, maxBlock);

    channels.resize ((size_t) std::max (1, preparedChannels));
    for (auto& state : channels)
    {
        state.upHistory.allocate ((size_t) (upHalf + maxBlockSize), (size_t) upHalf);
        state.evenHistory.allocate ((size_t) (downHalf + maxBlockSize), (size_t) downHalf);
        state.oddHistory.allocate ((size_t) (centreDelay + maxBlockSize), (size_t) centreDelay);
    }

    // Each oversampled channel starts on a 64-byte boundary too.
    const auto channelStride = (size_t) (2 * maxBlockSize + 7) / 8 * 8;
    upsampled.allocate (channels.size() * channelStride, 0);
    upsampledChannels.resize (channels.size());
    for (size_t ch = 0; ch < channels.size(); ++ch)
        upsampledChannels[ch] = upsampled.data() + ch * channelStride;

    evenOutputs.allocate ((size_t) maxBlockSize, 0);
    reset();
}

void OversamplingStage::reset() noexcept
{
    for (auto& state : channels)
    {
        state.upHistory.clear();
        state.evenHistory.clear();
        state.oddHistory.clear();
    }
    upsampled.clear();
    lastUpChannels = lastUpSamples = 0;
}

juce::dsp::AudioBlock<double> OversamplingStage::up (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    const auto numChannels = std::min (input.getNumChannels(), (size_t) preparedChannels);
    const auto n = (int) std::min (input.getNumSamples(), (size_t) maxBlockSize);

    if (numChannels == 0 || n == 0)
        return {};

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* h = channels[ch].upHistory.data();
        const auto* in = input.getChannelPointer (ch);
        auto* out = upsampledChannels[ch];

        kestrin::scale (in, 2.0, n, h + upHalf);
        kestrin::symmetricEvenFir (h, n, upPairs.data(), (int) upPairs.size(), upHalf, evenOutputs.data(), 1);
        kestrin::interleaveScaledOdd (evenOutputs.data(), h + upCentreOffset, upCentre, n, out);

        std::memmove (h, h + n, sizeof (double) * (size_t) upHalf);
    }

    lastUpChannels = numChannels;
    lastUpSamples = (size_t) n;
    return juce::dsp::AudioBlock<double> (upsampledChannels.data(), numChannels, (size_t) (2 * n));
}

void OversamplingStage::down (juce::dsp::AudioBlock<double>& output) noexcept
{
    const auto numChannels = std::min (output.getNumChannels(), lastUpChannels);
    const auto n = (int) std::min (output.getNumSamples(), lastUpSamples);

    if (numChannels == 0 || n == 0)
        return;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto& state = channels[ch];
        auto* even = state.evenHistory.data();
        auto* odd = state.oddHistory.data();
        const auto* in = upsampledChannels[ch];
        auto* out = output.getChannelPointer (ch);

        kestrin::deinterleave (in, n, even + downHalf, odd + centreDelay);
        kestrin::symmetricEvenFir (even, n, downPairs.data(), (int) downPairs.size(), downHalf, out, 1);
        kestrin::addScaled (odd, downCentre, n, out);

        std::memmove (even, even + n, sizeof (double) * (size_t) downHalf);
        std::memmove (odd, odd + n, sizeof (double) * (size_t) centreDelay);
    }
}
