// The process entry point: reads the command line the screen-saver host
// passes, sets up a full-screen, preview or Setup run, and runs the main
// thread's message loop until WM_QUIT.
#include <windows.h>

#include <exception>

#include "windows/command_line.h"
#include "windows/saved_settings.h"
#include "windows/monitors/monitor_shim.h"
#include "engine/saver_engine.h"
#include "windows/ddraw_display.h"
#include "windows/ddraw_presenter.h"
#include "windows/performance_counter.h"
#include "windows/render_windows.h"
#include "windows/setup/setup_dialog.h"

namespace {

constexpr char kMutexName[] = "pellidrift_mutext";

HINSTANCE module_instance = nullptr;
SaverEngine* current_engine = nullptr;
HANDLE instance_mutex = nullptr;

// The end of a /s or /p run ends the process's message loop.
void quit_on_finished() { PostQuitMessage(0); }

// The Win32 services every engine of the process uses.
struct Win32Platform {
    explicit Win32Platform(HINSTANCE instance) : windows(instance) {}
    DirectDrawDisplay display;
    DirectDrawPresenters presenters{display};
    Win32RenderWindows windows;
    PerformanceCounterClock clock;
    EnginePlatform services{presenters, windows, clock};
};

Win32Platform& platform() {
    static Win32Platform services(module_instance);
    return services;
}

void open_setup_dialog(HWND owner) { run_setup_dialog(module_instance, owner, platform().services); }

// Ends the run just started if it got no window (no desktop to show it on,
// or a host window gone meanwhile): no input or close could ever reach it.
// True when it did, and the process must end.
bool end_run_without_window() {
    if (current_engine->window() != 0) return false;
    SaverEngine* engine = current_engine;
    current_engine = nullptr;
    engine->set_finish_notice(nullptr);
    delete engine;
    return true;
}

bool start_preview(int32_t window_number) {
    HWND host = reinterpret_cast<HWND>(static_cast<INT_PTR>(window_number));
    RECT client;
    // A missing, zero or stale window number has no client area to draw in:
    // the process ends at once.
    if (window_number == 0 || !IsWindow(host) || !GetClientRect(host, &client)) return true;
    current_engine = new SaverEngine(platform().services);
    current_engine->set_finish_notice(quit_on_finished);
    const ScreenRect placement = rounded_up_to_4(ScreenRect{client.left, client.top, client.right, client.bottom});
    current_engine->apply_area_defaults(placement);
    current_engine->start(reinterpret_cast<WindowHandle>(host), placement);
    return end_run_without_window();
}

bool start_full_screen() {
    instance_mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (instance_mutex != nullptr) CloseHandle(instance_mutex);
        instance_mutex = nullptr;
        return true;
    }
    current_engine = new SaverEngine(platform().services);
    load_saved_settings(*current_engine);
    current_engine->set_finish_notice(quit_on_finished);
    const ScreenRect placement = platform().windows.primary_screen();
    current_engine->start(0, placement);
    if (end_run_without_window()) return true;
    ShowCursor(FALSE);
    return false;
}

// True when the process must end at once.
bool choose_run_mode() {
    const RunModeChoice choice = scan_command_line(GetCommandLineA());
    switch (choice.mode) {
        case RunMode::full_screen:
            return start_full_screen();
        case RunMode::preview:
            return start_preview(choice.preview_window);
        // A Setup run ends with its dialog, however the dialog ended: one
        // that could not open at all (no desktop to show it on) posts no
        // WM_QUIT for the loop below to wait for.
        case RunMode::setup_owned:
            open_setup_dialog(GetActiveWindow());
            return true;
        case RunMode::setup_unowned:
            open_setup_dialog(nullptr);
            return true;
    }
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    module_instance = instance;
    init_monitor_shim();
    try {
        if (choose_run_mode()) return 0;
    } catch (const std::exception&) {
        // No memory for an engine, or no thread for its run: nothing can be
        // shown, and the saver ends as quietly as it would on any other path.
        return 0;
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_RENDER_CLOSED) {
            if (current_engine != nullptr) {
                SaverEngine* engine = current_engine;
                current_engine = nullptr;
                delete engine;  // stops it first, which posts WM_QUIT
            }
            continue;
        }
        DispatchMessageA(&msg);
    }
    if (instance_mutex != nullptr) CloseHandle(instance_mutex);
    return 0;
}
