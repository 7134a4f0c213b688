// Whole-chain cost: CPU seconds per second of stereo audio (the real-time factor) of
// PluginProcessor::processBlock at several rates and block sizes, with "OS SW" on and off, for
// single- and double-precision hosts. The "rtf" counter is the figure benchmarks/README.md tabulates.

#include "ChainSettings.h"
#include "CpuFeatures.h"
#include "PinkNoise.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rates[] { 44100.0, 48000.0, 96000.0 };

template <typename Sample>
void runWholeChain (benchmark::State& state, double rate, bool osOn, int block);

template <typename Sample>
void WholeChain (benchmark::State& state)
{
    runWholeChain<Sample> (state, rates[state.range (0)], state.range (1) != 0, (int) state.range (2));
}

// The whole chain at 48 kHz with "OS SW" on through the narrower vector paths, as on processors
// without AVX-512 (path 1: AVX2 and FMA), without FMA (2: AVX2) and with SSE2 only (3).
void WholeChainPaths (benchmark::State& state)
{
    const int path = (int) state.range (0);
    const int avx[] { -1, 2, 2, 0 }, fma[] { -1, -1, 0, 0 };
    kestrin::cpu::avxOverride() = avx[path];
    kestrin::cpu::fmaOverride() = fma[path];
    runWholeChain<float> (state, 48000.0, true, (int) state.range (1));
    kestrin::cpu::avxOverride() = -1;
    kestrin::cpu::fmaOverride() = -1;
}

template <typename Sample>
void runWholeChain (benchmark::State& state, double rate, bool osOn, int block)
{

    PluginProcessor processor;
    kestrin::bench::applyComparisonBands (processor);
    auto* os = processor.apvts.getParameter (PluginProcessor::pOsButton);
    os->setValueNotifyingHost (osOn ? 1.0f : 0.0f);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    // One second of pink noise, replayed block by block.
    const int length = (int) rate;
    juce::AudioBuffer<Sample> source (2, length);
    kestrin::bench::PinkNoise noise;
    for (int i = 0; i < length; ++i)
    {
        const auto v = noise.next();
        source.setSample (0, i, (Sample) v);
        source.setSample (1, i, (Sample) (0.9f * v));
    }

    juce::AudioBuffer<Sample> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;

    const auto runBlock = [&]
    {
        if (position + block > length)
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, block);
        processor.processBlock (buffer, midi);
        position += block;
    };

    // Warm-up: half a second, past the saturators' fade-in.
    for (int done = 0; done < length / 2; done += block)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::ClobberMemory();
    }

    const double audioSeconds = (double) state.iterations() * block / rate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void chainArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "os", "block" });
    for (int rate = 0; rate < 3; ++rate)
        for (int osOn = 0; osOn < 2; ++osOn)
            for (int block : { 64, 512, 4096 })
                b->Args ({ rate, osOn, block });
}

BENCHMARK (WholeChain<float>)->Name ("WholeChainFloat")->Apply (chainArgs);
BENCHMARK (WholeChain<double>)->Name ("WholeChainDouble")->Apply (chainArgs);
BENCHMARK (WholeChainPaths)->ArgsProduct ({ { 0, 1, 2, 3 }, { 64, 512, 4096 } })->ArgNames ({ "path", "block" });
} // namespace
