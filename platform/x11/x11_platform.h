#pragma once
#include <X11/Xlib.h>

#include "platform/engine_services.h"
#include "platform/posix/monotonic_clock.h"
#include "platform/software/software_canvas.h"
#include "platform/x11/x11_surfaces.h"
#include "platform/x11/x11_windows.h"

// The engine's platform services on X11, over the drawing connection: the
// software pens, the XImage back surfaces, the run's window and the
// monotonic clock.
struct X11Platform {
    X11Platform(Display* drawing, bool share_memory) : surfaces(drawing, pens, share_memory), windows(surfaces) {}
    SoftwarePens pens;
    X11Surfaces surfaces;
    X11Windows windows;
    MonotonicClock clock;
    EnginePlatform services{surfaces, windows, clock, pens};
};
