// The Windows side of the end-to-end tests: a stand-in for the screen-saver
// host's preview window, and a probe of the windows of a running saver. It
// prints what it sees and tells the result by its exit code (0 passed,
// 1 failed, 2 wrong usage).
//
//   saver_driver preview SAVER       hosts a /p run in a 150 x 110 client area
//   saver_driver bad-preview SAVER   /p without a usable window ends at once
//   saver_driver monitors            prints the monitors as Windows sees them
//   saver_driver blank-windows       checks the windows of a running /s run and
//                                    prints them with the blank windows' colour
//   saver_driver crash               crashes, to show that a crash ends a
//                                    program here instead of waiting in a dialog
//
// SAVER is the Windows path of pellidrift.scr. Every wait has a generous
// deadline; the machines that run this are shared and may be slow.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowDeadlineMs = 60000;  // the saver's window appears
constexpr DWORD kExitDeadlineMs = 30000;    // the saver ends after its cause
constexpr int kHostClientWidth = 150;
constexpr int kHostClientHeight = 110;
constexpr int kPreviewWidth = 152;  // the client area rounded up to multiples of 4
constexpr int kPreviewHeight = 112;

int failures = 0;

void fail(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    std::fflush(stderr);
    ++failures;
}

void note(const char* format, long a = 0, long b = 0, long c = 0, long d = 0) {
    std::printf(format, a, b, c, d);
    std::printf("\n");
    std::fflush(stdout);
}

// Handles whatever arrives for this thread's windows for up to wait_ms, or
// until the process (if any) ends. True when the process has ended.
bool pump_messages(HANDLE process, DWORD wait_ms) {
    const DWORD count = process != nullptr ? 1 : 0;
    const DWORD woke = MsgWaitForMultipleObjects(count, &process, FALSE, wait_ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return process != nullptr && woke == WAIT_OBJECT_0 && WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Runs the messages of this thread until the process ends or the deadline
// passes. True when it ended.
bool wait_for_exit(HANDLE process, DWORD deadline_ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < deadline_ms) {
        if (pump_messages(process, 50)) return true;
    }
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

struct Saver {
    PROCESS_INFORMATION info{};
    bool started = false;
};

Saver start_saver(const char* saver_path, const std::string& arguments) {
    std::string command_line = std::string("\"") + saver_path + "\"";
    if (!arguments.empty()) command_line += " " + arguments;
    std::vector<char> buffer(command_line.begin(), command_line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    Saver saver;
    saver.started = CreateProcessA(saver_path, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &saver.info) != 0;
    std::printf("started: %s\n", command_line.c_str());
    std::fflush(stdout);
    if (!saver.started) fail("CreateProcessA could not start the saver");
    return saver;
}

// Checks the exit code of a saver that has ended; ends one that has not.
void expect_ended_with_zero(Saver& saver, bool ended, const char* what) {
    if (!ended) {
        fail(what);
        TerminateProcess(saver.info.hProcess, 99);
        WaitForSingleObject(saver.info.hProcess, 5000);
    } else {
        DWORD code = 12345;
        GetExitCodeProcess(saver.info.hProcess, &code);
        note("saver exit code: %ld", static_cast<long>(code));
        if (code != 0) fail("the saver's exit code is not 0");
    }
    CloseHandle(saver.info.hThread);
    CloseHandle(saver.info.hProcess);
}

LRESULT CALLBACK host_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND create_host_window() {
    WNDCLASSA host_class;
    std::memset(&host_class, 0, sizeof host_class);
    host_class.lpfnWndProc = host_window_proc;
    host_class.hInstance = GetModuleHandleA(nullptr);
    host_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    host_class.lpszClassName = "PellidriftTestHost";
    RegisterClassA(&host_class);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
    RECT outer{0, 0, kHostClientWidth, kHostClientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    return CreateWindowExA(0, "PellidriftTestHost", "Preview host", style, 100, 100, outer.right - outer.left,
                           outer.bottom - outer.top, nullptr, nullptr, host_class.hInstance, nullptr);
}

// The host side of a preview: a window, /p with its number, the saver's
// child window in it, input that must not end a preview, and the end of the
// saver once the window is gone.
int run_preview(const char* saver_path) {
    HWND host = create_host_window();
    if (host == nullptr) {
        fail("the host window could not be created");
        return 1;
    }
    RECT client;
    GetClientRect(host, &client);
    note("host client area: %ld x %ld", client.right - client.left, client.bottom - client.top);
    if (client.right - client.left != kHostClientWidth || client.bottom - client.top != kHostClientHeight) {
        fail("the host window's client area is not 150 x 110");
        DestroyWindow(host);
        return 1;
    }
    pump_messages(nullptr, 0);

    const std::string number = std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host)));
    Saver saver = start_saver(saver_path, "/p " + number);
    if (!saver.started) {
        DestroyWindow(host);
        return 1;
    }

    // The child window appears; the host keeps handling its messages, since
    // the saver's window creation sends some of them to the parent.
    HWND child = nullptr;
    bool ended = false;
    const DWORD start = GetTickCount();
    // A window is found before its creation has made it visible.
    while ((child == nullptr || (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) == 0) && !ended &&
           GetTickCount() - start < kWindowDeadlineMs) {
        ended = pump_messages(saver.info.hProcess, 20);
        child = FindWindowExA(host, nullptr, "render", nullptr);
    }
    if (child == nullptr) {
        fail(ended ? "the saver ended without making a \"render\" child window"
                   : "no \"render\" child window appeared in the host window");
        DestroyWindow(host);
        expect_ended_with_zero(saver, wait_for_exit(saver.info.hProcess, kExitDeadlineMs),
                               "the saver did not end after its host window was destroyed");
        return 1;
    }

    DWORD owner_process = 0;
    GetWindowThreadProcessId(child, &owner_process);
    if (owner_process != saver.info.dwProcessId) fail("the \"render\" child belongs to another process");
    if (GetParent(child) != host) fail("the \"render\" window is not a child of the host window");
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if ((style & WS_CHILD) == 0 || (style & WS_VISIBLE) == 0) fail("the \"render\" window is not a visible child");
    if (FindWindowExA(host, child, "render", nullptr) != nullptr) fail("the host holds more than one \"render\" child");

    RECT child_client;
    GetClientRect(child, &child_client);
    RECT child_window;
    GetWindowRect(child, &child_window);
    POINT origin{child_window.left, child_window.top};
    ScreenToClient(host, &origin);
    note("render child: client %ld x %ld, window %ld x %ld", child_client.right - child_client.left,
         child_client.bottom - child_client.top, child_window.right - child_window.left,
         child_window.bottom - child_window.top);
    note("render child at %ld, %ld of the host's client area", origin.x, origin.y);
    if (child_client.right - child_client.left != kPreviewWidth ||
        child_client.bottom - child_client.top != kPreviewHeight)
        fail("the \"render\" child's client area is not 152 x 112");
    if (child_window.right - child_window.left != kPreviewWidth ||
        child_window.bottom - child_window.top != kPreviewHeight)
        fail("the \"render\" child window is not 152 x 112");
    if (origin.x != 0 || origin.y != 0) fail("the \"render\" child is not at the host's client origin");

    // Input never ends a preview: a burst of mouse moves and keys well past
    // the first second leaves the saver and its window in place.
    pump_messages(saver.info.hProcess, 1500);
    for (int i = 0; i < 40 && !ended; ++i) {
        PostMessageA(child, WM_MOUSEMOVE, 0, MAKELPARAM(10 + i, 20 + i));
        PostMessageA(child, WM_KEYDOWN, 'X', 1);
        ended = pump_messages(saver.info.hProcess, 50);
    }
    for (int i = 0; i < 20 && !ended; ++i) ended = pump_messages(saver.info.hProcess, 50);
    if (ended || !IsWindow(child)) fail("input to the preview ended it");

    // The host closes its preview: the saver's child goes with the window,
    // and the saver ends by itself.
    DestroyWindow(host);
    note("host window destroyed");
    if (!ended) ended = wait_for_exit(saver.info.hProcess, kExitDeadlineMs);
    expect_ended_with_zero(saver, ended, "the saver did not end after its host window was destroyed");
    return failures == 0 ? 0 : 1;
}

// /p with no number, with 0 and with a number that names no window: the
// saver has nowhere to draw and ends at once.
int run_bad_preview(const char* saver_path) {
    const HWND not_a_window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(99999));
    if (IsWindow(not_a_window)) {
        fail("99999 names a window here; the case cannot be tested");
        return 1;
    }
    for (const char* arguments : {"/p 0", "/p", "/p 99999"}) {
        Saver saver = start_saver(saver_path, arguments);
        if (!saver.started) continue;
        expect_ended_with_zero(saver, WaitForSingleObject(saver.info.hProcess, kExitDeadlineMs) == WAIT_OBJECT_0,
                               "the saver did not end");
    }
    return failures == 0 ? 0 : 1;
}

struct Monitor {
    RECT rect;
    bool primary;
};

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
            Monitor{info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

std::vector<Monitor> monitors() {
    std::vector<Monitor> found;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

void print_rect(const char* label, const RECT& r, const char* extra = "") {
    std::printf("%s %ld %ld %ld %ld%s\n", label, static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom), extra);
    std::fflush(stdout);
}

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// "count N", then "monitor L T R B [primary]" for each, in enumeration order.
int run_monitors() {
    const std::vector<Monitor> found = monitors();
    std::printf("count %u\n", static_cast<unsigned>(found.size()));
    for (const Monitor& m : found) print_rect("monitor", m.rect, m.primary ? " primary" : "");
    return found.empty() ? 1 : 0;
}

struct BlankSearch {
    DWORD process;
    std::vector<HWND> windows;
};

BOOL CALLBACK add_blank_window(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BlankSearch*>(data);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && std::strcmp(name, "render0") == 0) search->windows.push_back(window);
    return TRUE;
}

// A full-screen run covers the primary monitor with its "render" window and
// every other monitor with a "render0" window that the render window owns.
int run_blank_windows() {
    const std::vector<Monitor> found = monitors();
    std::vector<RECT> others;
    RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (const Monitor& m : found) {
        print_rect("monitor", m.rect, m.primary ? " primary" : "");
        if (!m.primary) others.push_back(m.rect);
    }

    HWND render = nullptr;
    DWORD start = GetTickCount();
    while (render == nullptr && GetTickCount() - start < kWindowDeadlineMs) {
        render = FindWindowExA(nullptr, nullptr, "render", nullptr);
        if (render == nullptr) Sleep(50);
    }
    if (render == nullptr) {
        fail("no top-level \"render\" window appeared");
        return 1;
    }
    const COLORREF background = GetSysColor(COLOR_BACKGROUND);
    std::printf("background %u %u %u\n", static_cast<unsigned>(GetRValue(background)),
                static_cast<unsigned>(GetGValue(background)), static_cast<unsigned>(GetBValue(background)));
    RECT render_rect;
    GetWindowRect(render, &render_rect);
    print_rect("render", render_rect);
    if (!same_rect(render_rect, primary)) fail("the \"render\" window does not cover the primary screen");

    BlankSearch search{0, {}};
    GetWindowThreadProcessId(render, &search.process);
    start = GetTickCount();
    for (;;) {
        search.windows.clear();
        EnumWindows(add_blank_window, reinterpret_cast<LPARAM>(&search));
        bool all_visible = true;
        for (HWND blank : search.windows)
            all_visible = all_visible && (GetWindowLongA(blank, GWL_STYLE) & WS_VISIBLE) != 0;
        if ((search.windows.size() >= others.size() && all_visible) || GetTickCount() - start >= kWindowDeadlineMs)
            break;
        Sleep(50);
    }
    if (search.windows.size() != others.size()) fail("the number of \"render0\" windows is not one per other monitor");
    for (HWND blank : search.windows) {
        RECT r;
        GetWindowRect(blank, &r);
        const bool owned = GetWindow(blank, GW_OWNER) == render;
        print_rect("render0", r, owned ? " owned-by-render" : " not-owned-by-render");
        if (!owned) fail("a \"render0\" window is not owned by the \"render\" window");
        bool matches = false;
        for (const RECT& other : others) matches = matches || same_rect(r, other);
        if (!matches) fail("a \"render0\" window is not over another monitor's rectangle");
        if ((GetWindowLongA(blank, GWL_STYLE) & WS_VISIBLE) == 0) fail("a \"render0\" window is not visible");
    }
    return failures == 0 ? 0 : 1;
}

// A write through a null pointer that the compiler cannot drop.
int run_crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "preview" && argc == 3) return run_preview(argv[2]);
    if (mode == "bad-preview" && argc == 3) return run_bad_preview(argv[2]);
    if (mode == "monitors" && argc == 2) return run_monitors();
    if (mode == "blank-windows" && argc == 2) return run_blank_windows();
    if (mode == "crash" && argc == 2) return run_crash();
    std::fprintf(stderr, "usage: saver_driver preview SAVER | bad-preview SAVER | monitors | blank-windows | crash\n");
    return 2;
}
