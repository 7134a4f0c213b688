// Whole-chain cost: CPU seconds per second of stereo audio (the real-time factor) of
// PluginProcessor::processBlock at several rates and block sizes, with "OS SW" on and off, for
// single- and double-precision hosts. The "rtf" counter is the figure benchmarks/README.md tabulates.
// ShortBlockRatio compares 64- and 4096-sample blocks in interleaved rounds (see there).

#include "ChainSettings.h"
#include "PinkNoise.h"
#include "VectorTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr double rates[] { 44100.0, 48000.0, 96000.0 };

// A prepared processor with the comparison bands, fed one second of pink noise block by block.
template <typename Sample>
struct ChainRig
{
    ChainRig (double rate, bool osOn, int blockSize) : block (blockSize), length ((int) rate), source (2, (int) rate), buffer (2, blockSize)
    {
        kestrin::bench::applyComparisonBands (processor);
        processor.apvts.getParameter (PluginProcessor::pOsButton)->setValueNotifyingHost (osOn ? 1.0f : 0.0f);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);

        kestrin::bench::PinkNoise noise;
        for (int i = 0; i < length; ++i)
        {
            const auto v = noise.next();
            source.setSample (0, i, (Sample) v);
            source.setSample (1, i, (Sample) (0.9f * v));
        }

        // Warm-up: half a second, past the saturators' fade-in.
        for (int done = 0; done < length / 2; done += block)
            runBlock();
    }

    void runBlock()
    {
        if (position + block > length)
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, block);
        processor.processBlock (buffer, midi);
        position += block;
    }

    const int block, length;
    PluginProcessor processor;
    juce::AudioBuffer<Sample> source, buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

template <typename Sample>
void runWholeChain (benchmark::State& state, double rate, bool osOn, int block)
{
    ChainRig<Sample> rig (rate, osOn, block);
    for (auto _ : state)
    {
        rig.runBlock();
        benchmark::ClobberMemory();
    }

    const double audioSeconds = (double) state.iterations() * block / rate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Sample>
void WholeChain (benchmark::State& state)
{
    runWholeChain<Sample> (state, rates[state.range (0)], state.range (1) != 0, (int) state.range (2));
}

// The whole chain at 48 kHz with "OS SW" on through each instruction set the kernels are compiled
// for and this processor runs (path 0 the widest; the label names it), as on processors that have
// no wider one.
void WholeChainPaths (benchmark::State& state)
{
    const auto target = kestrin::simd::availableTargets()[(size_t) state.range (0)];
    const kestrin::simd::ScopedTarget pinned (target);
    state.SetLabel (kestrin::simd::targetName (target));
    runWholeChain<float> (state, 48000.0, true, (int) state.range (1));
}

void pathArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "path", "block" });
    for (int path = 0; path < (int) kestrin::simd::availableTargets().size(); ++path)
        for (int block : { 64, 512, 4096 })
            b->Args ({ path, block });
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The cost per sample at 64-sample blocks over that at 4096-sample blocks (48 kHz stereo, "OS SW"
// on). The two processors take turns, about a second of audio each, over 15 rounds, and the
// counter is the median of the rounds' ratios: a shared machine's changing speed hits both sides of
// a round alike. "short_rtf" and "long_rtf" are the two sides' medians.
template <typename Sample>
void ShortBlockRatio (benchmark::State& state)
{
    ChainRig<Sample> shortBlocks (48000.0, true, 64), longBlocks (48000.0, true, 4096);
    const int samplesPerSide = 49152;   // about a second, a whole number of either block
    std::vector<double> ratios, shortCosts, longCosts;

    for (auto _ : state)
    {
        for (int round = 0; round < 15; ++round)
        {
            const auto timeSide = [&] (auto& rig)
            {
                const auto start = threadSeconds();
                for (int done = 0; done < samplesPerSide; done += rig.block)
                    rig.runBlock();
                return (threadSeconds() - start) / ((double) samplesPerSide / 48000.0);
            };
            const auto shortCost = timeSide (shortBlocks);
            const auto longCost = timeSide (longBlocks);
            shortCosts.push_back (shortCost);
            longCosts.push_back (longCost);
            ratios.push_back (shortCost / longCost);
        }
    }

    const auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median (ratios);
    state.counters["short_rtf"] = median (shortCosts);
    state.counters["long_rtf"] = median (longCosts);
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
BENCHMARK (WholeChainPaths)->Apply (pathArgs);
BENCHMARK (ShortBlockRatio<float>)->Name ("ShortBlockRatioFloat")->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (ShortBlockRatio<double>)->Name ("ShortBlockRatioDouble")->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
