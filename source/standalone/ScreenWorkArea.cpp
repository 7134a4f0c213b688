/*
 * Asks an X11 display for the window manager's work area on the current virtual desktop by reading
 * two root-window properties in turn. _NET_CURRENT_DESKTOP gives the desktop index, and
 * _NET_WORKAREA gives the rectangle at that index. Any failed step leaves the result empty, which
 * callers treat as no hint. Other platforms always return an empty rectangle.
 */
#include "ScreenWorkArea.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>

juce::Rectangle<int> windowManagerWorkArea()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Rectangle<int> area;
    const auto root = DefaultRootWindow (display);

    // One rectangle per virtual desktop: the current one's.
    long desktop = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    // With True, a property that no window manager has set yields None instead of a new atom, and
    // the desktop stays 0.
    const auto currentDesktop = XInternAtom (display, "_NET_CURRENT_DESKTOP", True);
    if (currentDesktop != None
        && XGetWindowProperty (display, root, currentDesktop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 32 && count == 1)
        desktop = reinterpret_cast<long*> (data)[0];
    if (data != nullptr)
        XFree (data);
    data = nullptr;

    const auto workArea = XInternAtom (display, "_NET_WORKAREA", True);
    // Offsets count 32-bit items, four per desktop (x, y, width, height), so desktop 2 starts at
    // item 8, and exactly 4 items must come back.
    if (workArea != None && desktop >= 0 && desktop < 64
        && XGetWindowProperty (display, root, workArea, 4 * desktop, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 32 && count == 4)
    {
        const auto* values = reinterpret_cast<long*> (data);   // Xlib hands 32-bit items over as longs
        area = { (int) values[0], (int) values[1], (int) values[2], (int) values[3] };
    }
    if (data != nullptr)
        XFree (data);

    XCloseDisplay (display);
    return area.isEmpty() ? juce::Rectangle<int>() : area;
}
#else
juce::Rectangle<int> windowManagerWorkArea() { return {}; }
#endif
