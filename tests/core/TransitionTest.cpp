/*
 * Checks that parameter changes made while audio runs do not click, that leaving bypass after
 * silence stays silent, that "Smooth" starts at full level after every preparation, and that the
 * drift depends only on the seed and the audio, not on wall-clock time. SineRun keeps the sine's
 * phase and the last output sample across calls, so one run can be cut into windows (warm-up,
 * reference, change, settling) without adding steps at the cuts. apply sets a list of parameter
 * values, and with builds a list on top of the shared boostsOfEveryBand. Every case uses a fresh
 * processor, with its starting settings applied before prepare.
 */
#include <gtest/gtest.h>
#include "ProcessorTestSupport.h"

#include <thread>

using namespace ProcessorTest;
using P = PluginProcessor;

// Changes while audio runs. A click is a sample-to-sample step larger than the settled signal ever
// makes: for every kind of change, sines at 100 Hz, 1 kHz and 5 kHz at -20 dBFS in blocks of 64 and
// 512 samples, the largest step within 50 ms after the change stays within 1.5 times the larger of
// the largest settled steps before and after it.
namespace
{
    using Settings = std::vector<std::pair<juce::String, float>>;

    // One kind of change. before is applied before preparation and after is applied mid-run. rate
    // is 48 kHz unless given, as in the oversampling cases run at 96 kHz.
    struct Change
    {
        const char* name;
        Settings before, after;
        double rate = 48000.0;
    };

    // Renders a sine with continuous phase through the processor, block by block.
    struct SineRun
    {
        // The buffer holds exactly one block of two channels, so each processBlock call handles a
        // full block.
        SineRun (P& processor, double f, double r, int blockSize)
            : p (processor), frequency (f), rate (r), block (blockSize), buffer (2, blockSize) {}

        P& p;
        double frequency, rate;
        int block;
        // Sample index of the next block's first sample. It is passed to fillSine, so the sine
        // runs on without a phase jump from one largestStep call to the next.
        juce::int64 position = 0;
        // Kept across calls, so the step between the last sample of one window and the first
        // sample of the next still counts.
        double lastOut = 0.0;
        // Stops the very first output sample from being compared with 0, which would count the
        // jump from silence as a step.
        bool started = false;
        juce::AudioBuffer<double> buffer;
        juce::MidiBuffer midi;

        // The largest step of channel 0 over the next `seconds`.
        double largestStep (double seconds)
        {
            double largest = 0.0;
            // Rounds up to whole blocks, so a window can run past the time asked for. For example,
            // 0.05 s at 48 kHz in blocks of 512 is 2400 / 512 = 4.69, so 5 blocks (2560 samples);
            // in blocks of 64 it is 37.5, so 38 blocks.
            const auto blocks = (int) std::ceil (seconds * rate / block);
            for (int b = 0; b < blocks; ++b, position += block)
            {
                // An amplitude of 0.1 is the -20 dBFS in the header. The largest step a settled
                // sine of amplitude A makes is about A·2πf/rate, which is 0.1·2π·5000/48000 ≈
                // 0.065 at 5 kHz.
                fillSine (buffer, frequency, rate, 0.1, position);
                p.processBlock (buffer, midi);
                for (int i = 0; i < block; ++i)
                {
                    const auto y = buffer.getSample (0, i);
                    if (started)
                        largest = juce::jmax (largest, std::abs (y - lastOut));
                    lastOut = y;
                    started = true;
                }
            }
            return largest;
        }
    };

    void apply (P& p, const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            setValue (p, id, value);
    }

    // Every band at work (built on first use: the identifiers are statics of another file).
    const Settings& boostsOfEveryBand()
    {
        static const Settings settings { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 5 }, { P::pEqLMFreqSlider, 6 },
                                         { P::pEqLMGainSlider, 4 }, { P::pEqMHFreqSlider, 3 }, { P::pEqMHGainSlider, -4 },
                                         { P::pEqHFreqSlider, 1 }, { P::pEqHGainSlider, 5 } };
        return settings;
    }

    // base is taken by value, so the static list returned by boostsOfEveryBand is never changed;
    // the extra settings are appended to the copy.
    Settings with (Settings base, const Settings& more)
    {
        base.insert (base.end(), more.begin(), more.end());
        return base;
    }
}

// Each change runs at three frequencies and two block sizes, each time on a new processor, so no
// state carries over between cases.
TEST (Transitions, NoChangeStepsTheOutputBeyondTheSettledSignal)
{
    const auto& boosts = boostsOfEveryBand();
    const Change changes[] {
        { "L gain +12 dB to 0",        { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 5 } }, { { P::pEqLGainSlider, 0 } } },
        { "L gain 0 to +12 dB",        { { P::pEqLFreqSlider, 3 } },                            { { P::pEqLGainSlider, 5 } } },
        { "L gain +12 dB to -12 dB",   { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 5 } }, { { P::pEqLGainSlider, -5 } } },
        { "L freq 100 to 200 Hz",      { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 5 } }, { { P::pEqLFreqSlider, 4 } } },
        { "L Peak to Lowshelf",        { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 3 } }, { { P::pPeakLowShelfSlider, 0 } } },
        { "L Lowshelf to Peak",        { { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 3 }, { P::pPeakLowShelfSlider, 0 } },
                                       { { P::pPeakLowShelfSlider, 1 } } },
        { "LM gain -12 to +9 dB",      { { P::pEqLMFreqSlider, 6 }, { P::pEqLMGainSlider, -5 } }, { { P::pEqLMGainSlider, 4 } } },
        { "MH freq 3 to 5 kHz",        { { P::pEqMHFreqSlider, 2 }, { P::pEqMHGainSlider, 5 } }, { { P::pEqMHFreqSlider, 3 } } },
        { "H Highshelf to Peak",       { { P::pEqHFreqSlider, 0 }, { P::pEqHGainSlider, 5 }, { P::pPeakHighShelfSlider, 0 } },
                                       { { P::pPeakHighShelfSlider, 1 } } },
        { "H gain +12 dB to 0",        { { P::pEqHFreqSlider, 1 }, { P::pEqHGainSlider, 5 } },  { { P::pEqHGainSlider, 0 } } },
        { "EQ Mult. x1 to x0.25",      boosts,                                                   { { P::pEqGainXSlider, 0 } } },
        { "EQ Mult. x0.25 to x1",      with (boosts, { { P::pEqGainXSlider, 0 } }),             { { P::pEqGainXSlider, 2 } } },
        { "HPF off to 120 Hz",         {},                                                       { { P::pHpfSlider, 4 } } },
        { "HPF 120 Hz to off",         { { P::pHpfSlider, 4 } },                                 { { P::pHpfSlider, 0 } } },
        { "HPF 80 to 120 Hz",          { { P::pHpfSlider, 3 } },                                 { { P::pHpfSlider, 4 } } },
        { "LPF off to 800 Hz",         {},                                                       { { P::pLpfSlider, 0 } } },
        { "LPF 800 Hz to off",         { { P::pLpfSlider, 0 } },                                 { { P::pLpfSlider, 4 } } },
        { "LPF 3 to 8 kHz",            { { P::pLpfSlider, 1 } },                                 { { P::pLpfSlider, 2 } } },
        { "polarity on",               boosts,                                                   { { P::pPhaseBtn, 1 } } },
        { "polarity off",              with (boosts, { { P::pPhaseBtn, 1 } }),                  { { P::pPhaseBtn, 0 } } },
        { "bypass on",                 boosts,                                                   { { P::pBypassBtn, 1 } } },
        { "bypass off",                with (boosts, { { P::pBypassBtn, 1 } }),                 { { P::pBypassBtn, 0 } } },
        { "Smooth on",                 boosts,                                                   { { P::pBoostEngineBtn, 1 } } },
        { "Smooth on, L +12 dB to 0",  { { P::pBoostEngineBtn, 1 }, { P::pEqLFreqSlider, 3 }, { P::pEqLGainSlider, 5 } },
                                       { { P::pEqLGainSlider, 0 } } },
        { "OS SW off at 48 kHz",       boosts,                                                   { { P::pOsButton, 0 } } },
        { "OS SW off at 96 kHz",       boosts,                                                   { { P::pOsButton, 0 } }, 96000.0 },
        { "OS SW on at 96 kHz",        with (boosts, { { P::pOsButton, 0 } }),                  { { P::pOsButton, 1 } }, 96000.0 },
        { "OS SW on at 96 kHz, bypassed", with (boosts, { { P::pOsButton, 0 }, { P::pBypassBtn, 1 } }),
                                       { { P::pOsButton, 1 } }, 96000.0 },
    };

    for (const auto& change : changes)
    {
        for (const double frequency : { 100.0, 1000.0, 5000.0 })
        {
            for (const int block : { 64, 512 })
            {
                P p;
                // A fixed seed makes the drift repeat from run to run, so the thresholds give the
                // same result every time.
                p.setDriftSeed (16);
                apply (p, change.before);
                prepare (p, change.rate, block);

                SineRun run { p, frequency, change.rate, block };
                // 0.3 s is thrown away, so any start-up transient after prepare stays out of the
                // reference.
                run.largestStep (0.3);
                const auto before = run.largestStep (0.25);
                // Applied between two processBlock calls, like a host change arriving at a block
                // boundary.
                apply (p, change.after);
                const auto during = run.largestStep (0.05);
                // 0.4 s is thrown away, so any ramp or crossfade started by the change has ended
                // before the second reference window.
                run.largestStep (0.4);
                const auto after = run.largestStep (0.25);

                // The bound uses the larger of the two settled steps, because a change can raise
                // the settled step on its own. A boost that doubles the output level doubles the
                // settled step.
                EXPECT_LE (during, 1.5 * juce::jmax (before, after))
                    << change.name << ", " << frequency << " Hz, blocks of " << block
                    << ": settled " << before << " / " << after << ", after the change " << during;
            }
        }
    }
}

// Runs at two rates: a boosted 100 Hz tone, then bypass while the tone still plays, then 0.5 s of
// cleared blocks (86 blocks at 44.1 kHz, 187 at 96 kHz), then bypass off in silence.
TEST (Transitions, LeavingBypassReplaysNothingHeldFromBefore)
{
    // Music, then bypass, then a long silence; leaving the bypass in the silence must stay silent.
    for (const double rate : { 44100.0, 96000.0 })
    {
        P p;
        apply (p, boostsOfEveryBand());
        prepare (p, rate, 256);
        SineRun run { p, 100.0, rate, 256 };
        run.largestStep (0.2);
        setValue (p, P::pBypassBtn, 1);
        run.largestStep (0.1);

        juce::AudioBuffer<double> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) (0.5 * rate / 256); ++b)
        {
            // processBlock works in place, so the last output would otherwise be fed back in as
            // input.
            buffer.clear();
            p.processBlock (buffer, midi);
        }
        setValue (p, P::pBypassBtn, 0);
        double largest = 0.0;
        for (int b = 0; b < (int) (0.1 * rate / 256); ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            // This getMagnitude overload takes the peak over all channels, so both channels must
            // stay below 1e-6 (-120 dBFS).
            largest = juce::jmax (largest, buffer.getMagnitude (0, 256));
        }
        EXPECT_LT (largest, 1.0e-6) << rate;
    }
}

TEST (Transitions, SmoothStartsAtFullLevel)
{
    // With "Smooth" on, a fresh instance, a new preparation (a reset, a preset load) and a state
    // restore that re-prepares all sound at their full level in the first block: the second half of
    // the first block matches a settled block.
    const auto levelOfFirstAndSettledBlocks = [] (P& p)
    {
        SineRun run { p, 1000.0, 48000.0, 1024 };
        juce::AudioBuffer<double>& buffer = run.buffer;
        // Peak of channel 0 over the second half of the block that was processed last. Looking at
        // the second half leaves room for the first samples of the block to differ.
        const auto halfPeak = [&buffer] { return buffer.getMagnitude (0, 512, 512); };
        // Asks for one block's worth of time, so the buffer then holds the output just after
        // preparation.
        run.largestStep (1024.0 / 48000.0);
        const auto first = halfPeak();
        run.largestStep (0.5);
        return std::make_pair (first, halfPeak());
    };

    P p;
    apply (p, { { P::pBoostEngineBtn, 1 }, { P::pEqLMFreqSlider, 6 }, { P::pEqLMGainSlider, 5 } });
    // The settings are applied once before the loop. The second pass prepares the same processor
    // again, which covers the reset case.
    for (int preparation = 0; preparation < 2; ++preparation)
    {
        prepare (p, 48000.0, 1024);
        const auto [first, settled] = levelOfFirstAndSettledBlocks (p);
        // The input peak is 0.1, so a settled peak above 0.3 means more than 9.5 dB of gain at 1
        // kHz.
        EXPECT_GT (settled, 0.3);   // the boost is on
        // The ratio must lie within ±0.5 dB, which is about 0.944 to 1.059.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (first / settled), 0.0, 0.5) << preparation;
    }
}

TEST (Transitions, DriftRunsInAudioTimeAndRepeatsForOneSeed)
{
    // The drift is counted in the audio: two renders with one seed give identical samples whether the
    // blocks come back to back or with pauses between them, and the boosted level moves meanwhile.
    const auto render = [] (std::uint64_t seed, int pauseMs)
    {
        P p;
        p.setDriftSeed (seed);
        apply (p, { { P::pEqLMFreqSlider, 6 }, { P::pEqLMGainSlider, 5 } });
        prepare (p, 48000.0, 512);
        juce::AudioBuffer<double> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<double> out;
        // 188 blocks of 512 samples is 96256 samples, about 2.005 s at 48 kHz.
        for (int b = 0; b < 94 * 2; ++b)   // 2 s
        {
            fillSine (buffer, 1000.0, 48000.0, 0.1, (juce::int64) b * 512);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            // The pause falls on blocks 0, 8, …, 184, which is 24 pauses, or 0.6 s of wall-clock
            // time at 25 ms. Identical output therefore shows that the drift does not follow real
            // time.
            if (pauseMs > 0 && b % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        }
        return out;
    };

    const auto fast = render (7, 0);
    const auto slow = render (7, 25);
    EXPECT_EQ (fast, slow);
    // A different seed must give a different render, so the equality above cannot come from a
    // drift that does nothing.
    EXPECT_NE (fast, render (8, 0));

    // 100 ms levels of the boosted tone move with the drift (depth 2 % of a wet gain of 1.76).
    double lowest = 1.0e9, highest = 0.0;
    // Windows of 4800 samples (100 ms) from sample 9600 (200 ms) on. That gives 18 windows up to
    // the end of the 96256 samples.
    for (size_t start = 9600; start + 4800 <= fast.size(); start += 4800)
    {
        double peak = 0.0;
        for (size_t i = start; i < start + 4800; ++i)
            peak = juce::jmax (peak, std::abs (fast[i]));
        lowest = juce::jmin (lowest, peak);
        highest = juce::jmax (highest, peak);
    }
    // 0.02 dB is a ratio of about 1.0023 between the loudest and the quietest window.
    EXPECT_GT (juce::Decibels::gainToDecibels (highest / lowest), 0.02);
}
