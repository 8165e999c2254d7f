#include "x11/window_events.h"

#include <X11/keysym.h>

EventOutcome classify_event(const XEvent& event, KeySym key, const EventContext& context) {
    EventOutcome outcome;
    if (event.xany.window != context.window) return outcome;
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) outcome.action = EventAction::paint;
            break;
        case ConfigureNotify:
            if (event.xconfigure.width != context.width || event.xconfigure.height != context.height) {
                outcome.action = EventAction::resize;
                outcome.width = event.xconfigure.width;
                outcome.height = event.xconfigure.height;
            }
            break;
        case DestroyNotify:
            outcome.action = EventAction::gone;
            break;
        case ClientMessage:
            if (context.own_window && event.xclient.message_type == context.wm_protocols &&
                event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == context.wm_delete_window)
                outcome.action = EventAction::close;
            break;
        case KeyPress:
            if (!context.own_window) break;
            if (key == XK_Escape)
                outcome.action = EventAction::close;
            else if (context.fullscreen)
                outcome.action = EventAction::input;
            break;
        case MotionNotify:
            if (context.own_window && context.fullscreen) outcome.action = EventAction::input;
            break;
        default:
            break;
    }
    return outcome;
}
