/*
 * Chooses a window content size that fits the available room, shrinking with the aspect ratio kept
 * and scaling below the minimum.
 */
#include "WindowFit.h"

#include <algorithm>
#include <cmath>

namespace WindowFit
{
    Fit fitContent (juce::Point<int> current, juce::Point<int> minimum, juce::Point<int> available)
    {
        if (current.x <= 0 || current.y <= 0 || available.x <= 0 || available.y <= 0)
            return { current, 1.0f };
        if (current.x <= available.x && current.y <= available.y)
            return { current, 1.0f };

        // Content of 1000 × 800 in 1366 × 730 room: shrink 0.9125, giving 912 × 730.
        const double shrink = std::min ((double) available.x / current.x, (double) available.y / current.y);
        const juce::Point<int> shrunk { (int) std::floor (current.x * shrink), (int) std::floor (current.y * shrink) };
        if (shrunk.x >= minimum.x && shrunk.y >= minimum.y)
            return { shrunk, 1.0f };

        // Too small a screen even for the minimum size: the minimum size, drawn smaller.
        const juce::Point<int> least { std::max (minimum.x, 1), std::max (minimum.y, 1) };
        // Minimum 800 × 760 in 700 × 730 room gives scale 0.875.
        const auto scale = (float) std::min ((double) available.x / least.x, (double) available.y / least.y);
        return { least, std::min (1.0f, scale) };
    }
}
