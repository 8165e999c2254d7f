// X events on the run's window to what the program does, in each kind of run.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "x11/window_events.h"

namespace {

constexpr Window kWindow = 0x400007;
constexpr Atom kProtocols = 301;
constexpr Atom kDelete = 302;

EventContext context_of(bool own_window, bool fullscreen) {
    EventContext context;
    context.window = kWindow;
    context.own_window = own_window;
    context.fullscreen = fullscreen;
    context.width = 640;
    context.height = 480;
    context.wm_protocols = kProtocols;
    context.wm_delete_window = kDelete;
    return context;
}

XEvent event_of(int type, Window window = kWindow) {
    XEvent event{};
    event.type = type;
    event.xany.window = window;
    return event;
}

XEvent expose(int count) {
    XEvent event = event_of(Expose);
    event.xexpose.count = count;
    return event;
}

XEvent configure(int width, int height) {
    XEvent event = event_of(ConfigureNotify);
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    return event;
}

XEvent client_message(Atom type, int format, long first) {
    XEvent event = event_of(ClientMessage);
    event.xclient.message_type = type;
    event.xclient.format = format;
    event.xclient.data.l[0] = first;
    return event;
}

struct EventCase {
    const char* what;
    XEvent event;
    KeySym key;
    // Outcome on: the daemon's window, a window of its own, a full-screen one.
    EventAction on_existing, in_window, full_screen;
};

TEST(WindowEvents, EachEventAsksForItsAction) {
    using A = EventAction;
    const EventCase cases[] = {
        {"last expose", expose(0), NoSymbol, A::paint, A::paint, A::paint},
        {"expose with more to come", expose(2), NoSymbol, A::none, A::none, A::none},
        {"expose of another window", [] { XEvent e = expose(0); e.xany.window = 5; return e; }(), NoSymbol,
         A::none, A::none, A::none},
        {"configure to a new size", configure(1024, 768), NoSymbol, A::resize, A::resize, A::resize},
        {"configure to a new width", configure(641, 480), NoSymbol, A::resize, A::resize, A::resize},
        {"configure at the same size (a move)", configure(640, 480), NoSymbol, A::none, A::none, A::none},
        {"window destroyed", event_of(DestroyNotify), NoSymbol, A::gone, A::gone, A::gone},
        {"close request", client_message(kProtocols, 32, kDelete), NoSymbol, A::none, A::close, A::close},
        {"other protocol message", client_message(kProtocols, 32, 999), NoSymbol, A::none, A::none, A::none},
        {"other client message", client_message(77, 32, kDelete), NoSymbol, A::none, A::none, A::none},
        {"Esc", event_of(KeyPress), XK_Escape, A::none, A::close, A::close},
        {"a letter", event_of(KeyPress), XK_a, A::none, A::none, A::input},
        {"mouse motion", event_of(MotionNotify), NoSymbol, A::none, A::none, A::input},
        {"key release", event_of(KeyRelease), XK_Escape, A::none, A::none, A::none},
        {"map", event_of(MapNotify), NoSymbol, A::none, A::none, A::none},
    };
    for (const EventCase& c : cases) {
        EXPECT_EQ(classify_event(c.event, c.key, context_of(false, false)).action, c.on_existing) << c.what;
        EXPECT_EQ(classify_event(c.event, c.key, context_of(true, false)).action, c.in_window) << c.what;
        EXPECT_EQ(classify_event(c.event, c.key, context_of(true, true)).action, c.full_screen) << c.what;
    }
}

TEST(WindowEvents, AResizeCarriesTheNewSize) {
    const EventOutcome outcome = classify_event(configure(1920, 1080), NoSymbol, context_of(false, false));
    EXPECT_EQ(outcome.action, EventAction::resize);
    EXPECT_EQ(outcome.width, 1920);
    EXPECT_EQ(outcome.height, 1080);
}

}  // namespace
