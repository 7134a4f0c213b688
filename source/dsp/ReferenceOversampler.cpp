/*
 * Wraps juce::dsp::Oversampling<double> as a two-times oversampler with the same up/down interface
 * as the polyphase stage. prepare may rebuild the stages and sets the active channel count. up
 * clamps its input to the prepared channels and block size and records what it produced. down then
 * writes back at most that much.
 */
#include "ReferenceOversampler.h"

std::unique_ptr<juce::dsp::Oversampling<double>> ReferenceOversampler::build (int numChannels)
{
    // Always at least one channel; one stage (factor two), maximum quality on, integer latency
    // off.
    return std::make_unique<juce::dsp::Oversampling<double>> (
        (size_t) std::max (1, numChannels), 1,
        juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
}

ReferenceOversampler::ReferenceOversampler (int numChannels)
    : oversampler (build (numChannels)),
      builtChannels (std::max (1, numChannels))
{
}

void ReferenceOversampler::prepare (int numChannels, int maxBlock)
{
    // The stages size their buffers for the channel count they were built with; a bus that grew since
    // construction would overrun them, so build them again (audio is stopped here).
    if (numChannels > builtChannels)
    {
        oversampler = build (numChannels);
        builtChannels = numChannels;
    }

    preparedChannels = std::max (0, numChannels);
    maxBlockSize = std::max (1, maxBlock);
    // The active count may be below the built count, so the stages touch only the current
    // channels.
    oversampler->numChannels = (size_t) std::max (1, numChannels);
    oversampler->initProcessing ((size_t) maxBlockSize);
    oversampler->reset();
}

int ReferenceOversampler::latencySamples (bool osActive) const noexcept
{
    // Truncates toward zero, so a latency of 48.5 would be reported as 48.
    return osActive ? (int) oversampler->getLatencyInSamples() : 0;
}

juce::dsp::AudioBlock<double> ReferenceOversampler::up (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    // A longer block is cut to the first maxBlockSize samples, so callers must slice it.
    const auto channels = std::min (input.getNumChannels(), (size_t) preparedChannels);
    const auto samples = std::min (input.getNumSamples(), (size_t) maxBlockSize);

    if (channels == 0 || samples == 0)
        return {};

    lastUpChannels = channels;
    lastUpSamples = samples;
    // The stage buffers can hold more channels than were fed, so the returned block is trimmed.
    return oversampler->processSamplesUp (input.getSubsetChannelBlock (0, channels).getSubBlock (0, samples))
                      .getSubsetChannelBlock (0, channels);
}

void ReferenceOversampler::down (juce::dsp::AudioBlock<double>& output) noexcept
{
    const auto channels = std::min (output.getNumChannels(), lastUpChannels);
    const auto samples = std::min (output.getNumSamples(), lastUpSamples);

    if (channels == 0 || samples == 0)
        return;

    // Writes no more channels or samples than the last up() produced.
    auto target = output.getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
    oversampler->processSamplesDown (target);
}
