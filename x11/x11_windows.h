#pragma once
#include <X11/Xlib.h>

#include <atomic>

#include "engine/run_windows.h"

// The window of a run on X11: the program picks or makes the one window a
// run draws on before it starts the engine (its own window, the daemon's,
// the root) and owns it, so opening and closing a run only name it. Its
// size is set by the program between runs (a resize restarts the run).
class X11Windows final : public RunWindows {
public:
    void set_target(Window window, int32_t width, int32_t height);

    WindowHandle open_run_window(SaverEngine&, WindowHandle, const ScreenRect&) override { return window_; }
    void close_run_window(WindowHandle) override {}
    ScreenRect primary_screen() override { return ScreenRect{0, 0, width_.load(), height_.load()}; }

private:
    std::atomic<WindowHandle> window_{0};
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
};
