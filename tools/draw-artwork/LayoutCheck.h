#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

// Checks the plate's layout before anything is drawn: printed text, the knobs' value read-outs,
// the meter's windows, the filter grids' frame, the knob skirts, the controls' artwork and every
// click target, each against the things it must keep clear of. Returns one line per collision.
namespace Art
{
    std::vector<juce::String> findLayoutCollisions();
}
