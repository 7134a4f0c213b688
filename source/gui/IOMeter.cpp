/*
 * On every updateTimer tick, updateSide reads one side's level and peak from the processor
 * callbacks and clamps both to -60..12 dB. It then moves the shown level: a rise lands almost at
 * once and restarts a one-second hold timer, while a fall only steps once that hold has expired.
 * paint draws either the peak or the smoothed level over the plate's two windows.
 */
#include "IOMeter.h"
#include "PanelLayout.h"

namespace
{
    constexpr float floorDb = -60.0f;
    constexpr float ceilingDb = 12.0f;
    // The smoothing ramp's length in steps; skip advances along it by a given number of steps.
    constexpr int rampSteps = 220;
    constexpr int riseSteps = 300;   // more than the ramp: a rise shows at once
    constexpr int fallSteps = 20;    // per 50 ms tick: a fall takes 11 ticks
}

IOMeter::IOMeter()
{
    for (auto* shown : { &inputLevelShown, &outputLevelShown })
    {
        shown->reset (rampSteps);
        shown->setCurrentAndTargetValue (floorDb);
    }
    setInterceptsMouseClicks (false, false);
}

IOMeter::~IOMeter()
{
    stopTimer (updateTimer);
    stopTimer (inputHoldTimer);
    stopTimer (outputHoldTimer);
}

void IOMeter::updateSide (Side side)
{
    float peak = floorDb, level = -100.0f;
    if (bypassed == 0)
    {
        // Levels are raised by 3 dB before clamping, and a missing source reads -100, which clamps
        // to the floor. While bypassed, both the level and the peak keep their defaults and show
        // -60.
        level = (side.levelSource ? side.levelSource() : -100.0f) + 3.0f;
        side.level = level;
        peak = side.peakSource ? side.peakSource() : floorDb;
    }

    side.peakShown = juce::jlimit (floorDb, ceilingDb, peak);
    level = juce::jlimit (floorDb, ceilingDb, level);
    side.level = level;

    // Example: with -20 shown and -10 read, the target becomes -10, and skipping 300 of the 220
    // ramp steps lands on it at once.
    if (level >= side.levelShown.getCurrentValue())
    {
        side.levelShown.setTargetValue (level);
        side.levelShown.skip (riseSteps);
        side.holdExpired = 0;
        startTimer (side.holdTimer, 1000);
    }
    else if (side.holdExpired != 0)
    {
        // Before the hold expires a lower reading leaves the shown value where it is; afterwards
        // each tick skips 20 of the 220 steps.
        side.levelShown.setTargetValue (level);
        side.levelShown.skip (fallSteps);
    }
}

void IOMeter::timerCallback (int timerID)
{
    switch (timerID)
    {
        case updateTimer:
        {
            // Side binds references to one side's members, so updateSide writes straight into
            // them.
            updateSide ({ inputLevelSource, inputPeakSource, inputLevel, inputLevelShown, inputHoldExpired,
                          inputPeakShown, inputHoldTimer });
            updateSide ({ outputLevelSource, outputPeakSource, outputLevel, outputLevelShown, outputHoldExpired,
                          outputPeakShown, outputHoldTimer });

            const auto bounds = getLocalBounds();
            // Repaints only the two number windows, clipped to the meter.
            repaint (windowArea (false).getIntersection (bounds));
            repaint (windowArea (true).getIntersection (bounds));
            break;
        }

        case inputHoldTimer:
            // Each hold timer fires once: it stops itself and marks the hold as expired.
            stopTimer (inputHoldTimer);
            inputHoldExpired = 1;
            break;

        case outputHoldTimer:
            stopTimer (outputHoldTimer);
            outputHoldExpired = 1;
            break;

        default:
            break;
    }
}

juce::String IOMeter::getShownText (bool input) const
{
    // Mode 0 shows the peak and any other mode the smoothed level, both with one decimal.
    const float value = mode == 0 ? (input ? inputPeakShown : outputPeakShown)
                                  : (input ? inputLevelShown : outputLevelShown).getCurrentValue();
    return juce::String (value, 1);
}

juce::Colour IOMeter::getShownColour (bool input) const
{
    // The colour follows the peak whichever mode is shown; 0 dB and above is red.
    return (input ? inputPeakShown : outputPeakShown) >= 0.0f ? juce::Colours::red : juce::Colours::white;
}

void IOMeter::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    // Text height is 15% of the meter's height, squeezed to 80% width.
    juce::Font font (14.0f);
    font.setHorizontalScale (0.8f);
    font.setHeight (0.15f * h);
    g.setFont (font);

    for (const bool input : { false, true })
    {
        g.setColour (getShownColour (input));
        g.setOpacity (0.75f);
        g.drawFittedText (getShownText (input), windowArea (input), juce::Justification::centred, 1);
    }
}

juce::Rectangle<int> IOMeter::windowArea (bool input) const
{
    // The plate prints the two windows at these places (the artwork generator reads the same numbers).
    return PanelLayout::fractionOf (getLocalBounds(), input ? PanelLayout::inputMeterWindow : PanelLayout::outputMeterWindow);
}
