#include "H617.h"

#include "NearlyEqual.h"
#include "SaturatorKernels.h"
#include "SinglePrecision.h"

#include <cmath>
#include <cstring>

const float kGainCompensate = kestrin::exp10Single (-0.2f);
const float kAltGainCompensate = kestrin::exp10Single (0.2f);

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
        ramp.reset ((int) std::floor (0.05 * fs));
        ramp.setCurrentAndTargetValue (0.0);
    }

    // The published target starts from the ramps' 0, already adopted.
    volumeTarget.store (pack (adoptedSequence, 0.0f));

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
    const float newVolume = v > 0.0001f ? std::min (v, 1.0f) : 0.0f;
    volume.store (newVolume);

    if (render != &H_617::satRender)
        render = &H_617::satRender;

    // Publish the ramp target. A target equal to the current one is ignored (as the ramp itself would
    // ignore it); otherwise the sequence moves on and the audio thread restarts the ramps towards it.
    auto current = volumeTarget.load();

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

    if (sequence == adoptedSequence)
        return;

    adoptedSequence = sequence;
    const auto bits = (std::uint32_t) published;
    float target;
    std::memcpy (&target, &bits, sizeof (target));

    // Each published target restarts both ramps from where they stand over the full ramp length.
    for (auto& ramp : volumeRamp)
    {
        ramp.setCurrentAndTargetValue (ramp.getCurrentValue());
        ramp.setTargetValue ((double) target);
    }
}

void H_617::cleanRender (double&, int) noexcept
{
}

void H_617::satRender (double& x, int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return;

    adoptVolumeTarget();

    const float v = (float) volumeRamp[channel].getNextValue();
    const float drive = (float) ((double) v * x);
    const double shaped = (this->*stage) ((double) drive, channel);
    x = (double) (1.0f - v) * x + shaped;
}

double H_617::satClipCascade (double x, int) noexcept
{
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
    if (render != &H_617::satRender || (channel != 0 && channel != 1))
        return;

    adoptVolumeTarget();

    auto& ramp = volumeRamp[channel];
    auto& tracker = dcTracker[channel];
    const bool sine = stageMode == sineCascade;

    constexpr int chunk = 256;
    float v[chunk], drive[chunk], e[chunk];
    double shaped[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        double* x = samples + start;

        int i = 0;
        for (; i < n && ramp.isSmoothing(); ++i)
            v[i] = (float) ramp.getNextValue();
        const float held = (float) ramp.getTargetValue();
        for (; i < n; ++i)
            v[i] = held;

        for (i = 0; i < n; ++i)
            drive[i] = (float) ((double) v[i] * x[i]);

        if (sine)
        {
            kestrin::sineCascadeBlock (drive, e, n);

            // The DC tracker: the one recursion, in single precision.
            const float p = tracker.pole;
            const float q = 1.0f - p;
            float z = tracker.state;
            for (i = 0; i < n; ++i)
            {
                z = q * e[i] + p * z;
                shaped[i] = (double) ((e[i] - z) * kAltGainCompensate);
            }
            tracker.state = z;
        }
        else
        {
            kestrin::clipCascadeBlock (drive, shaped, n, kGainCompensate);
        }

        for (i = 0; i < n; ++i)
            x[i] = (double) (1.0f - v[i]) * x[i] + shaped[i];
    }
}

void H_617::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = std::min (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        renderBlock (buffer.getWritePointer (c), buffer.getNumSamples(), c);
}
