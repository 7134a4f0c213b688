/*
 * Checks OversamplingStage against ReferenceOversampler: its tap tables, equal latency,
 * oversampled and returned samples bit for bit on targets without fused multiply-adds, and within
 * 1e-14 on every target. It also compares the vector and plain FIR kernels and the polyphase
 * helper steps across all targets. Each comparison drives both stages with the same signal and
 * block sequence, because their filter state carries over from block to block.
 */
#include "HalfBandKernel.h"
#include "OversamplingStage.h"
#include "ReferenceOversampler.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
// Noise plus a swept sine, different on each channel.
juce::AudioBuffer<double> testSignal (int channels, int length, unsigned seed)
{
    juce::AudioBuffer<double> buffer (channels, length);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, noise (rng) + 0.4 * std::sin (1.0e-5 * i * i + c));
    return buffer;
}

// Runs both oversamplers over the same signal in blocks of the given sizes (cycled), with an
// identity in between, and compares the oversampled and the returned samples bit for bit.
void expectSameAsFramework (int channels, int maxBlock, std::vector<int> blockSizes)
{
    ReferenceOversampler reference (channels);
    OversamplingStage polyphase (channels);
    reference.prepare (channels, maxBlock);
    polyphase.prepare (channels, maxBlock);

    // Latency is checked first, since a mismatch would make every later sample comparison
    // meaningless.
    ASSERT_EQ (polyphase.getLatencyInSamples(), reference.getLatencyInSamples());
    ASSERT_EQ (polyphase.latencySamples (true), reference.latencySamples (true));

    auto a = testSignal (channels, 6000, 7u);
    auto b = a;
    int start = 0;
    size_t which = 0;

    while (start < a.getNumSamples())
    {
        // Sizes cycle and the last block is clipped: with 999, 1000, 37, 2 over 6000 samples, two
        // cycles reach 4076, then 999 reaches 5075, and the last block is 925.
        const auto n = std::min (blockSizes[which++ % blockSizes.size()], a.getNumSamples() - start);
        // The blocks view a and b in place at the current offset, so the returned samples land
        // back in the buffers compared at the end.
        juce::dsp::AudioBlock<double> blockA (a.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) n);
        juce::dsp::AudioBlock<double> blockB (b.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) n);

        std::vector<double> upA, upB;
        // Collects every oversampled sample channel by channel, so each block's upsampled data is
        // compared exactly as well as the final output.
        reference.processOversampled (blockA, [&] (juce::dsp::AudioBlock<double>& up)
        {
            for (size_t c = 0; c < up.getNumChannels(); ++c)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    upA.push_back (up.getSample ((int) c, (int) i));
        });
        polyphase.processOversampled (blockB, [&] (juce::dsp::AudioBlock<double>& up)
        {
            for (size_t c = 0; c < up.getNumChannels(); ++c)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    upB.push_back (up.getSample ((int) c, (int) i));
        });

        ASSERT_EQ (upA, upB) << "oversampled block at " << start;
        start += n;
    }

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}
} // namespace

TEST (OversamplerEquivalence, PolyphaseTapsAreTheFrameworksHalfBandFilters)
{
    OversamplingStage os (2);
    EXPECT_EQ (os.getUpTaps().size(), 119u);
    EXPECT_EQ (os.getDownTaps().size(), 79u);
    EXPECT_EQ (os.getLatencyInSamples(), 49.0);

    // Every odd tap except the centre is zero: 61 and 41 taps carry the filters.
    for (const auto* taps : { &os.getUpTaps(), &os.getDownTaps() })
    {
        // The centre of 119 taps is index 59 and of 79 is 39, both odd, hence the exception below.
        const auto centre = taps->size() / 2;
        int nonZero = 0;
        for (size_t k = 0; k < taps->size(); ++k)
        {
            if ((*taps)[k] != 0.0)
                ++nonZero;
            if (k % 2 == 1 && k != centre)
                EXPECT_EQ ((*taps)[k], 0.0) << k;
            EXPECT_EQ ((*taps)[k], (*taps)[taps->size() - 1 - k]) << "symmetry at " << k;
        }
        // Even indices plus the centre give 60 + 1 = 61 nonzero taps for 119 and 40 + 1 = 41 for
        // 79.
        EXPECT_EQ (nonZero, taps->size() == 119u ? 61 : 41);
    }
}

TEST (OversamplerEquivalence, BitIdenticalToTheFrameworkStage)
{
    // On every instruction set without fused multiply-adds (see FusedPathWithinRoundingsOfTheFrameworkStage).
    int exactTargets = 0;
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        // A fused multiply-add rounds once instead of twice, so bit equality is only expected
        // without it.
        if (kestrin::simd::kernelsFuse())
            continue;
        ++exactTargets;
        struct Case { int channels, maxBlock; std::vector<int> blocks; };
        for (const auto& c : { Case { 2, 512, { 512 } }, Case { 2, 64, { 64, 17, 1, 64 } }, Case { 1, 4096, { 4096, 3 } },
                               Case { 2, 1000, { 999, 1000, 37, 2 } }, Case { 3, 256, { 300 } }, Case { 2, 512, { 512, 31 } } })
        {
            SCOPED_TRACE (testing::Message() << kestrin::simd::targetName (target) << ", " << c.channels
                                             << " channels, max block " << c.maxBlock);
            expectSameAsFramework (c.channels, c.maxBlock, c.blocks);
        }
    }
    // Skipping instead of passing when no target was checked shows that nothing was compared.
    if (exactTargets == 0)
        GTEST_SKIP() << "every instruction set here fuses multiply-adds";
}

TEST (OversamplerEquivalence, FusedPathWithinRoundingsOfTheFrameworkStage)
{
    // With fused multiply-adds (or without) every sample stays within a few roundings of the
    // framework's, the latency the same, on every instruction set.
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        SCOPED_TRACE (kestrin::simd::targetName (target));
        ReferenceOversampler reference (2);
        OversamplingStage polyphase (2);
        reference.prepare (2, 512);
        polyphase.prepare (2, 512);
        EXPECT_EQ (polyphase.latencySamples (true), reference.latencySamples (true));

        auto a = testSignal (2, 6000, 7u);
        auto b = a;
        double worst = 0.0;
        // Twelve blocks of 500; the empty callbacks leave the oversampled signal unchanged.
        for (int start = 0; start < a.getNumSamples(); start += 500)
        {
            const int n = std::min (500, a.getNumSamples() - start);
            juce::dsp::AudioBlock<double> blockA (a.getArrayOfWritePointers(), 2, (size_t) start, (size_t) n);
            juce::dsp::AudioBlock<double> blockB (b.getArrayOfWritePointers(), 2, (size_t) start, (size_t) n);
            reference.processOversampled (blockA, [] (juce::dsp::AudioBlock<double>&) {});
            polyphase.processOversampled (blockB, [] (juce::dsp::AudioBlock<double>&) {});
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        // An absolute bound, for a signal of roughly unit size.
        EXPECT_LT (worst, 1.0e-14);
    }
}

TEST (OversamplerEquivalence, KernelPathsAgreeOnEveryLength)
{
    // The filters' pair counts (30 up, 20 down, with their own unrolled paths) and a short filter on
    // the general path; lengths that reach every block size and tail; every instruction set.
    struct Filter { int pairs, span; };
    // Outputs are prefilled with -1 and compared whole, so a write outside the expected positions
    // also shows up as a difference.
    std::vector<double> h (400), taps (30), wide (400, -1.0), plain (400, -1.0);
    std::mt19937 rng (3u);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    for (auto& v : h) v = d (rng);
    for (auto& v : taps) v = d (rng);

    for (const auto target : kestrin::simd::availableTargets())
        for (const auto filter : { Filter { 30, 59 }, Filter { 20, 39 }, Filter { 5, 9 } })
            for (int count : { 0, 1, 2, 7, 8, 15, 16, 17, 33, 63, 64, 65, 100, 127, 200 })
                for (int stride : { 1, 2 })
                {
                    SCOPED_TRACE (testing::Message() << filter.pairs << " pairs, " << count << " outputs, stride " << stride
                                                     << ", " << kestrin::simd::targetName (target));
                    std::fill (wide.begin(), wide.end(), -1.0);
                    std::fill (plain.begin(), plain.end(), -1.0);
                    const kestrin::simd::ScopedTarget pinned (target);
                    const bool fused = kestrin::simd::kernelsFuse();
                    kestrin::symmetricEvenFir (h.data(), count, taps.data(), filter.pairs, filter.span, wide.data(), stride);
                    kestrin::symmetricEvenFirPlain (h.data(), count, taps.data(), filter.pairs, filter.span, plain.data(), stride);
                    // Without fusion the vector kernel must match the plain one bit for bit; with
                    // fusion, within 1e-13.
                    if (! fused)
                    {
                        EXPECT_EQ (wide, plain);
                        continue;
                    }
                    for (size_t i = 0; i < wide.size(); ++i)
                        EXPECT_NEAR (wide[i], plain[i], 1.0e-13) << i;
                }
}

TEST (OversamplerEquivalence, PolyphaseStepsGiveTheSameBitsOnEveryPath)
{
    std::vector<double> a (300), b (300), base (600);
    std::mt19937 rng (5u);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    for (auto& v : a) v = d (rng);
    for (auto& v : b) v = d (rng);
    for (auto& v : base) v = d (rng);

    // Every step on every instruction set.
    const auto runAll = [&] (int count)
    {
        // Outputs start at zero so the checks past the end can see stray writes; sum starts as a
        // copy of base because addScaled accumulates into it.
        std::vector<double> interleaved (600, 0.0), even (300, 0.0), odd (300, 0.0), sum (base.begin(), base.begin() + 300), scaled (300, 0.0);
        kestrin::interleaveScaledOdd (a.data(), b.data(), 0.37, count, interleaved.data());
        kestrin::deinterleave (base.data(), count, even.data(), odd.data());
        kestrin::addScaled (a.data(), -0.61, count, sum.data());
        kestrin::scale (b.data(), 2.0, count, scaled.data());
        return std::vector<std::vector<double>> { interleaved, even, odd, sum, scaled };
    };

    for (int count : { 0, 1, 2, 7, 8, 9, 17, 64, 299 })
    {
        // The reference result is computed with no target pinned, then every pinned target must
        // reproduce it exactly.
        const auto wide = runAll (count);
        for (const auto target : kestrin::simd::availableTargets())
        {
            const kestrin::simd::ScopedTarget pinned (target);
            EXPECT_EQ (runAll (count), wide) << count << " " << kestrin::simd::targetName (target);
        }

        // Spells out each step: interleaveScaledOdd puts a in even slots and 0.37·b in odd ones,
        // deinterleave splits base, addScaled adds −0.61·a, and scale doubles b.
        for (int i = 0; i < count; ++i)
        {
            ASSERT_EQ (wide[0][(size_t) (2 * i)], a[(size_t) i]);
            ASSERT_EQ (wide[0][(size_t) (2 * i + 1)], b[(size_t) i] * 0.37);
            ASSERT_EQ (wide[1][(size_t) i], base[(size_t) (2 * i)]);
            ASSERT_EQ (wide[2][(size_t) i], base[(size_t) (2 * i + 1)]);
            ASSERT_EQ (wide[3][(size_t) i], base[(size_t) i] + a[(size_t) i] * -0.61);
            ASSERT_EQ (wide[4][(size_t) i], b[(size_t) i] * 2.0);
        }
        // For count 299 this is index 598, still inside the 600-element output.
        EXPECT_EQ (wide[0][(size_t) (2 * count)], 0.0) << "wrote past the end";
        EXPECT_EQ (wide[1][(size_t) count], 0.0) << "wrote past the end";
    }
}
