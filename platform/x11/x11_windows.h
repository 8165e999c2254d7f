#pragma once
#include <X11/Xlib.h>

#include <atomic>

#include "platform/engine_services.h"
#include "platform/x11/x11_surfaces.h"

// The windows of a run on X11: the program picks or makes the one window a
// run draws on before it starts the engine (its own window, the daemon's,
// the root) and owns it; the engine's window calls only name it. Its size
// is set by the program between runs (a resize restarts the run).
class X11Windows final : public WindowServices {
public:
    explicit X11Windows(X11Surfaces& surfaces) : surfaces_(surfaces) {}

    void set_target(Window window, int32_t width, int32_t height);

    WindowHandle create_run_windows(SaverEngine&, WindowHandle, const ScreenRect&) override { return window_; }
    void destroy_window(WindowHandle) override {}
    void post_render_closed() override {}
    ScreenRect primary_screen() override { return size(); }
    bool window_rect(WindowHandle window, ScreenRect& out) override;
    bool client_rect(WindowHandle window, ScreenRect& out) override;
    DotCanvas& canvas_for(DeviceContext dc) override { return surfaces_.canvas_for(dc); }
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, uint32_t colour) override {
        surfaces_.draw_text(dc, x, y, text, colour);
    }

private:
    ScreenRect size() const { return ScreenRect{0, 0, width_.load(), height_.load()}; }

    X11Surfaces& surfaces_;
    std::atomic<WindowHandle> window_{0};
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
};
