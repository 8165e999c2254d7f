/*
 * Stores the window and size that later run openings read.
 */
#include "x11/x11_windows.h"

void X11Windows::set_target(Window window, int32_t width, int32_t height) {
    window_ = static_cast<WindowHandle>(window);
    width_ = width;
    height_ = height;
}
