/*
 * Checks the level meter's number read-outs and the lever mask's openings without a window or a
 * running message loop. SteadyMeter feeds the meter fixed levels through its source callbacks and
 * drives it by calling timerCallback directly with the timer ids, so each test controls exactly
 * how many update ticks and hold expiries happen. The tests set the meter's mode (0 for peak, 1
 * for RMS) and its bypassed flag, then read getShownText and getShownColour for the input (true)
 * or output (false) side. The mask test places the blocks for each lever kind and checks the
 * opening rectangle and which block a press reaches.
 */
#include <gtest/gtest.h>

#include "ComponentMask.h"
#include "IOMeter.h"

namespace
{
    struct SteadyMeter
    {
        SteadyMeter()
        {
            meter.setSize (58, 164);
            // The sources capture this and read the fields on every tick, so tests change levels
            // between ticks; a SteadyMeter must stay where it was built, because a copy's lambdas
            // would still point at the original.
            meter.inputLevelSource  = [this] { return inputLevel; };
            meter.inputPeakSource   = [this] { return inputPeak; };
            meter.outputLevelSource = [this] { return outputLevel; };
            meter.outputPeakSource  = [this] { return outputPeak; };
        }

        // Each iteration is one update tick, with no message loop involved.
        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                meter.timerCallback (IOMeter::updateTimer);
        }

        // Levels start at -100 and peaks at -60, both at or below the floor, so an untouched side
        // reads "-60.0".
        float inputLevel = -100.0f, inputPeak = -60.0f, outputLevel = -100.0f, outputPeak = -60.0f;
        IOMeter meter;
    };
}

// Peaks at or above 0 turn red and lower ones stay white; the text is clamped to the range -60 to
// 12, so 20 shows "12.0" and -80 shows "-60.0".
TEST (IOMeter, PeakNumbersAndTheirColour)
{
    struct Case { float peak; const char* text; juce::Colour colour; };
    const Case cases[] {
        { -0.5f, "-0.5", juce::Colours::white },
        { 0.0f, "0.0", juce::Colours::red },
        { 3.2f, "3.2", juce::Colours::red },
        { 20.0f, "12.0", juce::Colours::red },     // clamped
        { -80.0f, "-60.0", juce::Colours::white },
    };
    for (const auto& c : cases)
    {
        SteadyMeter m;
        m.meter.mode = 0;
        m.inputPeak = c.peak;
        m.ticks (3);
        EXPECT_EQ (m.meter.getShownText (true), c.text) << c.peak;
        EXPECT_EQ (m.meter.getShownColour (true), c.colour) << c.peak;
        // Only the input peak is set, so the output side stays at its -60 default.
        EXPECT_EQ (m.meter.getShownText (false), "-60.0");
    }
}

// RMS mode shows the level plus 3 dB: -12 becomes "-9.0" and -20.5 becomes "-17.5".
TEST (IOMeter, RmsShowsTheReadingPlusThreeDecibels)
{
    SteadyMeter m;
    m.meter.mode = 1;
    m.inputLevel = -12.0f;
    m.outputLevel = -20.5f;
    m.ticks (2);
    EXPECT_EQ (m.meter.getShownText (true), "-9.0");
    EXPECT_EQ (m.meter.getShownText (false), "-17.5");
    EXPECT_EQ (m.meter.getShownColour (true), juce::Colours::white);   // the colour follows the peak
}

// Traced: one tick at -3 shows "0.0"; once the level drops, five more ticks still show "0.0"
// because the hold timer has not fired; after the hold expires, the smoothed value is still above
// -60 after ten ticks and reaches the floor on the eleventh.
TEST (IOMeter, RmsHoldsOneSecondThenFallsInElevenTicks)
{
    SteadyMeter m;
    m.meter.mode = 1;
    m.inputLevel = -3.0f;
    m.ticks (1);
    EXPECT_EQ (m.meter.getShownText (true), "0.0");

    m.inputLevel = -100.0f;
    m.ticks (5);   // the hold timer has not run out: the number stays
    EXPECT_EQ (m.meter.getShownText (true), "0.0");

    m.meter.timerCallback (IOMeter::inputHoldTimer);
    EXPECT_EQ (m.meter.inputHoldExpired, 1);
    m.ticks (10);
    EXPECT_GT (m.meter.inputLevelShown.getCurrentValue(), -60.0f);
    m.ticks (1);
    EXPECT_EQ (m.meter.getShownText (true), "-60.0");
}

// Bypass wins in both modes: a +2 peak that would otherwise read red "2.0" reads white "-60.0",
// and a 0 dB RMS level falls to the floor once the hold expires.
TEST (IOMeter, BypassedShowsTheFloorInWhite)
{
    SteadyMeter m;
    m.inputPeak = 2.0f;
    m.inputLevel = 0.0f;
    m.meter.bypassed = 1;
    m.meter.mode = 0;
    m.ticks (1);
    EXPECT_EQ (m.meter.getShownText (true), "-60.0");
    EXPECT_EQ (m.meter.getShownColour (true), juce::Colours::white);
    m.meter.mode = 1;
    m.meter.timerCallback (IOMeter::inputHoldTimer);
    m.ticks (12);
    EXPECT_EQ (m.meter.getShownText (true), "-60.0");
}

// For a 47 by 77 band-shape mask, the top block spans the full width and is 20 tall, and the
// opening runs from (12, 20) to (35, 45); a 60 by 78 gain-range mask opens from (25, 23) to (49,
// 51).
TEST (ComponentMask, OpeningsOfBothLeverKinds)
{
    ComponentMask mask;
    mask.setVisible (true);
    mask.setSize (47, 77);
    mask.placeBlocks (ComponentMask::Lever::bandShape);
    EXPECT_EQ (mask.topBlock.getBounds(), juce::Rectangle<int> (0, 0, 47, 20));
    EXPECT_EQ (mask.getOpening(), juce::Rectangle<int>::leftTopRightBottom (12, 20, 35, 45));
    // The left block is drawn fully transparent but stays visible, so it is unseen yet still
    // catches presses.
    EXPECT_EQ (mask.leftBlock.getAlpha(), 0.0f);
    EXPECT_TRUE (mask.leftBlock.isVisible());

    mask.setSize (60, 78);
    mask.placeBlocks (ComponentMask::Lever::gainRange);
    EXPECT_EQ (mask.getOpening(), juce::Rectangle<int>::leftTopRightBottom (25, 23, 49, 51));

    // The mask itself never takes a press; only its blocks do.
    EXPECT_EQ (mask.getComponentAt (mask.getOpening().getCentre()), nullptr);
    // One pixel in from the top or left edge lands on that side's block.
    EXPECT_EQ (mask.getComponentAt (mask.getWidth() / 2, 1), &mask.topBlock);
    EXPECT_EQ (mask.getComponentAt (1, mask.getHeight() / 2), &mask.leftBlock);
}
