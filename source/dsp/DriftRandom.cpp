#include "DriftRandom.h"

#include <juce_core/juce_core.h>

namespace kestrin
{
// Every object gets its own stream: the clock at creation mixed with a process-wide counter, so
// bands created in the same tick still drift independently.
std::uint64_t DriftRandom::freshSeed() noexcept
{
    static std::atomic<std::uint64_t> counter { 0 };
    const auto ticks = (std::uint64_t) juce::Time::getHighResolutionTicks();
    return ticks * 0x2545f4914f6cdd1dull + counter.fetch_add (0x632be59bd9b4e019ull, std::memory_order_relaxed);
}
} // namespace kestrin
