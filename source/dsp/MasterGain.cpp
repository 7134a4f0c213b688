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

        if (step == 0.0)
        {
            // A held gain: the ramp's additions of 0 leave the factor as it is. Unity changes nothing.
            const double factor = (double) start;
            if (factor != 1.0)
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto* data = buffer.getWritePointer (ch);
                    for (int i = 0; i < numSamples; ++i)
                        data[i] *= factor;
                }
        }
        else if (numChannels == 2)
        {
            // Both channels see the same factors: one run of additions serves the two.
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);
            double factor = (double) start;
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= factor;
                right[i] *= factor;
                factor += step;
            }
        }
        else
        {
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
    }

    lastGain.exchange (newGain);
}
