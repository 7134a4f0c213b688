/*
 * Checks that parameter changes reach the processor's filter bands, transformer bands, cut filters
 * and oversampling only after applyPendingChanges. Each test sets values through setValue and then
 * calls applyPendingChanges, and only after that does it read the band getters. The Prepared
 * fixture gives every TEST_F a fresh processor prepared at 44.1 kHz with 512-sample blocks and
 * default parameters. The oversampling test builds its own processor at 96 kHz. The expected
 * frequencies, gains, Qs and random depths are exact table values, so a changed table row fails a
 * test here.
 */
#include <gtest/gtest.h>
#include "ProcessorTestSupport.h"

using namespace ProcessorTest;
using P = PluginProcessor;

namespace
{
    struct Prepared : ::testing::Test
    {
        P p;
        void SetUp() override { prepare (p, 44100.0, 512); }
        // Changes set through setValue stay pending until this call, so every expectation in this
        // file follows an apply().
        void apply() { p.applyPendingChanges(); }
    };
}

TEST_F (Prepared, LowBandBellFollowsItsTables)
{
    // Each row is an EQ Mult. step and the low band's expected settings for frequency step 3 and
    // gain step 5. The frequency differs between the rows (102 against 83), so the multiplier
    // changes more than the gain.
    const struct { float mult; float freq; double gain, q, depth; } cases[] {
        { 2, 102.0, 2.895, 1.24, 2.4 },
        { 0, 83.0,  0.41,  0.4,  1.82 },
    };

    for (const auto& c : cases)
    {
        setValue (p, P::pEqGainXSlider, c.mult);
        setValue (p, P::pEqLFreqSlider, 3);
        setValue (p, P::pEqLGainSlider, 5);
        apply();
        EXPECT_FLOAT_EQ ((float) p.lBand.getFreq(), c.freq);
        EXPECT_FLOAT_EQ ((float) p.lBand.getGain(), (float) c.gain);
        EXPECT_FLOAT_EQ ((float) p.lBand.getQ(), (float) c.q);
        EXPECT_FLOAT_EQ ((float) p.lBand.getRandDepth(), (float) c.depth);
        // The mode stays peak because EQ L Band is left at its default, Peak.
        EXPECT_EQ (p.lBand.getMode(), BandFilter<double>::peak);
    }
}

TEST_F (Prepared, CutsUseTheNotchTables)
{
    // Gain step -1 on the LM band is a cut, and its exact gain, Q and depth are checked.
    setValue (p, P::pEqLMGainSlider, -1);
    apply();
    EXPECT_FLOAT_EQ ((float) p.lmBand.getGain(), -0.598f);
    EXPECT_FLOAT_EQ ((float) p.lmBand.getQ(), 0.3365f);
    EXPECT_FLOAT_EQ ((float) p.lmBand.getRandDepth(), 0.02f);
}

TEST_F (Prepared, ZeroGainLeavesABandTransparentAndShapeChangesOnlyTheMode)
{
    // Only the frequency moves and the gain stays at step 0, so the band must be transparent: zero
    // gain and a mix gain of 1.
    setValue (p, P::pEqLFreqSlider, 4);
    apply();
    EXPECT_EQ (p.lBand.getGain(), 0.0);
    EXPECT_EQ (p.lBand.getBandMixGain(), 1.0);
    const auto freq = p.lBand.getFreq();

    // Switching to the low shelf may change only the mode: the frequency, the zero gain and the
    // unity mix gain are compared with their earlier values.
    setValue (p, P::pPeakLowShelfSlider, 0);
    apply();
    EXPECT_EQ (p.lBand.getMode(), BandFilter<double>::lowShelf);
    EXPECT_EQ (p.lBand.getFreq(), freq);
    EXPECT_EQ (p.lBand.getGain(), 0.0);
    EXPECT_EQ (p.lBand.getBandMixGain(), 1.0);
}

TEST_F (Prepared, HighShelfDryGainAndBackToPeak)
{
    setValue (p, P::pPeakHighShelfSlider, 0);
    setValue (p, P::pEqHGainSlider, 5);
    apply();
    EXPECT_EQ (p.hBand.getMode(), BandFilter<double>::highShelf);
    // In high-shelf mode, gain step 5 sets a dry mix gain of -5.65 dB converted to linear,
    // 10^(0.05 * -5.65), about 0.522.
    EXPECT_NEAR (p.hBand.getBandMixGain(), std::pow (10.0, 0.05 * (double) -5.65f), 1.0e-9);

    // Returning to peak must put the mix gain back to 1 and load the peak row for gain step 5 at
    // the default frequency step.
    setValue (p, P::pPeakHighShelfSlider, 1);
    apply();
    EXPECT_EQ (p.hBand.getMode(), BandFilter<double>::peak);
    EXPECT_EQ (p.hBand.getBandMixGain(), 1.0);
    EXPECT_FLOAT_EQ ((float) p.hBand.getGain(), 2.8155f);
    EXPECT_FLOAT_EQ ((float) p.hBand.getQ(), 1.1727f);
    EXPECT_FLOAT_EQ ((float) p.hBand.getFreq(), 2419.0f);
}

TEST_F (Prepared, MultiplierRetunesEveryBandAndTheTransformer)
{
    // All four band gains go to step 2 while the multiplier is at its default, so before holds the
    // gains at full scale.
    for (const auto& id : { P::pEqLGainSlider, P::pEqLMGainSlider, P::pEqMHGainSlider, P::pEqHGainSlider })
        setValue (p, id, 2);
    apply();
    const double before[] { p.lBand.getGain(), p.lmBand.getGain(), p.mhBand.getGain(), p.hBand.getGain() };

    // Multiplier step 1 must give 0.5 and a transformer value of 1.0, and each of the four band
    // gains must differ from its earlier value.
    setValue (p, P::pEqGainXSlider, 1);
    apply();
    EXPECT_EQ (p.eqGainMultiplier.get(), 0.5f);
    EXPECT_EQ (p.txEmuValue.get(), 1.0f);
    const double after[] { p.lBand.getGain(), p.lmBand.getGain(), p.mhBand.getGain(), p.hBand.getGain() };
    for (int b = 0; b < 4; ++b)
        EXPECT_NE (before[b], after[b]) << b;

    EXPECT_FLOAT_EQ ((float) p.txTrBand.getFreq(), 23.0f);
    EXPECT_FLOAT_EQ ((float) p.txTrBand.getQ(), 1.461f);
    EXPECT_FLOAT_EQ ((float) p.txTrBand.getGain(), 1.082f);
    EXPECT_FLOAT_EQ ((float) p.txHpBand.getFreq(), 17.5f);
    EXPECT_FLOAT_EQ ((float) p.txHpBand.getQ(), 0.4472f);
}

// At 96 kHz the bands run oversampled at 192 kHz with 49 samples of latency. Turning OS off drops
// them to 96 kHz with no latency and no dry delay. Turning it back on restores the 49-sample delay
// on the dry path.
TEST (Dispatch, OversamplingSwitchAt96kHz)
{
    P p;
    prepare (p, 96000.0, 512);
    EXPECT_EQ (p.lBand.getSampleRate(), 192000.0);
    EXPECT_EQ (p.getLatencySamples(), 49);

    setValue (p, P::pOsButton, 0);
    p.applyPendingChanges();
    EXPECT_EQ (p.lBand.getSampleRate(), 96000.0);
    EXPECT_FALSE (p.bandsOversampled());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.dryDelay->getDelay (0), 0.0);

    setValue (p, P::pOsButton, 1);
    p.applyPendingChanges();
    EXPECT_EQ (p.getLatencySamples(), 49);
    EXPECT_EQ (p.dryDelay->getDelay (1), 49.0);
}

TEST_F (Prepared, FiltersAndInfoDump)
{
    // The default high-pass filter is expected at 20 Hz with a resonance of 0.707.
    EXPECT_NEAR (p.hpf.getCutoffFrequency(), 20.0, 1.0e-4);
    EXPECT_NEAR (p.hpf.getResonance(), 0.707, 1.0e-6);
    setValue (p, P::pLpfSlider, 1);
    apply();
    EXPECT_NEAR (p.lpf.getCutoffFrequency(), 3547.531, 1.0e-3);

    juce::MemoryBlock before, after;
    p.getStateInformation (before);
    const auto freq = p.lBand.getFreq();
    // InfoDump is sent straight to parameterChanged. After apply it must read back as 0, and the
    // low band's frequency must be unchanged.
    p.parameterChanged (P::pInfoDump, 1.0f);
    apply();
    EXPECT_EQ (p.infoDumpValue.get(), 0.0f);
    EXPECT_EQ (p.lBand.getFreq(), freq);
}

TEST_F (Prepared, BandSectionSwitchSilencesAndRestores)
{
    setValue (p, P::pEqHGainSlider, 3);
    apply();
    const auto gain = p.hBand.getGain();
    ASSERT_NE (gain, 0.0);

    // setParam with 0 switches the high band's section off: its gain drops to 0 and its mix gain
    // stays 1. Switching it back on with 1 must restore exactly the earlier gain.
    p.setParam (P::pEqHFreqSlider, 0);
    apply();
    EXPECT_EQ (p.hBand.getGain(), 0.0);
    EXPECT_EQ (p.hBand.getBandMixGain(), 1.0);

    p.setParam (P::pEqHFreqSlider, 1);
    apply();
    EXPECT_EQ (p.hBand.getGain(), gain);
}

TEST_F (Prepared, BandsStayBelowHalfTheWorkingRate)
{
    // At 22.05 kHz the bands run at 44.1 kHz, below the low shelf's highest row (39.9 kHz).
    prepare (p, 22050.0, 512);
    setValue (p, P::pPeakLowShelfSlider, 0);
    setValue (p, P::pEqGainXSlider, 0);
    setValue (p, P::pEqLFreqSlider, 6);
    setValue (p, P::pEqLGainSlider, 1);
    apply();
    // Whatever row is chosen, the band frequency must stay below Nyquist for the rate the bands
    // work at.
    EXPECT_LT (p.lBand.getFreq(), 0.5 * p.lBand.getSampleRate());
}
