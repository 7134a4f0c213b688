#include "HostDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

// JUCE looks these atoms up with "only if it exists"; a window manager normally creates them, and on a
// bare virtual X server their absence ends in a BadAtom error when the first window opens.
void HostTest::createWindowManagerAtoms()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    // Kept open for the whole run: atoms live as long as the server has a client.
    static Display* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;

    const char* names[] {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
        "_NET_WM_ICON", "_NET_WM_NAME", "_NET_WM_PID", "_XEMBED", "_XEMBED_INFO",
    };
    for (auto* name : names)
        XInternAtom (connection, name, False);
    XSync (connection, False);
}
