// Nanoseconds per sample (or per stereo frame) of the DSP library's processing paths. The
// "ns_per_item" counter is the figure benchmarks/README.md tabulates.

#include "BandBlock.h"
#include "BandFilter.h"
#include "H617.h"
#include "MDelayLine2.h"
#include "MSIIR.h"
#include "MasterGain.h"
#include "O2.h"
#include "OversamplingStage.h"
#include "SaturatorKernels.h"
#include "Soul.h"
#include "VectorTargets.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The length of every testSignal buffer and the frame count of most loops here; CascadeKernel
// alone sizes its runs from its own argument.
constexpr int blockSize = 512;

// Reports the same count twice: as items per second, and as a rate counter marked inverted, which
// the library shows as time per item. With 512-frame stereo blocks counted per channel, each
// iteration adds 1024 items.
void setPerItem (benchmark::State& state, int itemsPerIteration)
{
    state.SetItemsProcessed (state.iterations() * itemsPerIteration);
    state.counters["ns_per_item"] = benchmark::Counter ((double) state.iterations() * itemsPerIteration,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sines at 0.037 rad per sample, one radian apart between channels, at amplitude 0.5. Each
// benchmark fills the buffer once and then processes it in place, so later iterations feed on
// earlier output.
juce::AudioBuffer<double> testSignal (int channels = 2)
{
    juce::AudioBuffer<double> buffer (channels, blockSize);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5 * std::sin (0.037 * i + ch));
    return buffer;
}

// The per-sample path of one band, for each mode given as the argument, at 88.2 kHz with smoothed
// gain on.
void BandFilterProcessSample (benchmark::State& state)
{
    BandFilter<double> band ("LBand");
    band.prepare ({ 88200.0, blockSize, 2 });
    band.setFreqAndQ (1200.0, 0.8);
    band.setRandDepth (3.0);
    band.setGain (1.5);
    band.setMode ((int) state.range (0));
    band.setUseSmoothedGain (true);
    auto buffer = testSignal();

    for (auto _ : state)
    {
        // Frame-major order: both channels of frame i go through the band before frame i + 1.
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* d = buffer.getWritePointer (ch);
                d[i] = band.processSample (ch, d[i]);
            }
        // Runs once per 512-frame block, outside the sample loop, so its cost is spread over the
        // block.
        band.snapToZero();
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);   // per sample (one channel)
}
// DenseRange (0, 5) runs modes 0 to 5 inclusive.
BENCHMARK (BandFilterProcessSample)->DenseRange (0, 5)->ArgName ("mode");

// Bands in series over a stereo block, both channels in vector lanes (the oversampled path):
// nanoseconds per stereo frame at the band rate.
// state.range (0): 1 with the drift gains ramping all the time ("Smooth" on, a redraw every eight
// blocks, before a ramp of 11025 calls ends), 0 with them held.
// state.range (1): the instruction set, 0 the widest the processor has (the label names it).
void runBandBlock (benchmark::State& state, int numBands)
{
    const bool ramping = state.range (0) != 0;
    std::vector<std::unique_ptr<BandFilter<double>>> bands;
    // Room for four bands only, and freqs has four entries, so numBands must not exceed 4.
    BandFilter<double>* pointers[4];
    const double freqs[] { 100.0, 500.0, 1500.0, 7000.0 };
    for (int b = 0; b < numBands; ++b)
    {
        bands.push_back (std::make_unique<BandFilter<double>> ("B"));
        // Prepared at 96 kHz, the band rate this benchmark reports frames at.
        bands.back()->prepare ({ 96000.0, (juce::uint32) blockSize, 2 });
        bands.back()->setMode (BandFilter<double>::peak);
        bands.back()->setFreqAndQ (freqs[b], 0.7);
        bands.back()->setUseSmoothedGain (ramping);
        bands.back()->setRandDepth (ramping ? 20.0 : 0.0);
        bands.back()->setGain (b % 2 == 0 ? 2.0 : -1.2);
        pointers[b] = bands.back().get();
    }
    auto buffer = testSignal();
    int block = 0;
    const auto target = kestrin::simd::availableTargets()[(size_t) state.range (1)];
    const kestrin::simd::ScopedTarget pinned (target);
    state.SetLabel (kestrin::simd::targetName (target));
    for (auto _ : state)
    {
        // With ramping, gains are reset every eighth block, i.e. every 8 × 512 = 4096 frames, well
        // before a 11025-call ramp can finish, so the ramping case never reaches its held state.
        if (ramping && ++block % 8 == 0)
            for (int b = 0; b < numBands; ++b)
                bands[(size_t) b]->setGain (b % 2 == 0 ? 2.0 : -1.2);   // a fresh drift draw restarts the ramp
        kestrin::BandBlock::process (pointers, numBands, buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize,
                                     kestrin::BandBlock::Order::frame);
        // Keeps the processed block observable so the band work is not dropped.
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
    }
    // One item per stereo frame, not per channel sample.
    setPerItem (state, blockSize);
}

void BandBlockFourBands (benchmark::State& state) { runBandBlock (state, 4); }
void BandBlockTwoBands (benchmark::State& state)  { runBandBlock (state, 2); }
// Every pairing of ramping {0, 1} with each path index the processor offers.
BENCHMARK (BandBlockFourBands)->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, (int) kestrin::simd::availableTargets().size() - 1, 1) })->ArgNames ({ "ramping", "path" });
BENCHMARK (BandBlockTwoBands)->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, (int) kestrin::simd::availableTargets().size() - 1, 1) })->ArgNames ({ "ramping", "path" });

// The block kernels on runs of the given length (the saturator chain's runs are 64 or 128 samples),
// through each instruction set (path 0 the widest; the label names it): nanoseconds per sample.
void CascadeKernel (benchmark::State& state)
{
    // Arguments: 0 the stage, 1 the run length, 2 the path index.
    const int n = (int) state.range (1);
    const auto target = kestrin::simd::availableTargets()[(size_t) state.range (2)];
    const kestrin::simd::ScopedTarget pinned (target);
    state.SetLabel (kestrin::simd::targetName (target));
    // The sine kernel writes float into e, the clip kernel writes double into shaped; the drive
    // stays within ±0.02.
    std::vector<float> drive ((size_t) n), e ((size_t) n);
    std::vector<double> shaped ((size_t) n);
    for (int i = 0; i < n; ++i)
        drive[(size_t) i] = 0.02f * std::sin (0.05f * (float) i);

    for (auto _ : state)
    {
        // Any stage other than sineCascade runs the clip kernel with 0.6f.
        if (state.range (0) == H_617::sineCascade)
            kestrin::sineCascadeBlock (drive.data(), e.data(), n);
        else
            kestrin::clipCascadeBlock (drive.data(), shaped.data(), n, 0.6f);
        benchmark::ClobberMemory();
    }
    setPerItem (state, n);
}
void cascadeArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "stage", "n", "path" });
    for (int stage : { (int) H_617::clipCascade, (int) H_617::sineCascade })
        for (int n : { 64, 128, 1024 })
            for (int path = 0; path < (int) kestrin::simd::availableTargets().size(); ++path)
                b->Args ({ stage, n, path });
}
BENCHMARK (CascadeKernel)->Apply (cascadeArgs);

void SaturatorCascade (benchmark::State& state)
{
    stk::Stk context;
    H_617 saturator;
    saturator.prepare (44100.0, 20.0f, (int) state.range (0), context);
    saturator.setVolume (0.3f);
    auto buffer = testSignal();

    for (auto _ : state)
    {
        // Channel-major order here: all of channel 0, then all of channel 1, per block.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = buffer.getWritePointer (ch);
            for (int i = 0; i < blockSize; ++i)
                saturator.renderSample (d[i], ch);
        }
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);
}
// The two stage values named after H_617's constants.
BENCHMARK (SaturatorCascade)->Arg (H_617::clipCascade)->Arg (H_617::sineCascade)->ArgName ("stage");

// Builds any composition type that takes an stk::Stk context and is prepared with a sample rate,
// then processes whole stereo blocks.
template <typename Composition>
void CompositionPerFrame (benchmark::State& state)
{
    stk::Stk context;
    Composition composition (context);
    composition.prepare (44100.0);
    auto buffer = testSignal();

    for (auto _ : state)
    {
        composition.process (buffer);
        benchmark::ClobberMemory();
    }
    setPerItem (state, blockSize);   // per stereo frame
}
BENCHMARK (CompositionPerFrame<Soul>)->Name ("SoulPerStereoFrame");
BENCHMARK (CompositionPerFrame<O2>)->Name ("O2PerStereoFrame");

void MasterGainRamp (benchmark::State& state)
{
    MasterGain gain;
    auto buffer = testSignal();
    int n = 0;

    for (auto _ : state)
    {
        // The target flips between 0.999 and 1.001 on every block, so no two consecutive blocks
        // ask for the same gain.
        gain.setGain ((++n & 1) ? 0.999 : 1.001);
        gain.process (buffer);
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);
}
BENCHMARK (MasterGainRamp);

void DryDelayLine (benchmark::State& state)
{
    MDelayLine2 delay;
    delay.prepare ({ 44100.0, blockSize, 2 });
    // Both channels get the same delay of 49.0 at 44.1 kHz.
    delay.setDelay (0, 49.0);
    delay.setDelay (1, 49.0);
    auto buffer = testSignal();

    for (auto _ : state)
    {
        delay.process (buffer);
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);
}
BENCHMARK (DryDelayLine);

void UltrasonicLowPass (benchmark::State& state)
{
    MSIIR filter;
    // Prepared at 96 kHz, though testSignal has no rate of its own.
    filter.prepare ({ 96000.0, blockSize, 2 });
    auto buffer = testSignal();

    for (auto _ : state)
    {
        filter.process (buffer);
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);
}
BENCHMARK (UltrasonicLowPass);

// Through each instruction set (path 0 the widest; the label names it).
void OversamplerUpDown (benchmark::State& state)
{
    const auto target = kestrin::simd::availableTargets()[(size_t) state.range (0)];
    const kestrin::simd::ScopedTarget pinned (target);
    state.SetLabel (kestrin::simd::targetName (target));
    OversamplingStage oversampler (2);
    oversampler.prepare (2, blockSize);
    auto buffer = testSignal();

    for (auto _ : state)
    {
        // The block only views the buffer; down writes its result back into it.
        juce::dsp::AudioBlock<double> block (buffer);
        auto up = oversampler.up (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        // Each iteration pays for both directions; the up pointer is kept observable so that half
        // is not discarded.
        oversampler.down (block);
        benchmark::ClobberMemory();
    }
    setPerItem (state, 2 * blockSize);   // per host-rate sample (one channel)
}
// One run per available path, 0 the widest.
BENCHMARK (OversamplerUpDown)->DenseRange (0, (int) kestrin::simd::availableTargets().size() - 1)->ArgName ("path");
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;   // the processor and the editor classes expect a message manager
    // Initialize takes the library's own flags out of argv; anything left over is reported and
    // ends the run with status 1.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
