#include "MasterGain.h"

void MasterGain::process (juce::AudioBuffer<double>& buffer, int) noexcept
{
    // gain is read once: the ramp ends where the next block starts even if another thread stores a
    // new gain meanwhile.
    const double newGain = gain.load();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels > 0 && numSamples > 0 && ! buffer.hasBeenCleared())
    {
        const float start = (float) lastGain.load() * scale;
        const float end = (float) newGain * scale;
        const double step = ((double) end - (double) start) / (double) (float) numSamples;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            double factor = (double) start;

            for (int i = 0; i < numSamples; ++i)
            {
                data[i] *= factor;
                factor += step;
            }
        }
    }

    lastGain.exchange (newGain);
}
