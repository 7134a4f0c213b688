#include "H617.h"
#include "O2.h"
#include "SaturatorKernels.h"
#include "Soul.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace
{
// Distance in units in the last place between two finite floats of any sign.
std::int64_t ulpDistance (float a, float b)
{
    const auto ordered = [] (float f)
    {
        std::int32_t i;
        std::memcpy (&i, &f, sizeof (i));
        return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : (std::int64_t) i;
    };
    return std::llabs (ordered (a) - ordered (b));
}

// Error of `test` against `reference`, in dB relative to the reference's RMS.
double errorDb (const juce::AudioBuffer<double>& reference, const juce::AudioBuffer<double>& test)
{
    double error = 0.0, signal = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto d = reference.getSample (c, i) - test.getSample (c, i);
            error += d * d;
            signal += reference.getSample (c, i) * reference.getSample (c, i);
        }
    return error == 0.0 ? -400.0 : 10.0 * std::log10 (error / signal);
}

// Loud, quiet and DC-offset passages, different on each channel: every branch of the cascades.
juce::AudioBuffer<double> saturatorSignal (int channels, int length)
{
    juce::AudioBuffer<double> buffer (channels, length);
    std::mt19937 rng (11u);
    std::normal_distribution<double> noise (0.0, 1.0);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double envelope = i < length / 3 ? 0.05 : (i < 2 * length / 3 ? 4.0 : 40.0);
            buffer.setSample (c, i, envelope * (noise (rng) + std::sin (0.01 * i + c)) + (c == 1 ? 0.3 : 0.0));
        }
    return buffer;
}

template <typename Fn>
void runInBlocks (juce::AudioBuffer<double>& buffer, std::initializer_list<int> sizes, Fn&& fn)
{
    int start = 0;
    auto it = sizes.begin();
    while (start < buffer.getNumSamples())
    {
        const int n = std::min (*it, buffer.getNumSamples() - start);
        juce::AudioBuffer<double> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        fn (slice);
        start += n;
        if (++it == sizes.end())
            it = sizes.begin();
    }
}
} // namespace

TEST (SingleSine, WithinTwoUlpsOfTheCLibraryOverAWideRange)
{
    std::int64_t worst = 0;
    float worstAt = 0.0f;
    std::vector<float> inputs;

    // Dense around the cascades' working range, every float near zero, then log-spaced magnitudes
    // out to the reduction's limit and beyond.
    for (float x = -8.0f; x <= 8.0f; x = std::nextafter (x, 9.0f) + 1.0e-7f)
        inputs.push_back (x);
    for (float x = 1.0e-30f; x < 1.0e6f; x *= 1.0001f)
    {
        inputs.push_back (x);
        inputs.push_back (-x);
    }
    std::mt19937 rng (5u);
    std::uniform_real_distribution<float> wide (-9000.0f, 9000.0f);
    for (int i = 0; i < 200000; ++i)
        inputs.push_back (wide (rng));

    std::vector<float> block (inputs.size());
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        kestrin::sineBlock (inputs.data(), block.data(), (int) inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            ASSERT_EQ (block[i], kestrin::sineSingle (inputs[i])) << "vector and scalar paths differ at " << inputs[i]
                                                                 << " on " << kestrin::simd::targetName (target);
    }

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float x = inputs[i];
        const float single = kestrin::sineSingle (x);
        const auto d = ulpDistance (single, std::sin (x));
        if (d > worst)
        {
            worst = d;
            worstAt = x;
        }
    }

    EXPECT_LE (worst, 2) << "worst at " << worstAt;
    std::printf ("sineSingle: %zu inputs, worst distance to sinf %lld ulp (at %g)\n", inputs.size(), (long long) worst, (double) worstAt);
}

TEST (SaturatorEquivalence, BlockRenderMatchesPerSampleRender)
{
    stk::Stk context;
    context.setSampleRate (48000.0);

    for (const auto target : kestrin::simd::availableTargets())
    for (int stage : { (int) H_617::clipCascade, (int) H_617::sineCascade })
    {
        SCOPED_TRACE (kestrin::simd::targetName (target));
        const kestrin::simd::ScopedTarget pinned (target);
        const bool fused = kestrin::simd::kernelsFuse();
        H_617 perSample, block;
        for (auto* s : { &perSample, &block })
        {
            s->prepare (48000.0, 20.0f, stage, context);
            s->setVolume (0.0f);
            s->setVolume (0.7f);   // a ramp of 2400 samples runs through the first blocks
        }

        auto reference = saturatorSignal (3, 20000);
        auto test = reference;

        runInBlocks (reference, { 512 }, [&] (juce::AudioBuffer<double>& b)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    perSample.renderSample (*b.getWritePointer (c, i), c);
        });
        runInBlocks (test, { 64, 1, 700, 255 }, [&] (juce::AudioBuffer<double>& b)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                block.renderBlock (b.getWritePointer (c), b.getNumSamples(), c);
        });

        if (stage == H_617::clipCascade && ! fused)
        {
            // Nothing but the rounding the per-sample code does: identical.
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < reference.getNumSamples(); ++i)
                    ASSERT_EQ (reference.getSample (c, i), test.getSample (c, i)) << c << " " << i;
        }

        EXPECT_LT (errorDb (reference, test), -120.0) << "stage " << stage;
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (block.dcTracker[c].state, perSample.dcTracker[c].state, 1.0e-6f);
        // Channel 2 passes untouched.
        const auto input = saturatorSignal (3, 20000);
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (test.getSample (2, i), input.getSample (2, i));
    }
}

TEST (SaturatorEquivalence, CompositionsMatchTheirPerSampleReference)
{
    stk::Stk context;
    context.setSampleRate (44100.0);
    Soul soulA (context), soulB (context);
    O2 o2A (context), o2B (context);
    for (auto* s : { &soulA, &soulB }) s->prepare (44100.0);
    for (auto* o : { &o2A, &o2B })     o->prepare (44100.0);

    auto reference = saturatorSignal (2, 30000);
    auto test = reference;

    runInBlocks (reference, { 512 }, [&] (juce::AudioBuffer<double>& b) { soulA.processPerSample (b); o2A.processPerSample (b); });
    runInBlocks (test, { 4096, 3, 64 }, [&] (juce::AudioBuffer<double>& b) { soulB.process (b); o2B.process (b); });

    EXPECT_LT (errorDb (reference, test), -120.0);
}

namespace
{
// The sine cascade before its tracker as the per-sample path computes it.
float sineCascadeReference (float drive)
{
    const float s1 = kestrin::sineSingle (drive);
    const float a = s1 + std::abs (s1 * s1 * s1 * s1 * s1 * s1 * s1 * s1) - 0.1f;
    const float s2 = kestrin::sineSingle (a);
    const float b = s2 + std::abs (s2 * s2 * s2 * s2) - 0.1f;
    const float s3 = kestrin::sineSingle (b);
    return std::abs (s3 * s3) + s3 - 0.1f;
}
} // namespace

TEST (SaturatorEquivalence, EveryInstructionSetGivesTheSameSamplesAsTheOthersOfItsKind)
{
    // The whole clamped range and beyond, and the small drives of the first-quarter path, in a run
    // whose length leaves a tail for every vector width.
    std::vector<float> in;
    for (float x = -40.0f; x <= 40.0f; x += 0.000731f)
        in.push_back (x);
    for (int i = 0; i < 40003; ++i)
        in.push_back (0.3f * std::sin (0.01f * (float) i));
    const int n = (int) in.size();

    // Without fused multiply-adds the sine cascade is the per-sample one, bit for bit; the clip
    // cascade within an ulp of it (see ClipCascadeProductForTheThird...). With them, every
    // instruction set gives the same bits as every other that fuses, within roundings of the exact
    // kernels.
    std::vector<float> exactCascade ((size_t) n);
    for (int i = 0; i < n; ++i)
        exactCascade[(size_t) i] = sineCascadeReference (in[(size_t) i]);
    H_617 saturator;
    std::vector<double> exactClip ((size_t) n);
    for (int i = 0; i < n; ++i)
        exactClip[(size_t) i] = saturator.satClipCascade ((double) in[(size_t) i], 0);

    struct Outputs { std::vector<double> clip; std::vector<float> cascade; };
    std::vector<Outputs> byKind[2];
    for (const auto target : kestrin::simd::availableTargets())
    {
        SCOPED_TRACE (kestrin::simd::targetName (target));
        const kestrin::simd::ScopedTarget pinned (target);
        const bool fused = kestrin::simd::kernelsFuse();
        Outputs o { std::vector<double> ((size_t) n), std::vector<float> ((size_t) n) };
        kestrin::clipCascadeBlock (in.data(), o.clip.data(), n, kGainCompensate);
        kestrin::sineCascadeBlock (in.data(), o.cascade.data(), n);

        if (! fused)
            EXPECT_EQ (o.cascade, exactCascade);

        // Clip outputs lie within [-0.64, 0.64]: a couple of single-precision ulps there is below 2e-7.
        // The cascade's outputs within [-0.2, 1.9] move by a few ulps of its sines.
        double worstClip = 0.0, worstCascade = 0.0;
        for (int i = 0; i < n; ++i)
        {
            worstClip = std::max (worstClip, std::abs (o.clip[(size_t) i] - exactClip[(size_t) i]));
            worstCascade = std::max (worstCascade, (double) std::abs (o.cascade[(size_t) i] - exactCascade[(size_t) i]));
        }
        std::printf ("%s kernels (%s): clip within %.3g, sine cascade within %.3g of the per-sample ones\n",
                     kestrin::simd::targetName (target), fused ? "fused" : "exact", worstClip, worstCascade);
        EXPECT_LT (worstClip, 3.0e-7);
        EXPECT_LT (worstCascade, 1.0e-6);

        byKind[fused ? 1 : 0].push_back (std::move (o));
    }

    for (const auto& kind : byKind)
        for (size_t k = 1; k < kind.size(); ++k)
        {
            EXPECT_EQ (kind[k].clip, kind[0].clip);
            EXPECT_EQ (kind[k].cascade, kind[0].cascade);
        }
}

TEST (SaturatorEquivalence, OnePassKernelsMatchTheKernelsOneAfterTheOther)
{
    // A ramping volume and loud and quiet samples; lengths that leave tails for the vector loops.
    for (int n : { 64, 61, 7 })
    {
        std::vector<float> v ((size_t) n);
        std::vector<double> x ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            v[(size_t) i] = 0.2f + 0.01f * (float) i;
            x[(size_t) i] = 3.0 * std::sin (0.37 * i) + (i % 5 == 0 ? 0.001 : 0.0);
        }

        struct Outputs { std::vector<double> clipped; std::vector<float> cascade; };
        const auto run = [&] (bool onePass)
        {
            Outputs o { x, std::vector<float> ((size_t) n) };
            if (onePass)
            {
                kestrin::driveClipBlendBlock (v.data(), o.clipped.data(), n, kGainCompensate);
                kestrin::driveSineCascadeBlock (v.data(), x.data(), o.cascade.data(), n);
            }
            else
            {
                std::vector<float> drive ((size_t) n);
                std::vector<double> shaped ((size_t) n);
                kestrin::driveBlock (v.data(), x.data(), drive.data(), n);
                kestrin::clipCascadeBlock (drive.data(), shaped.data(), n, kGainCompensate);
                kestrin::blendBlock (v.data(), o.clipped.data(), shaped.data(), n);
                kestrin::sineCascadeBlock (drive.data(), o.cascade.data(), n);
            }
            return o;
        };

        // The drive and the blend on their own, against the per-sample formulas.
        Outputs perSample { x, std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            const float drive = (float) ((double) v[(size_t) i] * x[(size_t) i]);
            perSample.cascade[(size_t) i] = sineCascadeReference (drive);
            H_617 saturator;
            const double shaped = saturator.satClipCascade ((double) drive, 0);
            perSample.clipped[(size_t) i] = (double) (1.0f - v[(size_t) i]) * x[(size_t) i] + shaped;
        }

        std::vector<Outputs> fusedRuns;
        for (const auto target : kestrin::simd::availableTargets())
        {
            SCOPED_TRACE (testing::Message() << kestrin::simd::targetName (target) << ", " << n << " samples");
            const kestrin::simd::ScopedTarget pinned (target);
            const auto onePass = run (true);
            if (! kestrin::simd::kernelsFuse())
            {
                // Without FMA the one-pass calls are the kernels in turn.
                const auto inTurn = run (false);
                EXPECT_EQ (onePass.clipped, inTurn.clipped);
                EXPECT_EQ (onePass.cascade, inTurn.cascade);
                EXPECT_EQ (onePass.cascade, perSample.cascade);
            }
            else
            {
                fusedRuns.push_back (onePass);
            }
            for (int i = 0; i < n; ++i)
            {
                EXPECT_NEAR (onePass.clipped[(size_t) i], perSample.clipped[(size_t) i],
                             1.0e-6 * std::max (1.0, std::abs (perSample.clipped[(size_t) i]))) << i;
                EXPECT_NEAR (onePass.cascade[(size_t) i], perSample.cascade[(size_t) i], 1.0e-6f) << i;
            }
        }
        // The fused kernels of every width agree bit for bit.
        for (size_t k = 1; k < fusedRuns.size(); ++k)
        {
            EXPECT_EQ (fusedRuns[k].clipped, fusedRuns[0].clipped) << n;
            EXPECT_EQ (fusedRuns[k].cascade, fusedRuns[0].cascade) << n;
        }
    }
}

TEST (SaturatorEquivalence, ClipCascadeProductForTheThirdStaysWithinAnUlpOfTheQuotient)
{
    // The block kernels multiply by a third where the per-sample cascade divides by 3: over a dense
    // sweep of the clamped range, every output within one single-precision ulp, nearly all identical.
    std::vector<float> in;
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 61)
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        in.push_back (f);
        in.push_back (-f);
    }
    // The exact kernels and the fused ones, on every instruction set.
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        const bool fused = kestrin::simd::kernelsFuse();
        std::vector<double> block (in.size());
        kestrin::clipCascadeBlock (in.data(), block.data(), (int) in.size(), kGainCompensate);

        H_617 saturator;
        std::int64_t worst = 0;
        size_t differing = 0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const auto reference = saturator.satClipCascade ((double) in[i], 0);
            if (reference != block[i])
                ++differing;
            worst = std::max (worst, ulpDistance ((float) reference, (float) block[i]));
        }
        std::printf ("clip cascade on %s%s: %zu of %zu inputs differ, by at most %lld ulp\n", kestrin::simd::targetName (target),
                     fused ? " (fused)" : "", differing, in.size(), (long long) worst);
        if (fused)
        {
            // Two roundings per step instead of one, each step's error carried on with a gain up to 1.5.
            EXPECT_LE (worst, 6);
        }
        else
        {
            EXPECT_LE (worst, 1);
            EXPECT_LT ((double) differing, 1.0e-4 * (double) in.size());
        }
    }
}
