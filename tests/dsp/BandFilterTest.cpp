/*
 * Unit tests of a single BandFilter<double>. They cover its starting values, steady-state sine
 * gain in each mode, zero-wet behaviour, and dry gain from decibels. They also cover the drift
 * interval counted in frames, smoothed-gain ramp steps, the range and granularity of random drift,
 * timer-id filtering, flushing of tiny states, and what prepare resets. sineGain measures a
 * settled output amplitude, and prepareBand prepares a band with a fixed block size of 512.
 */
#include "BandFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
using Band = BandFilter<double>;

constexpr double pi = 3.141592653589793;

// Amplitude of the band's output for a unit sine at `hz` after the filter has settled, from the RMS
// over a whole number of periods (fs / 10 samples for the frequencies used here).
double sineGain (Band& band, double hz, double fs, int channel = 0)
{
    double sumOfSquares = 0.0;
    // Settles for half a second, then measures a tenth. At 44.1 kHz that is 22050 then 4410
    // samples, which is exactly 100 periods of 1000 Hz; at 48 kHz, 4800 samples hold 200 periods
    // of 2000 Hz.
    const int settle = (int) fs / 2, measure = (int) fs / 10;

    for (int i = 0; i < settle + measure; ++i)
    {
        const double y = band.processSample (channel, std::sin (2.0 * pi * hz * i / fs));
        if (i >= settle)
            sumOfSquares += y * y;
    }

    // A sine's mean square is half its squared amplitude, so doubling it before the root recovers
    // the amplitude: amplitude 3 gives a mean square of 4.5 and sqrt (9) = 3.
    return std::sqrt (2.0 * sumOfSquares / measure);
}

void prepareBand (Band& band, double fs, int channels = 2)
{
    band.prepare ({ fs, 512, (juce::uint32) channels });
}
} // namespace

TEST (BandFilter, StartsWithTheDocumentedState)
{
    Band band ("LBand");
    EXPECT_EQ (band.getName(), juce::String ("LBand"));
    EXPECT_EQ (band.getMode(), Band::peak);
    EXPECT_EQ (band.getFreq(), 1000.0);
    EXPECT_EQ (band.getQ(), 0.5);
    EXPECT_EQ (band.getGain(), 1.0);
    EXPECT_EQ (band.getBandMixGain(), 1.0);
    EXPECT_EQ (band.getRandDepth(), 0.0);
    EXPECT_EQ (band.getRandTime(), 10000.0);
    EXPECT_EQ (band.getRandGain(), 1.0);
    EXPECT_FALSE (band.getUseSmoothedGain());
    EXPECT_EQ (band.getSmoothedRandGain(), 0.0);
    EXPECT_EQ (band.getDriftIntervalMs(), 10000);
    // 10000 ms at 44.1 frames per millisecond; a band that has never been prepared counts at 44.1
    // kHz.
    EXPECT_EQ (band.framesUntilDrift(), 441000);   // 10 s at 44.1 kHz, counted in audio

    // The first coefficients are for a Butterworth resonance, while the stored resonance is 0.5.
    const auto c = band.getCoefficients();
    // g is tan (pi * f / fs), here for 1000 Hz at 44.1 kHz.
    EXPECT_EQ (c.g, std::tan (pi * 1000.0 / 44100.0));
    // R2 = 1 / q with q = 1 / sqrt (2) gives sqrt (2), even though getQ reports 0.5.
    EXPECT_EQ (c.R2, 1.0 / 0.7071067811865475);
    EXPECT_EQ (c.q, 0.5);

    // Setting Q, even to the value already stored, recomputes R2 as 1 / 0.5 = 2.
    band.setQ (0.5);
    EXPECT_EQ (band.getCoefficients().R2, 2.0);
}

TEST (BandFilter, PeakGainAtTheCentreFrequency)
{
    struct Case { double gain, expected; };
    // A positive gain adds to the dry unit, so 2.895 gives 3.895. The negative case expects 1 -
    // 2.219 / 3, about 0.260.
    for (auto [gain, expected] : { Case { 2.895, 3.895 }, Case { -2.219, 1.0 - 2.219 / 3.0 } })
    {
        Band band ("MHBand");
        prepareBand (band, 44100.0);
        band.setFreqAndQ (1000.0, 0.8);
        band.setGain (gain);
        // With the default drift depth of 0, the drawn gain equals the gain just set.
        EXPECT_EQ (band.getRandGain(), gain);
        EXPECT_NEAR (sineGain (band, 1000.0, 44100.0), expected, expected * 1e-3) << gain;
    }
}

TEST (BandFilter, EachModeOnASineAtTheCentreAndOnSilence)
{
    // Wet gain 2, resonance 0.5, dry gain 1. At the centre lp, bp and hp each have magnitude q, and lp
    // and hp are a quarter turn away from the input.
    struct Case { int mode; double expected; };
    // The shelves are expected at sqrt (5), about 2.236, while lp, bp and hp are expected at q
    // times the wet gain, 0.5 * 2 = 1.
    const double shelf = std::sqrt (1.0 + 2.0 * 2.0);
    const Case cases[] = { { Band::lowPass, 1.0 }, { Band::highPass, 1.0 }, { Band::lowShelf, shelf },
                           { Band::highShelf, shelf }, { Band::bandPass, 1.0 }, { Band::peak, 3.0 },
                           { 6, 3.0 }, { -1, 3.0 } };

    for (auto [mode, expected] : cases)
    {
        Band band ("HBand");
        prepareBand (band, 48000.0);
        band.setFreqAndQ (2000.0, 0.5);
        band.setGain (2.0);
        band.setMode (mode);
        // Measured on channel 1, so the second channel's state is exercised too.
        EXPECT_NEAR (sineGain (band, 2000.0, 48000.0, 1), expected, expected * 1e-3) << "mode " << mode;

        // Re-preparing clears the states, after which silence in must give exactly zero out in
        // every mode.
        prepareBand (band, 48000.0);
        for (int i = 0; i < 4096; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (band.processSample (ch, 0.0), 0.0) << "mode " << mode;
    }
}

TEST (BandFilter, ZeroWetGainLeavesTheDryPathOnly)
{
    // Steps through the contiguous mode values from lowPass to peak.
    for (int mode = Band::lowPass; mode <= Band::peak; ++mode)
    {
        Band band ("LMBand");
        prepareBand (band, 44100.0);
        band.setGain (0.0);
        band.setdBandMixGain (-6.0);
        band.setMode (mode);
        // With a wet gain of 0, only the shelves and peak pass the dry signal, scaled by the dry
        // gain (about 0.501 at -6 dB); the other modes output exactly zero.
        const bool mixes = mode == Band::lowShelf || mode == Band::highShelf || mode == Band::peak;

        for (int i = 0; i < 1000; ++i)
        {
            const double x = std::sin (0.01 * i);
            ASSERT_EQ (band.processSample (0, x), mixes ? x * band.getBandMixGain() : 0.0) << mode;
        }
    }
}

TEST (BandFilter, DryGainFromDecibels)
{
    struct Case { double dB, expected; };
    // -100 dB and -140 dB both map to exactly 0, while 6 dB gives 10^0.3, about 1.995.
    for (auto [dB, expected] : { Case { -100.0, 0.0 }, Case { -140.0, 0.0 }, Case { 0.0, 1.0 }, Case { 6.0, std::pow (10.0, 0.05 * 6.0) } })
    {
        Band band ("LBand");
        band.setdBandMixGain (dB);
        EXPECT_EQ (band.getBandMixGain(), expected) << dB;
        // The published coefficient set carries the same dry gain as the getter.
        EXPECT_EQ (band.getCoefficients().bandMixGain, expected) << dB;
    }
}

TEST (BandFilter, DriftIntervalIsWholeMillisecondsCountedInSamples)
{
    // The interval truncates to whole milliseconds and is counted in frames at the band's rate,
    // whichever thread set it.
    struct Case { double ms, rate; int frames; };
    // 59.9 ms truncates to 59 ms, which at 44.1 frames per ms is 2601.9 and is expected as 2602;
    // 30.5 ms becomes 30 * 96 = 2880.
    for (auto [ms, rate, frames] : { Case { 59.9, 44100.0, 2602 }, Case { 30.5, 96000.0, 2880 },
                                     Case { 120.0, 88200.0, 10584 }, Case { 60.0, 384000.0, 23040 } })
    {
        Band band ("TXTR");
        band.prepare ({ rate, 512, 2 });
        // Set from another thread and joined before the checks.
        std::thread ([&band, ms = ms] { band.setRandTime (ms); }).join();
        EXPECT_EQ (band.getRandTime(), ms);
        EXPECT_EQ (band.getDriftIntervalMs(), (int) ms);
        EXPECT_EQ (band.framesUntilDrift(), frames) << ms << " ms at " << rate;
    }
}

TEST (BandFilter, DriftClockRenewsTheGainOncePerInterval)
{
    // Counted audio alone renews the gain: one draw per full interval however the frames are cut,
    // and two bands with one seed draw the same gains.
    Band a ("LBand"), b ("LBand");
    for (auto* band : { &a, &b })
    {
        band->prepare ({ 48000.0, 512, 2 });
        band->setDriftSeed (7);
        band->setGain (1.0);
        band->setRandDepth (50.0);
        // At 48 kHz, 60 ms is 60 * 48 = 2880 frames.
        band->setRandTime (60.0);   // 2880 frames
    }

    std::vector<double> gainsA, gainsB;
    const auto before = a.getRandGain();
    // 2879 single frames leave the gain unchanged with one frame to go.
    for (int i = 0; i < 2879; ++i)
        a.advanceDriftClock (1);
    EXPECT_EQ (a.getRandGain(), before);
    EXPECT_EQ (a.framesUntilDrift(), 1);
    for (int renewal = 0; renewal < 10; ++renewal)
    {
        // The first renewal needs only the last frame; each later one needs a full 2880.
        a.advanceDriftClock (renewal == 0 ? 1 : 2880);
        gainsA.push_back (a.getRandGain());
    }
    // One call of 28800 frames reaches the same tenth gain, so the draws depend on the seed and
    // the frame count, not on how the frames are split.
    b.advanceDriftClock (2880 * 10);   // one long run: the same ten draws
    EXPECT_EQ (b.getRandGain(), gainsA.back());
    // After a renewal the counter restarts at the full interval.
    EXPECT_EQ (a.framesUntilDrift(), 2880);

    std::sort (gainsA.begin(), gainsA.end());
    EXPECT_GT (gainsA.back() - gainsA.front(), 0.05);   // it does drift
    // A depth of 50 percent above a gain of 1 bounds every draw to [1, 1.5].
    for (auto g : gainsA)
        EXPECT_TRUE (g >= 1.0 && g <= 1.5) << g;
}

TEST (BandFilter, RampStepsPerCallFollowTheRate)
{
    struct Case { double rate; int steps; };
    // Steps per call grow with the rate: one up to 88.2 kHz, two at 200 kHz, three at 384 kHz.
    for (auto [rate, steps] : { Case { 44100.0, 1 }, Case { 88200.0, 1 }, Case { 200000.0, 2 }, Case { 384000.0, 3 } })
    {
        Band band ("LBand");
        prepareBand (band, rate);
        band.setUseSmoothedGain (true);
        band.setGain (1.0);   // randDepth 0: the target is exactly 1, the ramp starts at 0

        EXPECT_EQ (band.getStepsPerCall(), steps) << rate;
        band.processSample (0, 0.0);
        // The ramp starts at 0, so after one call it has moved by the number of steps that call
        // takes.
        EXPECT_NEAR (band.getSmoothedRandGain(), steps / 11025.0, 1e-15) << rate;
    }
}

TEST (BandFilter, SmoothedGainRampsUpFromSilence)
{
    Band band ("LBand");
    prepareBand (band, 44100.0, 1);
    band.setFreqAndQ (1000.0, 0.5);
    band.setGain (2.0);
    band.setUseSmoothedGain (true);
    EXPECT_EQ (band.getSmoothedRandGainTarget(), 2.0);

    // One step per call: halfway after half the ramp, there after all of it.
    for (int i = 0; i < Band::rampSteps / 2; ++i)
        band.processSample (0, 0.0);
    // The integer division matters: with an odd rampSteps, the expected value is the floored half
    // times 2 / rampSteps.
    EXPECT_NEAR (band.getSmoothedRandGain(), 2.0 * (Band::rampSteps / 2) / Band::rampSteps, 1e-12);

    // A further full rampSteps calls go past the remaining half, so the ramp must stop at exactly
    // 2.0 rather than overshoot.
    for (int i = 0; i < Band::rampSteps; ++i)
        band.processSample (0, 0.0);
    EXPECT_EQ (band.getSmoothedRandGain(), 2.0);
}

TEST (BandFilter, DriftStaysBetweenGainAndDepthAbove)
{
    struct Case { double gain, depth; };
    for (auto [gain, depth] : { Case { 2.0, 0.0 }, Case { 2.0, 5.0 }, Case { -1.5, 3.0 }, Case { 0.7, 100.0 } })
    {
        Band band ("MHBand");
        band.setRandDepth (depth);
        band.setGain (gain);
        // min and max order the bounds so negative gains work: -1.5 with a 3 percent depth gives
        // [-1.545, -1.5].
        const double lo = std::min (gain, gain * (1.0 + depth / 100.0));
        const double hi = std::max (gain, gain * (1.0 + depth / 100.0));
        // The seen values start at the opposite ends, so the first draw sets both.
        double seenLow = hi, seenHigh = lo;

        for (int i = 0; i < 2000; ++i)
        {
            band.timerCallback (band.randTimerId);
            const double r = band.getRandGain();
            ASSERT_GE (r, lo);
            ASSERT_LE (r, hi);
            const double target = band.getSmoothedRandGainTarget();
            ASSERT_GE (target, lo);
            ASSERT_LE (target, hi);
            seenLow = std::min (seenLow, r);
            seenHigh = std::max (seenHigh, r);

            if (depth > 0.0)
            {
                // Steps of 1/10000 of the range.
                const double units = (r / gain - 1.0) * 100.0 / depth * 10000.0;
                ASSERT_NEAR (units, std::round (units), 1e-6);
            }
        }

        // With zero depth, every draw must equal the gain exactly.
        if (depth == 0.0)
            EXPECT_EQ (seenLow, gain);
        else
            EXPECT_GT (seenHigh - seenLow, 0.9 * (hi - lo)) << "draws should cover the range";
    }
}

TEST (BandFilter, TimerCallbackWithAnotherIdChangesNothing)
{
    Band band ("LBand");
    band.setRandDepth (50.0);
    band.setGain (1.0);
    const auto before = band.getRandGain();
    const auto target = band.getSmoothedRandGainTarget();

    // An id other than randTimerId must leave both the drawn gain and the ramp target unchanged.
    for (int i = 0; i < 20; ++i)
        band.timerCallback (2);

    EXPECT_EQ (band.getRandGain(), before);
    EXPECT_EQ (band.getSmoothedRandGainTarget(), target);
}

TEST (BandFilter, SnapToZeroFlushesOnlyTinyStates)
{
    Band band ("LBand");
    prepareBand (band, 44100.0);
    // Each state is judged on its own: channel 1 loses its 1e-300 first state but keeps its 2e-8
    // second state.
    band.setStates (0, 5.0e-9, -9.99999993922529e-09);
    band.setStates (1, 1.0e-300, 2.0e-8);
    band.snapToZero();

    EXPECT_EQ (band.getState1 (0), 0.0);
    EXPECT_EQ (band.getState2 (0), 0.0);
    EXPECT_EQ (band.getState1 (1), 0.0);
    EXPECT_EQ (band.getState2 (1), 2.0e-8);
}

TEST (BandFilter, PrepareClearsStatesButKeepsTheRamp)
{
    Band band ("LBand");
    prepareBand (band, 44100.0);
    band.setGain (1.0);
    // Input is fed long enough that the states are non-zero and the ramp has a value to compare
    // after re-preparing.
    for (int i = 0; i < 100; ++i)
        band.processSample (0, 1.0);
    const double ramp = band.getSmoothedRandGain();
    ASSERT_NE (band.getState1 (0), 0.0);

    prepareBand (band, 96000.0);
    EXPECT_EQ (band.getState1 (0), 0.0);
    EXPECT_EQ (band.getState2 (0), 0.0);
    EXPECT_EQ (band.getSmoothedRandGain(), ramp);
    // The kept frequency of 1000 Hz is re-warped for the new rate.
    EXPECT_EQ (band.getCoefficients().g, std::tan (pi * 1000.0 / 96000.0));
}
