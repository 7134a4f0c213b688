// Under a bare X server (xvfb-run, no window manager) the window manager's atoms do not exist, and
// JUCE 7.0.5 then sends an X request with atom 0 when it opens a window, which ends the process
// with BadAtom. Before main() runs, this interns those atoms on a connection of its own that stays
// open for the whole run (a server without clients may reset and forget them).

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
    struct InternWindowManagerAtoms
    {
        InternWindowManagerAtoms()
        {
            if (std::getenv ("DISPLAY") == nullptr)
                return;

            void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            if (x11 == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
            if (openDisplay == nullptr || internAtom == nullptr)
                return;

            display = openDisplay (nullptr);
            if (display == nullptr)
                return;

            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                      "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                      "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
                                      "_NET_WM_ACTION_CLOSE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
                internAtom (display, name, 0);

            // XInternAtom is a round trip: the atoms exist on the server now.
        }

        void* display = nullptr;   // deliberately never closed
    };

    const InternWindowManagerAtoms internWindowManagerAtoms;
}
