#include "SaturatorChain.h"

#include <algorithm>

namespace kestrin
{
namespace
{
// One saturator's share of a run: clip cascades finish at once, sine cascades wait for the trackers.
struct Stage
{
    // The chunk's sample arrays are written by shape before anything reads them: left as they are,
    // not cleared (some 2 kB per stage and block).
    explicit Stage (H_617* s) noexcept : saturator (s) {}

    H_617* saturator;
    H_617::Chunk chunk;

    // Returns whether the stage waits for the joint tracker loop.
    bool begin (double* left, double* right, int n) noexcept
    {
        if (! saturator->isRendering())
            return false;

        saturator->shape (chunk, left, right, n);
        if (saturator->isSineCascade())
            return true;

        H_617::finish (chunk);
        return false;
    }
};

double* offset (double* p, int start) noexcept
{
    return p != nullptr ? p + start : nullptr;
}
} // namespace

void SaturatorChain::process (H_617& bias, Soul& soul, O2& o2, juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0)
        return;

    // Soul trims unless the buffer is still marked silent when it gets it; the bias saturator's
    // write access has always cleared that mark by then, so with any channel the trim applies.
    const bool trim = true;
    const double trimGain = (double) soul.getTrimGain();
    const double mixGain = (double) o2.mix;

    double* const left = buffer.getWritePointer (0);
    double* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (auto* s : { &bias, &soul.clipSat, &soul.sineSat, &o2.hotClip, &o2.hotSine, &o2.coolClip, &o2.coolSine })
        s->beginBlock();

    Stage biasStage (&bias);
    Stage soulClip (&soul.clipSat), soulSine (&soul.sineSat);
    Stage hotClip (&o2.hotClip), hotSine (&o2.hotSine), coolClip (&o2.coolClip), coolSine (&o2.coolSine);

    constexpr int chunk = H_617::chunkSize;
    double hot[2][chunk], cool[2][chunk];

    const int numChunks = (numSamples + chunk - 1) / chunk;

    for (int k = 0; k < numChunks + 2; ++k)
    {
        H_617* tracked[4];
        H_617::Chunk* chunks[4];
        int count = 0;
        const auto track = [&] (Stage& stage) { tracked[count] = stage.saturator; chunks[count] = &stage.chunk; ++count; };

        // Run k through the bias saturator.
        const bool biasRuns = k < numChunks;
        bool biasWaits = false;
        if (biasRuns)
        {
            const int start = k * chunk, n = std::min (chunk, numSamples - start);
            biasWaits = biasStage.begin (left + start, offset (right, start), n);
            if (biasWaits)
                track (biasStage);
        }

        // Run k - 1 through Soul: its clip saturator, then the sine saturator's shaping.
        const bool soulRuns = k >= 1 && k - 1 < numChunks;
        bool soulWaits = false;
        if (soulRuns)
        {
            const int start = (k - 1) * chunk, n = std::min (chunk, numSamples - start);
            soulClip.begin (left + start, offset (right, start), n);
            soulWaits = soulSine.begin (left + start, offset (right, start), n);
            if (soulWaits)
                track (soulSine);
        }

        // Run k - 2 through O2's clip saturators and its sine saturators' shaping.
        const bool o2Runs = k >= 2;
        bool hotWaits = false, coolWaits = false;
        int o2Start = 0, o2Length = 0;
        if (o2Runs)
        {
            o2Start = (k - 2) * chunk;
            o2Length = std::min (chunk, numSamples - o2Start);
            double* const x[2] { left + o2Start, offset (right, o2Start) };
            for (int c = 0; c < 2; ++c)
                if (x[c] != nullptr)
                {
                    std::copy (x[c], x[c] + o2Length, hot[c]);
                    std::copy (x[c], x[c] + o2Length, cool[c]);
                }
            double* const hotRight = right != nullptr ? hot[1] : nullptr;
            double* const coolRight = right != nullptr ? cool[1] : nullptr;
            hotClip.begin (hot[0], hotRight, o2Length);
            hotWaits = hotSine.begin (hot[0], hotRight, o2Length);
            coolClip.begin (cool[0], coolRight, o2Length);
            coolWaits = coolSine.begin (cool[0], coolRight, o2Length);
            if (hotWaits)
                track (hotSine);
            if (coolWaits)
                track (coolSine);
        }

        H_617::trackDc (tracked, chunks, count);

        if (biasWaits)
            H_617::finish (biasStage.chunk);

        if (soulRuns)
        {
            if (soulWaits)
                H_617::finish (soulSine.chunk);
            if (trim)
            {
                const int start = (k - 1) * chunk, n = std::min (chunk, numSamples - start);
                for (double* x : { left + start, offset (right, start) })
                    if (x != nullptr)
                        for (int i = 0; i < n; ++i)
                            x[i] *= trimGain;
            }
        }

        if (o2Runs)
        {
            if (hotWaits)
                H_617::finish (hotSine.chunk);
            if (coolWaits)
                H_617::finish (coolSine.chunk);
            double* const x[2] { left + o2Start, offset (right, o2Start) };
            for (int c = 0; c < 2; ++c)
                if (x[c] != nullptr)
                    for (int i = 0; i < o2Length; ++i)
                        x[c][i] = mixGain * (hot[c][i] - cool[c][i] + x[c][i]);
        }
    }

    // Channels beyond the second: the saturators pass them, Soul trims them, O2 mixes them alone.
    for (int ch = 2; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            if (trim)
                data[i] *= trimGain;
            data[i] = mixGain * (data[i] - data[i] + data[i]);
        }
    }
}
} // namespace kestrin
