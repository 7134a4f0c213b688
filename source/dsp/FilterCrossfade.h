#pragma once

#include "Crossfade.h"

#include <juce_dsp/juce_dsp.h>

namespace kestrin
{
// Click-free changes of a switchable output filter (the high- and low-pass): when its step changes
// while audio runs, a copy of the filter as it was (settings and state) keeps running and the output
// crossfades from the copy to the changed filter, which carries on from the same state. A filter that
// is switched out passes its input; the one switched in starts from a cleared state. Without a fade
// the filter runs exactly as juce::dsp::StateVariableTPTFilter::process would run it.
class FilterCrossfade
{
public:
    using Filter = juce::dsp::StateVariableTPTFilter<double>;

    // Audio stopped. The copy gets the filter's channel count, so taking it never allocates.
    void prepare (const Filter& filter, double sampleRate)
    {
        previous = filter;
        fade.setLength ((int) (Crossfade::seconds * sampleRate));
    }

    // Audio thread, before the filter's settings change: the filter as it sounds now becomes the old
    // sound of the fade. The copy reuses the storage prepare gave it (equal sizes never reallocate).
    void begin (const Filter& filter, bool filterWasOn) noexcept
    {
        previous = filter;
        previousOn = filterWasOn;
        fade.start();
    }

    bool isActive() const noexcept { return fade.isActive(); }
    void cancel() noexcept         { fade.finish(); }

    void process (Filter& filter, bool filterOn, juce::dsp::AudioBlock<double>& block) noexcept
    {
        if (! fade.isActive())
        {
            if (filterOn)
            {
                juce::dsp::ProcessContextReplacing<double> context (block);
                filter.process (context);
            }
            return;
        }

        const auto n = (int) block.getNumSamples();
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto* data = block.getChannelPointer (c);
            for (int i = 0; i < n; ++i)
            {
                const auto x = data[i];
                const auto old = previousOn ? previous.processSample ((int) c, x) : x;
                const auto now = filterOn ? filter.processSample ((int) c, x) : x;
                data[i] = old + fade.weightAt (i) * (now - old);
            }
        }
        fade.advance (n);
        previous.snapToZero();
        if (filterOn)
            filter.snapToZero();
    }

private:
    Filter previous;
    bool previousOn = false;
    Crossfade fade;
};
} // namespace kestrin
