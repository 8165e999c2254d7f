#pragma once
#include <windows.h>

#include "engine/run_windows.h"

// The windows of a run: the classes "render" and "render0", the render
// window with its procedure, and the blank windows over the other monitors.
class Win32RenderWindows final : public RunWindows {
public:
    explicit Win32RenderWindows(HINSTANCE instance) : instance_(instance) {}

    WindowHandle open_run_window(SaverEngine& engine, WindowHandle parent, const ScreenRect& placement) override;
    void close_run_window(WindowHandle window) override;
    ScreenRect primary_screen() override;

private:
    HINSTANCE instance_;
};

// WM_RENDER_CLOSED: posted to the main thread when a render window is
// destroyed without its engine having asked for it.
constexpr UINT WM_RENDER_CLOSED = WM_USER + 1;

LRESULT CALLBACK render_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
