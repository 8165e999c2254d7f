#pragma once
#include <X11/Xlib.h>

#include "engine/engine_platform.h"
#include "posix/monotonic_clock.h"
#include "x11/x11_presenter.h"
#include "x11/x11_windows.h"

// The engine's platform on X11, over the drawing connection: the presenters
// of XImage back images, the run's window and the monotonic clock.
struct X11Platform {
    X11Platform(Display* drawing, bool share_memory) : presenters(drawing, share_memory) {}
    X11Presenters presenters;
    X11Windows windows;
    MonotonicClock clock;
    EnginePlatform services{presenters, windows, clock};
};
