#include "platform/x11/x11_windows.h"

void X11Windows::set_target(Window window, int32_t width, int32_t height) {
    window_ = static_cast<WindowHandle>(window);
    width_ = width;
    height_ = height;
}

// The window's own coordinates stand for screen coordinates: a copy puts
// the back surface at the window's origin.
bool X11Windows::window_rect(WindowHandle window, ScreenRect& out) {
    if (window == 0 || window != window_.load()) return false;
    out = size();
    return true;
}

bool X11Windows::client_rect(WindowHandle window, ScreenRect& out) { return window_rect(window, out); }
