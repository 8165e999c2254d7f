/*
 * Creates and destroys the windows of a run and turns their messages into calls on the engine.
 * open_run_window passes the engine as the creation parameter, WM_CREATE stores it in the window's
 * extra bytes, and later messages fetch it from there. A run without a parent also gets blank
 * windows on the other monitors. These are owned by the render window, so they go when it goes.
 */
#include "windows/render_windows.h"

#include <cstring>

#include "windows/monitors/monitor_shim.h"
#include "engine/saver_engine.h"

namespace {

// Null for messages that arrive before WM_CREATE, since the extra bytes start as zero; callers
// must check.
SaverEngine* engine_of(HWND window) { return reinterpret_cast<SaverEngine*>(GetWindowLongPtrA(window, 0)); }

void register_classes(HINSTANCE instance) {
    WNDCLASSA render;
    std::memset(&render, 0, sizeof render);
    render.style = CS_HREDRAW | CS_VREDRAW;
    render.lpfnWndProc = render_window_proc;
    render.cbWndExtra = sizeof(LONG_PTR);  // the engine
    render.hInstance = instance;
    render.lpszClassName = "render";
    RegisterClassA(&render);  // fails harmlessly once the class exists

    WNDCLASSA blank;
    std::memset(&blank, 0, sizeof blank);
    blank.style = CS_HREDRAW | CS_VREDRAW;
    blank.lpfnWndProc = DefWindowProcA;
    blank.hInstance = instance;
    // A class background given as a system colour is the colour's index plus one, so that index 0
    // is not mistaken for no brush.
    blank.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BACKGROUND + 1));
    blank.lpszClassName = "render0";
    RegisterClassA(&blank);
}

// A render window destroyed from outside (a host closing its preview)
// tells the main loop, which ends the run.
void on_destroyed(HWND window) {
    SaverEngine* engine = engine_of(window);
    // With a null window the message goes to the calling thread's own queue and reaches no window
    // procedure, so the message loop itself has to look for it.
    if (engine != nullptr && engine->window_gone()) PostMessageA(nullptr, WM_RENDER_CLOSED, 0, 0);
}

}  // namespace

LRESULT CALLBACK render_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: {
            const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
            return 0;
        }
        case WM_DESTROY:
            on_destroyed(window);
            return 0;
        case WM_PAINT: {
            SaverEngine* engine = engine_of(window);
            // Leaving the switch hands the message to DefWindowProcA, which validates the window;
            // otherwise WM_PAINT would keep coming.
            if (engine == nullptr) break;
            // Validates the window and, while the display is live, shows the
            // last frame again under the engine's lock.
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            engine->repaint();
            EndPaint(window, &paint);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_MOUSEMOVE:
            if (SaverEngine* engine = engine_of(window)) {
                engine->on_input();
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

WindowHandle Win32RenderWindows::open_run_window(SaverEngine& engine, WindowHandle parent,
                                                 const ScreenRect& placement) {
    register_classes(instance_);
    // As a child, the window is placed relative to the parent's client area; as a popup, in screen
    // coordinates.
    const DWORD style = parent != 0 ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
    // WM_CREATE is handled inside this call, so the engine is already stored when the handle comes
    // back.
    HWND render = CreateWindowExA(WS_EX_TOPMOST, "render", nullptr, style, placement.left, placement.top,
                                  placement.right - placement.left, placement.bottom - placement.top,
                                  reinterpret_cast<HWND>(parent), nullptr, instance_, &engine);
    if (render != nullptr && parent == 0) {
        const int32_t monitors = monitor_count();
        // Index 0 is left out, so with a single monitor no blank window is made.
        for (int32_t i = 1; i < monitors; ++i) {
            ScreenRect r;
            monitor_rect(r, i);
            // A monitor whose rectangle could not be read comes back as the
            // primary screen's; a blank window there would hide the animation.
            if (r.left == placement.left && r.top == placement.top && r.right == placement.right &&
                r.bottom == placement.bottom)
                continue;
            // Passing render as the parent of a popup makes it the owner. The system destroys
            // owned windows with their owner, so these handles need not be kept.
            CreateWindowExA(WS_EX_TOPMOST, "render0", nullptr, WS_POPUP | WS_VISIBLE, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, render, nullptr, instance_, nullptr);
        }
    }
    return reinterpret_cast<WindowHandle>(render);
}

// DestroyWindow sends WM_DESTROY before it returns, so on_destroyed runs for a requested close
// too, and window_gone's answer decides whether WM_RENDER_CLOSED is posted. It must be called on
// the thread that created the window.
void Win32RenderWindows::close_run_window(WindowHandle window) { DestroyWindow(reinterpret_cast<HWND>(window)); }

ScreenRect Win32RenderWindows::primary_screen() {
    // The primary screen's top left corner is the origin, so its width and height serve as right
    // and bottom.
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
