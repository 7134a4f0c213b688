#pragma once

#include "H617.h"
#include "O2.h"
#include "Soul.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrin
{
// The drive section's saturators in series: the bias saturator, then Soul, then O2, with the same
// samples as calling bias.process, soul.process and o2.process in turn. Each saturator's DC tracker
// is a recursion that has to run sample by sample; run one after the other they wait on one another.
// Here the block goes through in runs of H_617::chunkSize samples with the stages a run apart -- the
// bias saturator on run k while Soul works on run k - 1 and O2 on run k - 2 -- so the four sine
// saturators' trackers (bias, Soul's, O2's hot and cool) share one loop.
struct SaturatorChain
{
    static void process (H_617& bias, Soul& soul, O2& o2, juce::AudioBuffer<double>& buffer) noexcept;
};
} // namespace kestrin
