#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Art
{
    // The front plate at twice the design size. `marks` receives one object per printed step mark
    // (knob, step, label, centre x and y in design units, angle).
    juce::Image paintPanel (bool worn, juce::Array<juce::var>* marks);
}
