/*
 * Checks that kestrin::BandBlock::process (the block path) gives the same samples, filter states
 * and drift ramps as kestrin::BandBlock::processPerSample (the reference path) for chains of
 * BandFilter<double> bands. BandSet builds identically configured bands, and each path runs on its
 * own set. expectSamePath feeds both sets the same random blocks of mixed sizes and compares them
 * after every block within a tight relative tolerance. It retunes both sets between blocks in
 * lockstep. The tests repeat this under each available SIMD target and across mode mixes, channel
 * counts, orders and smoothing. They also check bit-for-bit agreement between targets that round
 * alike, pass-through of channels a band was not prepared for, and the error level of 20 Hz bands
 * at 384 kHz.
 */
#include "BandBlock.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace
{
using Order = kestrin::BandBlock::Order;

// Owns the bands through unique_ptr, so each band keeps its address while the vector grows.
// pointers holds raw pointers to the same bands in the same order, which is the array form that
// process and processPerSample take.
struct BandSet
{
    std::vector<std::unique_ptr<BandFilter<double>>> bands;
    std::vector<BandFilter<double>*> pointers;

    BandSet (const std::vector<int>& modes, double rate, int channels, bool smooth)
    {
        // Frequencies and gains cycle with period six through b % 6, so a seventh band would reuse
        // band 0's 100 Hz and 2.895.
        const double freqs[] { 100.0, 480.0, 2300.0, 9000.0, 15000.0, 60.0 };
        const double gains[] { 2.895, -2.219, 1.2, -0.8, 0.5, 3.0 };
        for (size_t b = 0; b < modes.size(); ++b)
        {
            bands.push_back (std::make_unique<BandFilter<double>> ("B" + juce::String ((int) b)));
            auto& band = *bands.back();
            band.prepare ({ rate, 512, (juce::uint32) channels });
            band.setMode (modes[b]);
            // Q rises with the band index, so no two bands in a set match: band 0 gets 0.4 and
            // band 3 gets 1.3.
            band.setFreqAndQ (freqs[b % 6], 0.4 + 0.3 * (double) b);
            // Only the third band gets a dry level other than 0 dB (unity), so one band in each
            // set of three or more exercises a scaled dry path.
            band.setdBandMixGain (b == 2 ? -1.5 : 0.0);
            band.setUseSmoothedGain (smooth);
            band.setGain (gains[b % 6]);
            pointers.push_back (&band);
        }
    }

    // The same change on every band of the set, between blocks.
    void retune (int round)
    {
        for (size_t b = 0; b < bands.size(); ++b)
        {
            // Gain sign follows round parity and its size grows with the index; frequency cycles
            // through 200, 900, 1600, 2300 and 3000 Hz. For example, round 2 on band 1 gives gain
            // -0.5 at 200 + 700 * 3 = 2300 Hz.
            bands[b]->setGain ((round % 2 == 0 ? -1.0 : 1.0) * (0.3 + 0.2 * (double) b));
            bands[b]->setFreq (200.0 + 700.0 * (double) ((round + (int) b) % 5));
        }
    }
};

// A few roundings of a double: far below the -120 dB the chain may move.
double closeEnough (double reference)
{
    // Relative tolerance of 1e-13 times the reference, floored at an absolute 1e-13 below
    // magnitude 1. A reference of 0.02 allows 1e-13, and a reference of 40 allows 4e-12.
    return 1.0e-13 * std::max (1.0, std::abs (reference));
}

// Fails at the first sample, ramp or state where the two paths part by more than closeEnough. Both
// sets must receive identical input and identical retune calls, or their states drift apart for
// reasons unrelated to the paths.
void expectSamePath (const std::vector<int>& modes, double rate, int channels, Order order, bool smooth)
{
    // Two separately built sets, so each path carries its own filter state from the same starting
    // point.
    BandSet reference (modes, rate, channels, smooth), block (modes, rate, channels, smooth);

    // A fixed seed makes the noise, and therefore any failure, reproducible.
    std::mt19937 rng (9u);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // Sizes of 1, 3 and 37 sit next to 512 and 2048, so single-sample calls and lengths that are
    // not a multiple of the vector widths are covered.
    const int sizes[] { 512, 1, 37, 2048, 64, 3 };
    int round = 0;

    for (int blockSize : sizes)
    {
        std::vector<double> a0 (blockSize), a1 (blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            a0[(size_t) i] = noise (rng);
            // The second channel gets its own, quieter noise so the two channels differ. It is
            // filled in mono runs too, but it is only passed when channels is 2.
            a1[(size_t) i] = 0.5 * noise (rng);
        }
        // The copies are taken before either path runs, because both paths process in place.
        auto b0 = a0, b1 = a1;

        // In mono runs the second channel pointer is null, so only a0 and b0 are filtered.
        kestrin::BandBlock::processPerSample (reference.pointers.data(), (int) modes.size(), a0.data(),
                                              channels == 2 ? a1.data() : nullptr, blockSize, order);
        kestrin::BandBlock::process (block.pointers.data(), (int) modes.size(), b0.data(),
                                     channels == 2 ? b1.data() : nullptr, blockSize, order);

        // The block path's two-state update and folded wet gain: roundings apart from processSample.
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_NEAR (a0[(size_t) i], b0[(size_t) i], closeEnough (a0[(size_t) i])) << "block " << round << " sample " << i;
            ASSERT_NEAR (a1[(size_t) i], b1[(size_t) i], closeEnough (a1[(size_t) i])) << "block " << round << " sample " << i;
        }

        // Ramps and states are compared too, so a divergence that has not yet reached the output
        // is still caught in the block where it starts.
        for (size_t b = 0; b < modes.size(); ++b)
        {
            // The widest path jumps each ramp over a block's calls at once instead of adding call by call.
            const auto ramp = reference.bands[b]->getSmoothedRandGain();
            ASSERT_NEAR (ramp, block.bands[b]->getSmoothedRandGain(), closeEnough (ramp)) << b;
            for (int c = 0; c < channels; ++c)
            {
                const auto r1 = reference.bands[b]->getState1 (c), r2 = reference.bands[b]->getState2 (c);
                ASSERT_NEAR (r1, block.bands[b]->getState1 (c), closeEnough (r1));
                ASSERT_NEAR (r2, block.bands[b]->getState2 (c), closeEnough (r2));
            }
        }

        // round counts finished blocks, so retune(2), retune(4) and retune(6) follow the second,
        // fourth and sixth blocks. The last retune comes after the final comparison and changes
        // nothing that is checked.
        if (++round % 2 == 0)
        {
            reference.retune (round);
            block.retune (round);
        }
    }
}
} // namespace

// Frame order runs at 96 kHz and channel order at 48 kHz, so both rates are exercised without
// doubling the number of runs.
TEST (BandBlockEquivalence, ProcessSampleResultsInEveryModeOrderAndWidth)
{
    // Sets of four, four, five and two bands. The values 6 and -1 lie outside the named modes, so
    // the block path must handle them exactly as processPerSample does.
    const std::vector<std::vector<int>> modeSets {
        { BandFilter<double>::peak, BandFilter<double>::peak, BandFilter<double>::peak, BandFilter<double>::peak },
        { BandFilter<double>::lowShelf, BandFilter<double>::peak, BandFilter<double>::peak, BandFilter<double>::highShelf },
        { BandFilter<double>::lowPass, BandFilter<double>::highPass, BandFilter<double>::bandPass, 6, -1 },
        { BandFilter<double>::peak, BandFilter<double>::highPass },
    };

    for (const auto target : kestrin::simd::availableTargets())
    {
        // pinned lives for the whole iteration, so every run in the loop below is made with this
        // target selected.
        const kestrin::simd::ScopedTarget pinned (target);
        for (const auto& modes : modeSets)
            for (int channels : { 1, 2 })
                for (auto order : { Order::frame, Order::channel })
                    for (bool smooth : { false, true })
                    {
                        SCOPED_TRACE (testing::Message() << modes.size() << " bands, " << channels << " channels, order "
                                                         << (int) order << ", smooth " << smooth << " on " << kestrin::simd::targetName (target));
                        expectSamePath (modes, order == Order::frame ? 96000.0 : 48000.0, channels, order, smooth);
                    }
    }
}

// Stereo with smoothing on in both orders, plus a single-band set, so multi-step ramps are checked
// in every order shown.
TEST (BandBlockEquivalence, RampStepsSeveralPerCallAtHighRates)
{
    // At 384 kHz the drift ramp moves three steps per call.
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        SCOPED_TRACE (kestrin::simd::targetName (target));
        expectSamePath ({ BandFilter<double>::peak, BandFilter<double>::lowShelf }, 384000.0, 2, Order::frame, true);
        expectSamePath ({ BandFilter<double>::peak, BandFilter<double>::highShelf }, 384000.0, 2, Order::channel, true);
        expectSamePath ({ BandFilter<double>::peak }, 384000.0, 2, Order::channel, true);
    }
}

// The bands are prepared for one channel but given two buffers. The outputs must match exactly
// rather than within tolerance, and the second channel must come back untouched.
TEST (BandBlockEquivalence, BandsPreparedForFewerChannelsPassTheRestThrough)
{
    BandSet reference ({ BandFilter<double>::peak }, 48000.0, 1, true), block ({ BandFilter<double>::peak }, 48000.0, 1, true);
    // Constant inputs make the expected pass-through easy to state: channel two must still read
    // -0.5 everywhere.
    std::vector<double> a0 (256, 0.25), a1 (256, -0.5), b0 = a0, b1 = a1;
    kestrin::BandBlock::processPerSample (reference.pointers.data(), 1, a0.data(), a1.data(), 256, Order::frame);
    kestrin::BandBlock::process (block.pointers.data(), 1, b0.data(), b1.data(), 256, Order::frame);
    EXPECT_EQ (a0, b0);
    EXPECT_EQ (a1, b1);
    EXPECT_EQ (b1, std::vector<double> (256, -0.5));
}

namespace
{
// Everything a run of blocks leaves behind: the samples, then each band's states and drift ramp.
std::vector<double> runBlocks (const std::vector<int>& modes, double rate, Order order, bool smooth)
{
    // Always stereo, so getState1 (1) and getState2 (1) below read a prepared channel.
    BandSet set (modes, rate, 2, smooth);
    std::vector<double> result;
    int round = 0;
    // Sizes 1 to 5 give short blocks of every small length, between long ones, so leftover lanes
    // after full vectors are exercised.
    for (int blockSize : { 512, 1, 2, 3, 4, 37, 2048, 5, 64 })
    {
        std::vector<double> l ((size_t) blockSize), r ((size_t) blockSize);
        for (size_t i = 0; i < l.size(); ++i)
        {
            // The input is deterministic and has no generator state, so every target sees the same
            // bits. It depends on round, so each block differs.
            l[i] = std::sin (0.01 * (double) ((i * i + (size_t) round) % 977));
            r[i] = 0.5 * std::cos (0.3 * (double) i + (double) round);
        }
        kestrin::BandBlock::process (set.pointers.data(), (int) modes.size(), l.data(), r.data(), blockSize, order);
        result.insert (result.end(), l.begin(), l.end());
        result.insert (result.end(), r.begin(), r.end());
        // Appends five values per band after every block: both states for both channels, then the
        // drift ramp.
        for (auto& band : set.bands)
            result.insert (result.end(), { band->getState1 (0), band->getState1 (1), band->getState2 (0),
                                           band->getState2 (1), band->getSmoothedRandGain() });
        // Retunes after the third, sixth and ninth blocks; the last retune changes nothing that is
        // recorded.
        if (++round % 3 == 0)
            set.retune (round);
    }
    return result;
}
} // namespace

TEST (BandBlockEquivalence, InstructionSetsThatRoundAlikeGiveTheSameBits)
{
    // Wider vectors hold more lanes, but each lane's operations are the same in the same order: the
    // sets with fused multiply-adds agree bit for bit, and so do those without. Three bands take the
    // plain loop, the same everywhere, and so does every count on the one-lane portable fallback
    // (checked against processSample above).
    const std::vector<std::vector<int>> modeSets {
        { BandFilter<double>::lowShelf, BandFilter<double>::peak, BandFilter<double>::bandPass, BandFilter<double>::highShelf },
        { BandFilter<double>::lowPass, BandFilter<double>::highPass, BandFilter<double>::peak, BandFilter<double>::peak },
        { BandFilter<double>::peak, BandFilter<double>::highPass },
        { BandFilter<double>::lowPass, BandFilter<double>::bandPass, BandFilter<double>::peak },
    };
    // Four mode sets times two rates, two orders and two smoothing settings give 32 combinations,
    // each compared across targets.
    for (const auto& modes : modeSets)
        for (double rate : { 96000.0, 384000.0 })
            for (auto order : { Order::frame, Order::channel })
                for (bool smooth : { false, true })
                {
                    // fused holds the first result from a target with fused multiply-adds and
                    // exact holds the first from one without. Every later target of the same kind
                    // must match its group's result bit for bit.
                    std::vector<double> fused, exact;
                    for (const auto target : kestrin::simd::availableTargets())
                    {
                        if (target == HWY_SCALAR)
                            continue;
                        SCOPED_TRACE (testing::Message() << modes.size() << " bands at " << rate << " Hz, order " << (int) order
                                                         << ", smooth " << smooth << " on " << kestrin::simd::targetName (target));
                        const kestrin::simd::ScopedTarget pinned (target);
                        auto result = runBlocks (modes, rate, order, smooth);
                        auto& first = kestrin::simd::kernelsFuse() ? fused : exact;
                        // The first target of each kind only records its result. A kind with a
                        // single available target is therefore never compared.
                        if (first.empty())
                        {
                            first = std::move (result);
                            continue;
                        }
                        // Equal sizes guard the element-wise loop below against reading past
                        // either vector.
                        ASSERT_EQ (first.size(), result.size());
                        for (size_t i = 0; i < first.size(); ++i)
                            ASSERT_EQ (first[i], result[i]) << "value " << i;
                    }
                }
}

TEST (BandBlockEquivalence, LowCornersAtTheHighestRateStayFarBelowTheSignal)
{
    // The two-state update is at its least precise where g is smallest: 20 Hz bands at 384 kHz, a
    // narrow and a wide resonance, over two seconds of loud noise.
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        for (double q : { 0.3, 4.0 })
        {
            BandSet reference ({ BandFilter<double>::lowShelf, BandFilter<double>::peak }, 384000.0, 2, false);
            BandSet block ({ BandFilter<double>::lowShelf, BandFilter<double>::peak }, 384000.0, 2, false);
            for (auto* set : { &reference, &block })
                for (auto& band : set->bands)
                {
                    // Both sets are retuned identically after construction, so only the processing
                    // path differs between them.
                    band->setFreqAndQ (20.0, q);
                    band->setGain (2.0);
                }

            std::mt19937 rng (5u);
            std::normal_distribution<double> noise (0.0, 1.0);
            double error = 0.0, signal = 0.0;
            // 1500 blocks of 512 frames at 384 kHz make 768000 frames, the two seconds named
            // above.
            for (int round = 0; round < 1500; ++round)
            {
                std::vector<double> a0 (512), a1 (512);
                for (size_t i = 0; i < 512; ++i)
                {
                    a0[i] = noise (rng);
                    a1[i] = noise (rng);
                }
                auto b0 = a0, b1 = a1;
                kestrin::BandBlock::processPerSample (reference.pointers.data(), 2, a0.data(), a1.data(), 512, Order::frame);
                kestrin::BandBlock::process (block.pointers.data(), 2, b0.data(), b1.data(), 512, Order::frame);
                for (size_t i = 0; i < 512; ++i)
                {
                    error += (a0[i] - b0[i]) * (a0[i] - b0[i]) + (a1[i] - b1[i]) * (a1[i] - b1[i]);
                    signal += a0[i] * a0[i] + a1[i] * a1[i];
                }
            }
            // Error-to-signal energy ratio in dB. The 1e-300 floor keeps log10 finite when the
            // paths agree exactly; with about 1.5e6 of signal energy that floor reads near -3060
            // dB.
            const double db = 10.0 * std::log10 (std::max (error, 1.0e-300) / signal);
            std::printf ("20 Hz at 384 kHz, q %g, %s: block path %.1f dB from processSample\n", q,
                         kestrin::simd::targetName (target), db);
            // -200 dB of energy means an RMS error of about 1e-10 of the signal.
            EXPECT_LT (db, -200.0);
        }
    }
}
