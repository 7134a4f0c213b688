#include "MDelayLine2.h"

#include <algorithm>

void MDelayLine2::prepare (const juce::dsp::ProcessSpec& spec)
{
    // At least one sample, so that a rate of 0 cannot make the ring empty.
    const int newSize = std::max (1, (int) spec.sampleRate);
    const int newChannels = (int) spec.numChannels;

    if (newSize != totalSize || newChannels != buffer.getNumChannels() || buffer.getNumSamples() != newSize)
    {
        totalSize = newSize;
        buffer.setSize (newChannels, totalSize);
    }

    writePos.assign ((size_t) newChannels, 0);
    readPos.assign ((size_t) newChannels, 0);
    sampleRate = spec.sampleRate;

    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void MDelayLine2::setDelay (int channel, double samples) noexcept
{
    if (channel == 0 || channel == 1)
        delay[channel].store (samples);
}

double MDelayLine2::getDelay (int channel) const noexcept
{
    return (channel == 0 || channel == 1) ? delay[channel].load() : 0.0;
}

double MDelayLine2::processSample (int channel, double x) noexcept
{
    if ((channel != 0 && channel != 1) || channel >= buffer.getNumChannels())
        return x;

    const int size = totalSize;
    auto* ring = buffer.getWritePointer (channel);
    auto& wp = writePos[(size_t) channel];
    auto& rp = readPos[(size_t) channel];

    ring[wp] = x;
    wp = (wp + size - 1) % size;

    // Positions move backwards, so reading `delay` places ahead of the read position gives the sample
    // written `delay` samples ago. A delay outside the ring is held at its ends.
    const double wanted = delay[channel].load (std::memory_order_relaxed);
    delayInt[channel] = wanted >= 0.0 ? (int) std::min (wanted, (double) (size - 1)) : 0;
    const double out = ring[(delayInt[channel] + rp) % size];
    rp = (rp + size - 1) % size;
    return out;
}

namespace
{
// ring[start], ring[start - 1], ... (wrapping to the end) = data[0], data[1], ...
void copyReversedIntoRing (double* ring, int size, int start, const double* data, int n) noexcept
{
    while (n > 0)
    {
        const int run = std::min (n, start + 1);
        double* to = ring + start;
        for (int i = 0; i < run; ++i)
            to[-i] = data[i];
        data += run;
        n -= run;
        start = size - 1;
    }
}

// data[0], data[1], ... = ring[start], ring[start - 1], ... (wrapping to the end)
void copyReversedFromRing (const double* ring, int size, int start, double* data, int n) noexcept
{
    while (n > 0)
    {
        const int run = std::min (n, start + 1);
        const double* from = ring + start;
        for (int i = 0; i < run; ++i)
            data[i] = from[-i];
        data += run;
        n -= run;
        start = size - 1;
    }
}
} // namespace

void MDelayLine2::process (juce::AudioBuffer<double>& block) noexcept
{
    const int channels = std::min ({ block.getNumChannels(), 2, buffer.getNumChannels() });
    const int numSamples = block.getNumSamples();
    const int size = totalSize;

    // processSample's arithmetic with the delay taken once per block and the ring positions wrapped
    // by comparison instead of a division per sample.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = block.getWritePointer (ch);
        auto* ring = buffer.getWritePointer (ch);
        int wp = writePos[(size_t) ch];
        int rp = readPos[(size_t) ch];

        const double wanted = delay[ch].load (std::memory_order_relaxed);
        const int d = wanted >= 0.0 ? (int) std::min (wanted, (double) (size - 1)) : 0;
        delayInt[ch] = d;

        // Step i writes position wp - i and then reads position rp + d - i, which step i + delta
        // wrote (delta = wp - rp - d around the ring). With delta 0 (the step itself) or at least the
        // block length (an earlier step, or one before this block) no read looks at a later write of
        // the block: all writes can go first, then all reads, as two reversed copies.
        const int delta = ((wp - rp - d) % size + size) % size;
        if (delta == 0 || delta >= numSamples)
        {
            copyReversedIntoRing (ring, size, wp, data, numSamples);
            int from = rp + d;
            if (from >= size)
                from -= size;
            copyReversedFromRing (ring, size, from, data, numSamples);
            writePos[(size_t) ch] = ((wp - numSamples) % size + size) % size;
            readPos[(size_t) ch] = ((rp - numSamples) % size + size) % size;
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            ring[wp] = data[i];
            wp = wp == 0 ? size - 1 : wp - 1;

            int index = rp + d;
            if (index >= size)
                index -= size;
            data[i] = ring[index];
            rp = rp == 0 ? size - 1 : rp - 1;
        }

        writePos[(size_t) ch] = wp;
        readPos[(size_t) ch] = rp;
    }
}

void MDelayLine2::push (const juce::AudioBuffer<double>& block) noexcept
{
    const int channels = std::min ({ block.getNumChannels(), 2, buffer.getNumChannels() });
    const int numSamples = block.getNumSamples();
    const int size = totalSize;

    for (int ch = 0; ch < channels; ++ch)
    {
        const double wanted = delay[ch].load (std::memory_order_relaxed);
        delayInt[ch] = wanted >= 0.0 ? (int) std::min (wanted, (double) (size - 1)) : 0;

        // The reads never change the ring, so the writes alone leave it as process would.
        const int wp = writePos[(size_t) ch], rp = readPos[(size_t) ch];
        copyReversedIntoRing (buffer.getWritePointer (ch), size, wp, block.getReadPointer (ch), numSamples);
        writePos[(size_t) ch] = ((wp - numSamples) % size + size) % size;
        readPos[(size_t) ch] = ((rp - numSamples) % size + size) % size;
    }
}
