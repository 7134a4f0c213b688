#pragma once

#include <juce_graphics/juce_graphics.h>

// The part of the screen that the window manager leaves for windows (without its panels and docks),
// from its _NET_WORKAREA hint on X11; empty where there is none. JUCE 7.0.5 reports a Linux
// display's whole area as its user area.
juce::Rectangle<int> windowManagerWorkArea();
