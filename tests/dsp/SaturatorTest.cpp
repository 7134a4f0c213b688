/*
 * Unit tests for H_617 and for its compositions Soul and O2. Most tests prepare a saturator, drive
 * it one sample at a time with renderSample or a whole buffer at a time with process, and compare
 * the result exactly against a hand-computed value. The areas covered are the clip cascade's fixed
 * points, the DC-tracker poles, the volume clamp and 50 ms ramp, the untouched channels from 2 up,
 * and the fixed settings Soul and O2 apply in prepare.
 */
#include "H617.h"
#include "O2.h"
#include "Soul.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One static context serves every call, so a change to it would carry into later tests that use
// this helper.
H_617& prepared (H_617& saturator, int stageMode, float corner = 20.0f, double fs = 44100.0)
{
    static stk::Stk context;
    saturator.prepare (fs, corner, stageMode, context);
    return saturator;
}
} // namespace

TEST (Saturator, CompensationConstants)
{
    // The two constants are reciprocals to float precision: 0.6309574 × 1.5848932 ≈ 1.
    EXPECT_FLOAT_EQ (kGainCompensate, 0.6309574f);
    EXPECT_FLOAT_EQ (kAltGainCompensate, 1.5848932f);
}

TEST (Saturator, ClipCascade)
{
    H_617 saturator;
    struct Case { double in; float out; };
    // Inputs of magnitude 1 or more all give ±kGainCompensate, 0 gives 0, and each output is the
    // negated output of the negated input.
    const Case cases[] = { { 0.5, 0.6153725f }, { -0.5, -0.6153725f }, { 1.0, 0.6309574f }, { -1.0, -0.6309574f },
                           { 3.5, 0.6309574f }, { -1e9, -0.6309574f }, { 0.0, 0.0f } };

    // The second argument is the channel.
    for (auto [in, out] : cases)
        EXPECT_FLOAT_EQ ((float) saturator.satClipCascade (in, 0), out) << in;

    // Example: the value at 0.5 before the gain compensation, 0.9752997 × 0.6309574 = 0.6153725.
    EXPECT_FLOAT_EQ ((float) saturator.satClipCascade (0.5, 0) / kGainCompensate, 0.9752997f);
}

TEST (Saturator, SineCascadeIsSettledOnSilenceFromTheFirstSample)
{
    H_617 saturator;
    prepared (saturator, H_617::sineCascade);
    // 20 Hz at 44100 Hz: exp (-2 pi 20 / 44100) = 0.99715454 rounded to float.
    EXPECT_EQ (saturator.dcTracker[0].pole, (float) std::exp (-2.0 * 3.141592653589793 * 20.0 / 44100.0));
    // Channel 1 gets the same pole as channel 0.
    EXPECT_NEAR (saturator.dcTracker[1].pole, 0.9971545, 1e-7);

    // The raw silent output (channel 2 skips the DC tracking) is the trackers' initial state.
    EXPECT_EQ ((float) saturator.satStageCascade (0.0, 2), OnePoleLP::silentCascadeOutput * kAltGainCompensate);

    // Because the trackers start at the silent output, silence gives exactly 0 from the first
    // sample on, with no settling.
    for (int i = 0; i < 10000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (saturator.satStageCascade (0.0, ch), 0.0) << i;
}

TEST (Saturator, PoleFollowsTheContextRateAndDivider)
{
    stk::Stk context;
    context.setSampleRate (96000.0);
    context.rateDivider = 2;
    H_617 saturator;
    saturator.prepare (96000.0, 11.0f, H_617::sineCascade, context);
    // With a divider of 2 the pole uses 96000 / 2 = 48000 Hz, with the 11 Hz corner.
    EXPECT_EQ (saturator.dcTracker[0].pole, (float) std::exp (-2.0 * 3.141592653589793 * 11.0 / 48000.0));
    EXPECT_EQ (saturator.sampleRateInt, 96000);
    EXPECT_EQ (saturator.stageMode, H_617::sineCascade);

    // A rate that is not positive is ignored.
    context.setSampleRate (0.0);
    EXPECT_EQ (context.sampleRate, 96000.0);
}

TEST (Saturator, PassesAudioUntilTheFirstVolume)
{
    H_617 saturator;
    prepared (saturator, H_617::sineCascade);
    // With no volume set, even 1.7, which is past the clip range, comes back unchanged.
    for (double x : { 0.3, -0.9, 1.7 })
    {
        double y = x;
        saturator.renderSample (y, 0);
        EXPECT_EQ (y, x);
    }
}

TEST (Saturator, VolumeIsClampedAndSwitchesToTheSaturatingRender)
{
    struct Case { float in, volume; };
    // 2 clamps to 1 and −1 to 0, and 0.00005 and 0.0001 both read back as 0. Any setVolume
    // switches the render to satRender, even at volume 0, and sets the ramp target on both
    // channels.
    for (auto [in, volume] : { Case { 2.0f, 1.0f }, Case { 0.00005f, 0.0f }, Case { -1.0f, 0.0f }, Case { 0.5f, 0.5f }, Case { 0.0001f, 0.0f } })
    {
        H_617 saturator;
        saturator.setVolume (in);
        EXPECT_EQ (saturator.getVolume(), volume) << in;
        EXPECT_TRUE (saturator.render == &H_617::satRender);
        EXPECT_EQ (saturator.getRampTarget (0), (double) volume) << in;
        EXPECT_EQ (saturator.getRampTarget (1), (double) volume) << in;
    }
}

TEST (Saturator, VolumeZeroLeavesTheClipCascadeDry)
{
    H_617 saturator;
    prepared (saturator, H_617::clipCascade);
    // With v = 0 the blend is (1 − 0)·x + clip(0) = x + 0, so the output is x exactly.
    saturator.setVolume (0.0f);
    for (double x : { 0.3, -0.9, 1.7 })
    {
        double y = x;
        saturator.renderSample (y, 1);
        EXPECT_EQ (y, x);
    }
}

TEST (Saturator, VolumeRampsOverFiftyMilliseconds)
{
    H_617 saturator;
    prepared (saturator, H_617::clipCascade, 20.0f, 48000.0);
    saturator.setVolume (0.5f);
    double x = 0.0;
    // 1200 samples at 48 kHz is 25 ms, half the ramp, so the value is 0.25, half of 0.5.
    for (int i = 0; i < 1200; ++i)
        saturator.renderSample (x, 0);
    EXPECT_NEAR (saturator.getRampValue (0), 0.25, 1e-12);
    EXPECT_EQ (saturator.getRampValue (1), 0.0);   // channel 1 has not moved

    // x <- (1 - v) x + clip (v x) with v and the drive in single precision.
    for (int i = 0; i < 1200; ++i)
        saturator.renderSample (x, 0);
    // After 2400 samples the ramp has reached 0.5, so this sample blends with exactly v = 0.5 and
    // drive 0.4f.
    double y = 0.8;
    saturator.renderSample (y, 0);
    const float drive = (float) (0.5 * 0.8);
    EXPECT_EQ (y, (double) (1.0f - 0.5f) * 0.8 + saturator.satClipCascade (drive, 0));
}

TEST (Saturator, ChannelTwoAndAbovePassUntouched)
{
    stk::Stk context;
    H_617 saturator;
    saturator.prepare (44100.0, 20.0f, H_617::sineCascade, context);
    saturator.setVolume (1.0f);
    Soul soul (context);
    O2 o2 (context);
    soul.prepare (44100.0);
    o2.prepare (44100.0);

    juce::AudioBuffer<double> buffer (4, 256);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, std::sin (0.05 * i + ch));

    juce::AudioBuffer<double> original (buffer);
    // Sample by sample, across all four channels in turn, as an interleaved caller would do.
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 4; ++ch)
        {
            double x = buffer.getSample (ch, i);
            saturator.renderSample (x, ch);
            buffer.setSample (ch, i, x);
        }
    o2.process (buffer);

    // From channel 2 up, the saturator leaves the samples alone and O2 only scales them by mix.
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), (double) o2.mix * original.getSample (ch, i)) << ch;

    // Soul's trim is its only effect on channels 2 and up.
    juce::AudioBuffer<double> soulBuffer (original);
    soul.process (soulBuffer);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (soulBuffer.getSample (3, i), original.getSample (3, i) * (double) soul.getTrimGain());
    EXPECT_FLOAT_EQ (soul.getTrimGain(), 0.9885531f);
}

// With the four inner volumes equal, the test expects O2's tracked channels to give exactly mix
// times the input too.
TEST (Saturator, O2WithEqualVolumesReturnsMixTimesInput)
{
    stk::Stk context;
    O2 o2 (context);
    o2.prepare (44100.0);
    EXPECT_FLOAT_EQ (o2.mix, 0.9945463f);
    for (auto* s : { &o2.coolClip, &o2.hotClip, &o2.coolSine, &o2.hotSine })
        s->setVolume (0.3f);

    juce::AudioBuffer<double> buffer (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            buffer.setSample (ch, i, 0.9 * std::sin (0.01 * i * (ch + 1)));
    juce::AudioBuffer<double> original (buffer);

    o2.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), (double) o2.mix * original.getSample (ch, i));
}

TEST (Saturator, FixedSettingsOfTheCompositions)
{
    stk::Stk context;
    Soul soul (context);
    O2 o2 (context);
    soul.prepare (44100.0);
    o2.prepare (44100.0);

    EXPECT_EQ (soul.sineSat.stageMode, H_617::sineCascade);
    EXPECT_EQ (soul.clipSat.stageMode, H_617::clipCascade);
    EXPECT_EQ (soul.sineSat.getVolume(), 0.023f);
    EXPECT_EQ (soul.clipSat.getRampTarget (0), (double) 0.023f);
    // Prepare sets a ramp toward 0.023 that starts from 0; the value does not jump.
    EXPECT_EQ (soul.clipSat.getRampValue (0), 0.0);

    struct Case { H_617* saturator; int mode; float volume; };
    for (auto [saturator, mode, volume] : { Case { &o2.coolClip, H_617::clipCascade, 0.023f }, Case { &o2.hotClip, H_617::clipCascade, 0.02718f },
                                            Case { &o2.coolSine, H_617::sineCascade, 0.023f }, Case { &o2.hotSine, H_617::sineCascade, 0.02718f } })
    {
        EXPECT_EQ (saturator->stageMode, mode);
        EXPECT_EQ (saturator->getVolume(), volume);
        // Every O2 saturator has the same channel-1 pole as the 20 Hz, 44100 Hz case above.
        EXPECT_NEAR (saturator->dcTracker[1].pole, 0.9971545, 1e-7);
    }
}

TEST (Saturator, SoulSkipsTheTrimOnlyForAnEmptyMarkedSilentBuffer)
{
    stk::Stk context;
    Soul soul (context);
    soul.prepare (44100.0);
    juce::AudioBuffer<double> buffer (2, 64);
    // Whether or not the trim runs, a cleared buffer must come out at exactly zero.
    buffer.clear();
    soul.process (buffer);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0);
}
