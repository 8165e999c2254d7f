#pragma once
#include <cstdint>

#include "sim/screen_rect.h"

class SaverEngine;

// A window as the platform names it; 0 is none.
using WindowHandle = std::uintptr_t;

// The window a run is shown in. Main thread only.
class RunWindows {
public:
    virtual ~RunWindows() = default;
    // Under the engine's lock: the window of a run of engine over placement,
    // inside parent, or over the whole screen when parent is 0 (with
    // whatever a full-screen run covers besides). 0 when there is none.
    virtual WindowHandle open_run_window(SaverEngine& engine, WindowHandle parent, const ScreenRect& placement) = 0;
    // The run is over: the window opened for it goes.
    virtual void close_run_window(WindowHandle window) = 0;
    // (0, 0, width, height) of the primary screen.
    virtual ScreenRect primary_screen() = 0;
};
