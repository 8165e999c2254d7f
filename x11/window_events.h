#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// What an X event on the run's window asks of the program.
enum class EventAction {
    none,
    paint,   // Expose (the last of a series): copy the back surface again
    resize,  // ConfigureNotify with a new size: the run starts again at that size
    input,   // a key or mouse motion over a full-screen window of its own: the input rule counts it
    close,   // Esc or a close request on a window of its own
    gone     // the window destroyed (by whoever made it, or another client)
};

struct EventContext {
    Window window = 0;          // the run's window
    bool own_window = false;    // made by the program (not the daemon's or the root)
    bool fullscreen = false;    // own window covering the monitor
    int32_t width = 0;          // the run's current size
    int32_t height = 0;
    Atom wm_protocols = 0;      // WM_PROTOCOLS
    Atom wm_delete_window = 0;  // WM_DELETE_WINDOW
};

struct EventOutcome {
    EventAction action = EventAction::none;
    int32_t width = 0;  // resize: the new size
    int32_t height = 0;
};

// key is the key symbol of a KeyPress (XLookupKeysym, index 0), else NoSymbol.
EventOutcome classify_event(const XEvent& event, KeySym key, const EventContext& context);
