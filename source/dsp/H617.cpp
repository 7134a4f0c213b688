/*
 * Implements one saturator's per-sample and block paths. prepare sets the DC trackers' corners,
 * restarts both volume ramps from 0 and picks the shape stage. setVolume, callable from any
 * thread, publishes the ramp target packed with a sequence number in one atomic word, and
 * adoptVolumeTarget reads that word on the audio thread. The block path cuts a run into chunks of
 * chunkSize samples: shape fills the ramp values and drives the cascade, trackDc runs the sine
 * cascade's DC trackers, and finish blends the shaped samples back in. The clip cascade already
 * blends inside shape, so finish skips it.
 */
#include "H617.h"

#include "NearlyEqual.h"
#include "SaturatorKernels.h"
#include "SinglePrecision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const float kGainCompensate = kestrin::exp10Single (-0.2f);
const float kAltGainCompensate = kestrin::exp10Single (0.2f);

// Puts the sequence in the high 32 bits and the float's bit pattern in the low 32. memcpy reads
// the bits without breaking aliasing rules.
std::uint64_t H_617::pack (std::uint32_t sequence, float target) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &target, sizeof (bits));
    return ((std::uint64_t) sequence << 32) | bits;
}

void H_617::prepare (double fs, float dcCornerHz, int newStageMode, stk::Stk& context) noexcept
{
    sampleRateInt = (int) fs;

    for (auto& tracker : dcTracker)
        tracker.setCorner (context, dcCornerHz);

    for (auto& ramp : volumeRamp)
    {
        // At 48000 Hz each ramp lasts floor(2400.0) = 2400 samples.
        ramp.reset ((int) std::floor (0.05 * fs));
        ramp.setCurrentAndTargetValue (0.0);
    }

    // The published target starts from the ramps' 0, already adopted.
    volumeTarget.store (pack (adoptedSequence, 0.0f));

    // Any mode other than sineCascade falls back to the clip cascade, so stage and stageMode
    // always agree.
    if (newStageMode == sineCascade)
    {
        stage = &H_617::satStageCascade;
        stageMode = sineCascade;
    }
    else
    {
        stage = &H_617::satClipCascade;
        stageMode = clipCascade;
    }
}

void H_617::setVolume (float v) noexcept
{
    // Volumes at or below 0.0001 snap to 0 and values above 1 clamp to 1. For example, 1.5 becomes
    // 1 and 0.00005 becomes 0.
    const float newVolume = v > 0.0001f ? std::min (v, 1.0f) : 0.0f;
    volume.store (newVolume);

    // From the first call on, the per-sample path shapes instead of passing samples through, and
    // isRendering becomes true.
    if (render != &H_617::satRender)
        render = &H_617::satRender;

    // Publish the ramp target. A target equal to the current one is ignored (as the ramp itself would
    // ignore it); otherwise the sequence moves on and the audio thread restarts the ramps towards it.
    auto current = volumeTarget.load();

    // On failure, including a spurious one, compare_exchange_weak reloads current, so the check
    // against the newest target runs again. Each successful publish increments the sequence.
    for (;;)
    {
        std::uint32_t bits = (std::uint32_t) current;
        float currentTarget;
        std::memcpy (&currentTarget, &bits, sizeof (currentTarget));

        if (kestrin::nearlyEqual ((double) currentTarget, (double) newVolume))
            return;

        if (volumeTarget.compare_exchange_weak (current, pack ((std::uint32_t) (current >> 32) + 1, newVolume)))
            return;
    }
}

void H_617::adoptVolumeTarget() noexcept
{
    const auto published = volumeTarget.load (std::memory_order_relaxed);
    const auto sequence = (std::uint32_t) (published >> 32);

    // An unchanged sequence means nothing was published since the last adoption, so the running
    // ramps are left alone.
    if (sequence == adoptedSequence)
        return;

    adoptedSequence = sequence;
    const auto bits = (std::uint32_t) published;
    float target;
    std::memcpy (&target, &bits, sizeof (target));

    // Each published target restarts both ramps from where they stand over the full ramp length.
    for (auto& ramp : volumeRamp)
    {
        // Pinning the ramp to where it stands first means setTargetValue then ramps from that
        // point over the full length.
        ramp.setCurrentAndTargetValue (ramp.getCurrentValue());
        ramp.setTargetValue ((double) target);
    }
}

void H_617::cleanRender (double&, int) noexcept
{
}

void H_617::satRender (double& x, int channel) noexcept
{
    // Only channels 0 and 1 have a ramp and a tracker; any other channel passes unchanged.
    if (channel != 0 && channel != 1)
        return;

    adoptVolumeTarget();

    const float v = (float) volumeRamp[channel].getNextValue();
    const float drive = (float) ((double) v * x);
    const double shaped = (this->*stage) ((double) drive, channel);
    // The output is (1 - v) x plus the shaped v x. At v = 0 the sample stays dry; at v = 1 only
    // the shaped drive remains.
    x = (double) (1.0f - v) * x + shaped;
}

double H_617::satClipCascade (double x, int) noexcept
{
    // Clipping to ±1 keeps the cubic in its rising range. At u = 1 each pass gives 1.5 · (2/3) =
    // 1, so full scale stays at 1 before the make-up gain.
    float u = juce::jlimit (-1.0f, 1.0f, (float) x);

    for (int i = 0; i < 3; ++i)
    {
        const float u2 = u * u;
        u = (float) (1.5 * (double) u * (1.0 - (double) u2 / 3.0));
    }

    return (double) (u * kGainCompensate);
}

double H_617::satStageCascade (double x, int channel) noexcept
{
    const float s1 = std::sin ((float) x);
    const float a = s1 + std::abs (s1 * s1 * s1 * s1 * s1 * s1 * s1 * s1) - 0.1f;

    const float s2 = std::sin (a);
    const float b = s2 + std::abs (s2 * s2 * s2 * s2) - 0.1f;

    const float s3 = std::sin (b);
    float e = std::abs (s3 * s3) + s3 - 0.1f;

    // A one-pole low-pass tracks the shaped signal's slow offset, state = (1 - p) e + p state.
    // Subtracting it leaves the signal without that offset.
    if (channel == 0 || channel == 1)
    {
        auto& tracker = dcTracker[channel];
        const float p = tracker.pole;
        const float wet = (1.0f - p) * e;
        const float held = p * tracker.state;
        tracker.state = (float) ((double) wet + (double) held);
        e = e - tracker.state;
    }

    return (double) (e * kAltGainCompensate);
}

void H_617::renderBlock (double* samples, int numSamples, int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return;

    // The samples go in the requested slot and the other slot stays null, so renderChannels skips
    // that channel.
    double* channels[2] { nullptr, nullptr };
    channels[channel] = samples;
    renderChannels (channels[0], channels[1], numSamples);
}

void H_617::renderStereo (double* left, double* right, int numSamples) noexcept
{
    renderChannels (left, right, numSamples);
}

void H_617::renderChannels (double* left, double* right, int numSamples) noexcept
{
    // Until the first setVolume, render is still cleanRender, so blocks pass through unchanged,
    // just as the per-sample path does.
    if (! isRendering())
        return;

    adoptVolumeTarget();

    Chunk chunk;
    // One-element arrays let trackDc's multi-saturator form run for this saturator alone.
    H_617* self[] { this };
    Chunk* chunks[] { &chunk };

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // For example, 150 samples run as chunks of 64, 64 and 22.
        const int n = std::min (chunkSize, numSamples - start);
        shape (chunk, left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr, n);
        if (isSineCascade())
            trackDc (self, chunks, 1);
        finish (chunk);
    }
}

void H_617::shape (Chunk& chunk, double* left, double* right, int n) noexcept
{
    chunk.io[0] = left;
    chunk.io[1] = right;
    chunk.n = n;
    chunk.blended = ! isSineCascade();

    for (int c = 0; c < 2; ++c)
    {
        double* x = chunk.io[c];
        if (x == nullptr)
        {
            // A missing channel still runs through the joint tracker loop: on zeros, and its state is
            // not kept.
            std::fill (chunk.e[c], chunk.e[c] + n, 0.0f);
            continue;
        }

        float* v = chunk.v[c];
        auto& ramp = volumeRamp[c];
        int i = 0;
        // Only the samples while the ramp is still moving call getNextValue; the rest of the chunk
        // holds the target.
        for (; i < n && ramp.isSmoothing(); ++i)
            v[i] = (float) ramp.getNextValue();
        const float held = (float) ramp.getTargetValue();
        for (; i < n; ++i)
            v[i] = held;

        // The clip cascade is memoryless: it drives, shapes and blends at once. The sine cascade's
        // shaped samples wait for the DC trackers.
        if (isSineCascade())
            kestrin::driveSineCascadeBlock (v, x, chunk.e[c], n);
        else
            kestrin::driveClipBlendBlock (v, x, n, kGainCompensate);
    }
}

void H_617::trackDc (H_617* const* saturators, Chunk* const* chunks, int count) noexcept
{
    // Along time, chain by chain; channels a chunk does not have are skipped.
    for (int s = 0; s < count; ++s)
        for (int c = 0; c < 2; ++c)
        {
            auto& chunk = *chunks[s];
            if (chunk.io[c] == nullptr)
                continue;
            auto& tracker = saturators[s]->dcTracker[c];
            auto& powers = saturators[s]->polePowers[c];
            // The powers are refreshed from the pole before each scan, and the tracker state
            // carries over from chunk to chunk.
            powers.update (tracker.pole);
            tracker.state = kestrin::trackerScan (chunk.e[c], chunk.shaped[c], chunk.n, powers, tracker.state,
                                                  kAltGainCompensate);
        }
}

void H_617::finish (const Chunk& chunk) noexcept
{
    if (chunk.blended)
        return;

    for (int c = 0; c < 2; ++c)
    {
        double* x = chunk.io[c];
        if (x == nullptr)
            continue;
        kestrin::blendBlock (chunk.v[c], x, chunk.shaped[c], chunk.n);
    }
}

void H_617::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    // A mono buffer passes a null right channel; a buffer with no channels is left alone.
    if (channels > 0)
        renderStereo (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}
