#pragma once
#include <windows.h>

#include "platform/engine_services.h"
#include "platform/win32/gdi_drawing.h"

// The windows of a run: the classes "render" and "render0", the render
// window with its procedure, the blank windows over the other monitors, and
// the GDI text of the overlay.
class Win32RenderWindows : public WindowServices {
public:
    explicit Win32RenderWindows(HINSTANCE instance) : instance_(instance) {}

    WindowHandle create_run_windows(SaverEngine& engine, WindowHandle parent, const ScreenRect& placement) override;
    void destroy_window(WindowHandle window) override;
    void post_render_closed() override;
    ScreenRect primary_screen() override;
    bool window_rect(WindowHandle window, ScreenRect& out) override;
    bool client_rect(WindowHandle window, ScreenRect& out) override;
    DotCanvas& canvas_for(DeviceContext dc) override;
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, uint32_t colour) override;

private:
    HINSTANCE instance_;
    GdiCanvas canvas_;  // used by the render thread only
};

// WM_RENDER_CLOSED: posted to the main thread when a render window is
// destroyed without its engine having asked for it.
constexpr UINT WM_RENDER_CLOSED = WM_USER + 1;

LRESULT CALLBACK render_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
