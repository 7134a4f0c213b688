/*
 * Builds the same DSP chain twice, once on the reference oversampler with per-sample band,
 * saturator and composition paths and once on OversamplingStage with the block paths. Both chains
 * are fed identical noise-and-sweep blocks of varying size, and the error energy must sit more
 * than 120 dB below the signal energy. The test runs once per vector target, pinned for the whole
 * run. Chain holds all filter and saturator state, so the two instances must see the same blocks
 * in the same order.
 */
#include "BandBlock.h"
#include "H617.h"
#include "O2.h"
#include "OversamplingStage.h"
#include "ReferenceOversampler.h"
#include "SaturatorChain.h"
#include "Soul.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
// The DSP chain of the render path, from the oversampled bands to the O2 composition, built twice:
// once the straightforward way (the framework's oversampler, processSample call by call, each
// saturator's render sample by sample) and once the way the plug-in runs it.
template <typename Oversampler>
struct Chain
{
    // Prepares the oversampler, four equalizer bands, two transformer filters and the three
    // saturator stages; fast only selects which processing path process takes.
    explicit Chain (bool fast) : fast (fast)
    {
        context.setSampleRate (rate);
        oversampler.prepare (2, block);

        const double freqs[] { 100.0, 500.0, 1500.0, 7000.0 };
        const double gains[] { 2.0, -1.2, 1.5, -2.0 };
        for (int b = 0; b < 4; ++b)
        {
            // These bands run inside processOversampled, so they are prepared for twice the rate
            // and twice the block.
            bands.push_back (std::make_unique<BandFilter<double>> ("B"));
            auto& band = *bands.back();
            band.prepare ({ 2.0 * rate, (juce::uint32) (2 * block), 2 });
            band.setMode (b == 0 ? BandFilter<double>::lowShelf : BandFilter<double>::peak);
            band.setFreqAndQ (freqs[b], 0.7);
            // Bands 0 and 2 use the smoothed gain and bands 1 and 3 do not, so both gain paths are
            // compared.
            band.setUseSmoothedGain (b % 2 == 0);
            band.setGain (gains[b]);
        }
        for (int t = 0; t < 2; ++t)
        {
            transformer.push_back (std::make_unique<BandFilter<double>> ("T"));
            auto& band = *transformer.back();
            band.setMode (t == 0 ? BandFilter<double>::peak : BandFilter<double>::highPass);
            // The transformer filters run on the buffer at the base rate, after the oversampled
            // section.
            band.prepare ({ rate, (juce::uint32) block, 2 });
            band.setFreqAndQ (t == 0 ? 60.0 : 12.0, 0.5);
            band.setGain (t == 0 ? 0.3 : 1.0);
        }

        soul.prepare (rate);
        o2.prepare (rate);
        bias.prepare (rate, 11.0f, H_617::sineCascade, context);
        bias.setVolume (0.3f);
    }

    void process (juce::AudioBuffer<double>& buffer)
    {
        const int n = buffer.getNumSamples();
        juce::dsp::AudioBlock<double> audio (buffer);
        BandFilter<double>* eq[] { bands[0].get(), bands[1].get(), bands[2].get(), bands[3].get() };
        BandFilter<double>* tx[] { transformer[0].get(), transformer[1].get() };
        // Both functions take the same arguments, so the one call site below drives either the
        // block or the per-sample band path.
        const auto runBands = fast ? &kestrin::BandBlock::process : &kestrin::BandBlock::processPerSample;

        oversampler.processOversampled (audio, [&] (juce::dsp::AudioBlock<double>& up)
        {
            runBands (eq, 4, up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples(),
                      kestrin::BandBlock::Order::frame);
        });
        runBands (tx, 2, buffer.getWritePointer (0), buffer.getWritePointer (1), n, kestrin::BandBlock::Order::channel);

        // Scaling by 4 before the saturators and by 0.25 after keeps the output level near the
        // input while pushing the nonlinear stages harder.
        buffer.applyGain (4.0);   // the drive in: the saturators work hard
        if (fast)
        {
            kestrin::SaturatorChain::process (bias, soul, o2, buffer);
        }
        else
        {
            // The reference path renders the bias stage sample by sample, all of channel 0 before
            // channel 1, and then runs soul and o2 per sample.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    bias.renderSample (*buffer.getWritePointer (c, i), c);
            soul.processPerSample (buffer);
            o2.processPerSample (buffer);
        }
        buffer.applyGain (0.25);
    }

    static constexpr double rate = 44100.0;
    static constexpr int block = 512;
    bool fast;
    stk::Stk context;
    Oversampler oversampler { 2 };
    std::vector<std::unique_ptr<BandFilter<double>>> bands, transformer;
    Soul soul { context };
    O2 o2 { context };
    H_617 bias;
};
} // namespace

// The parameter is a vector target, and each instance is named after it.
class ChainEquivalence : public testing::TestWithParam<std::int64_t> {};

// Every instruction set the kernels are compiled for and this processor runs.
INSTANTIATE_TEST_SUITE_P (VectorTargets, ChainEquivalence, testing::ValuesIn (kestrin::simd::availableTargets()),
                          [] (const testing::TestParamInfo<std::int64_t>& info) { return std::string (kestrin::simd::targetName (info.param)); });

TEST_P (ChainEquivalence, OptimisedChainWithin120DbOfTheStraightforwardOne)
{
    // Pinning once here covers the construction and processing of both chains.
    const kestrin::simd::ScopedTarget pinned (GetParam());
    Chain<ReferenceOversampler> reference (false);
    Chain<OversamplingStage> optimised (true);
    // Matching latencies mean the two outputs line up sample for sample, so no alignment is needed
    // before subtracting.
    EXPECT_EQ (reference.oversampler.latencySamples (true), optimised.oversampler.latencySamples (true));
    EXPECT_EQ (reference.oversampler.getLatencyInSamples(), optimised.oversampler.getLatencyInSamples());

    // Pink-ish noise with a rising sine sweep and a loud passage: every band, both cascades driven
    // from gentle to hard.
    std::mt19937 rng (21u);
    std::normal_distribution<double> noise (0.0, 0.2);
    double errorEnergy = 0.0, signalEnergy = 0.0, worst = 0.0;
    double low = 0.0;
    long long position = 0;

    for (int b = 0; b < 200; ++b)
    {
        // Block sizes cycle 512, 64, 301, so blocks are sometimes not a multiple of any vector
        // width.
        const int n = b % 3 == 0 ? 512 : (b % 3 == 1 ? 64 : 301);
        juce::AudioBuffer<double> a (2, n);
        for (int i = 0; i < n; ++i, ++position)
        {
            // A one-pole lowpass on white noise, weighted toward low frequencies.
            low = 0.98 * low + noise (rng);
            // Blocks 0 to 120 run at level 0.5 and blocks 121 to 199 at 3.0, which is then
            // multiplied by the drive of 4.
            const double level = b > 120 ? 3.0 : 0.5;
            // The phase grows with the square of position, so the frequency rises linearly: after
            // the 58458 samples of all 200 blocks the step is 2e-6 × 58458 ≈ 0.117 rad per sample,
            // about 820 Hz at 44.1 kHz.
            const double sweep = std::sin (1.0e-6 * (double) position * (double) position);
            a.setSample (0, i, level * (0.1 * low + 0.5 * sweep));
            a.setSample (1, i, level * (0.1 * low - 0.3 * sweep + noise (rng)));
        }
        // The copy gives both chains the same input.
        juce::AudioBuffer<double> c (a);

        reference.process (a);
        optimised.process (c);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double d = a.getSample (ch, i) - c.getSample (ch, i);
                errorEnergy += d * d;
                signalEnergy += a.getSample (ch, i) * a.getSample (ch, i);
                worst = std::max (worst, std::abs (d));
            }
    }

    // Clamping the error energy keeps log10 finite if the outputs are bit-identical.
    const double errorDb = 10.0 * std::log10 (std::max (errorEnergy, 1.0e-300) / signalEnergy);
    std::printf ("chain: error %.1f dB below the signal, largest difference %.3g\n", -errorDb, worst);
    EXPECT_LT (errorDb, -120.0);
}
