#pragma once

namespace HostTest
{
    // Creates the window-manager atoms JUCE expects on an X display without a window manager
    // (xvfb-run). Does nothing without DISPLAY.
    void createWindowManagerAtoms();
}
