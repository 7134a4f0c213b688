/*
 * Checks WindowFit::fitContent, which shrinks a window to the available screen with its aspect
 * ratio kept, stops at the minimum and makes up the rest with a scale below 1.
 */
#include <gtest/gtest.h>
#include "WindowFit.h"

TEST (WindowFit, ContentShrinksWithItsAspectRatioAndIsScaledBelowItsMinimum)
{
    const juce::Point<int> minimum { 265, 686 };
    // E.g. 386 × 1000 into a height of 343 would be about 132 × 343, below the minimum, so the
    // size stays 265 × 686 at scale 343 / 686 = 0.5.
    const struct { juce::Point<int> current, available; juce::Point<int> size; float scale; } cases[] {
        { { 265, 686 }, { 1366, 700 }, { 265, 686 }, 1.0f },     // fits as it is
        { { 400, 1000 }, { 1366, 750 }, { 300, 750 }, 1.0f },    // shrunk to the height, ratio kept
        { { 400, 1000 }, { 300, 2000 }, { 300, 750 }, 1.0f },    // shrunk to the width
        { { 265, 686 }, { 1024, 530 }, { 265, 686 }, 530.0f / 686.0f },   // a small screen: scaled
        { { 386, 1000 }, { 1024, 343 }, { 265, 686 }, 0.5f },
        { { 265, 686 }, { 0, 0 }, { 265, 686 }, 1.0f },          // no screen information: unchanged
    };

    for (const auto& c : cases)
    {
        const auto fit = WindowFit::fitContent (c.current, minimum, c.available);
        EXPECT_EQ (fit.size, c.size) << c.available.toString();
        EXPECT_FLOAT_EQ (fit.scale, c.scale) << c.available.toString();
        // Without screen information there is no bound to check.
        if (c.available.y > 0)
        {
            EXPECT_LE ((float) fit.size.x * fit.scale, (float) c.available.x + 0.01f);
            EXPECT_LE ((float) fit.size.y * fit.scale, (float) c.available.y + 0.01f);
        }
    }
}
