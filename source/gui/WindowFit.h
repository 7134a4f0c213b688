#pragma once

#include <juce_graphics/juce_graphics.h>

// How a window's content fits the screen's work area: a content that is too large shrinks with its
// aspect ratio kept, down to its minimum size; below that it is drawn scaled, so the window always
// fits whole (a 1366 × 768 laptop screen leaves some 730 pixels of height under a panel).
namespace WindowFit
{
    struct Fit
    {
        juce::Point<int> size;   // the content's own size
        float scale = 1.0f;      // drawn at this scale; the window holds size × scale
    };

    // `available` is the room the work area leaves for the content (title bar and borders taken off).
    Fit fitContent (juce::Point<int> current, juce::Point<int> minimum, juce::Point<int> available);
}
