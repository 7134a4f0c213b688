#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// Up-samples `block` through `stage` in slices of at most `maxBlock` host samples, lets `process`
// work on each oversampled slice, and down-samples back into `block`. Shared by the oversampler the
// plug-in runs and the reference one the tests compare it with.
template <typename Stage, typename Fn>
void processOversampledInSlices (Stage& stage, juce::dsp::AudioBlock<double>& block, size_t maxBlock, Fn&& process) noexcept
{
    const auto total = block.getNumSamples();

    for (size_t start = 0; start < total;)
    {
        const auto count = std::min (total - start, maxBlock);
        auto slice = block.getSubBlock (start, count);
        auto upsampled = stage.up (slice);
        process (upsampled);
        stage.down (slice);
        start += count;
    }
}
