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
//   saver_driver full-screen-run     waits for the visible full-screen window of
//                                    a /s run and checks that no crash dialog shows
//   saver_driver set-values NAME TYPE DATA...
//                                    writes values of any type into the saver's
//                                    settings key, byte for byte (NAME and DATA
//                                    in hexadecimal, TYPE a number)
//   saver_driver short-path PATH     prints the short (8.3) form of a file's path
//   saver_driver crash               crashes, to show that a crash ends a
//                                    program here instead of waiting in a dialog
//
// The "Setup" dialog of a running saver (there must be exactly one):
//   saver_driver dialog STATE        waits for the dialog in STATE and prints
//                                    it: its rectangle, every control's id,
//                                    check state and text, the preview
//                                    control's rectangle and the saver's
//                                    "render" windows. STATE: embedded (a live
//                                    preview in control 1011) or full-screen
//                                    (a Preview run covering the primary screen)
//   saver_driver set ID HEX...       sets the texts of controls (HEX: the
//                                    text's bytes in hexadecimal)
//   saver_driver click ID            clicks a button and waits until it is handled
//   saver_driver cancel-picker ID    clicks a colour swatch, waits for the modal
//                                    colour picker and presses its Cancel
//   saver_driver pick-colour ID R G B  clicks a colour swatch, types R, G and B
//                                    into the colour picker and presses its OK
//   saver_driver focus ID            gives a control the keyboard focus, as Tab would
//   saver_driver close               posts WM_CLOSE to the dialog
//   saver_driver close-render        posts WM_CLOSE to the full-screen Preview's window,
//                                    as Alt+F4 over it would
//
// SAVER is the Windows path of pellidrift.scr. Every wait has a generous
// deadline; the machines that run this are shared and may be slow.
#include <windows.h>
#include <colordlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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

bool is_dialog_class(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, "#32770") == 0;
}

struct WindowSearch {
    DWORD process;
    const char* class_name;
    bool hidden_too;
    std::vector<HWND> windows;
};

BOOL CALLBACK add_setup_dialog(HWND window, LPARAM data) {
    char caption[16] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (is_dialog_class(window) && std::strcmp(caption, "Setup") == 0)
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Every top-level "Setup" dialog, of any process.
std::vector<HWND> setup_dialogs() {
    std::vector<HWND> found;
    EnumWindows(add_setup_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK add_process_window(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && std::strcmp(name, search->class_name) == 0 &&
        (search->hidden_too || (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0))
        search->windows.push_back(window);
    return TRUE;
}

// The top-level windows of a class that a process owns: the visible ones,
// or all.
std::vector<HWND> top_level_windows(DWORD process, const char* class_name, bool hidden_too = false) {
    WindowSearch search{process, class_name, hidden_too, {}};
    EnumWindows(add_process_window, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

RECT primary_screen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A full-screen run covers the primary monitor with its "render" window and
// every other monitor with a "render0" window that the render window owns.
int run_blank_windows() {
    const std::vector<Monitor> found = monitors();
    std::vector<RECT> others;
    const RECT primary = primary_screen();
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

    DWORD process = 0;
    GetWindowThreadProcessId(render, &process);
    std::vector<HWND> blanks;
    start = GetTickCount();
    for (;;) {
        blanks = top_level_windows(process, "render0", true);
        bool all_visible = true;
        for (HWND blank : blanks) all_visible = all_visible && (GetWindowLongA(blank, GWL_STYLE) & WS_VISIBLE) != 0;
        if ((blanks.size() >= others.size() && all_visible) || GetTickCount() - start >= kWindowDeadlineMs) break;
        Sleep(50);
    }
    if (blanks.size() != others.size()) fail("the number of \"render0\" windows is not one per other monitor");
    for (HWND blank : blanks) {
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

struct VisibleSearch {
    const char* class_name;  // nullptr: every class
    std::vector<HWND> windows;
};

BOOL CALLBACK add_visible_window(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<VisibleSearch*>(data);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if ((search->class_name == nullptr || std::strcmp(name, search->class_name) == 0) && IsWindowVisible(window))
        search->windows.push_back(window);
    return TRUE;
}

// The visible top-level windows of a class, of any process.
std::vector<HWND> visible_windows(const char* class_name) {
    VisibleSearch search{class_name, {}};
    EnumWindows(add_visible_window, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Wine's crash dialog is captioned "Program Error".
bool crash_dialog_shows() {
    for (HWND window : visible_windows(nullptr)) {
        char caption[64] = {};
        GetWindowTextA(window, caption, sizeof caption);
        if (std::strstr(caption, "Program Error") != nullptr) return true;
    }
    return false;
}

// A /s run shows one visible top-level "render" window, a top-most popup
// over the primary screen, and no crash dialog shows.
int run_full_screen_run() {
    std::vector<HWND> renders;
    const DWORD start = GetTickCount();
    while ((renders = visible_windows("render")).empty() && GetTickCount() - start < kWindowDeadlineMs) Sleep(50);
    if (renders.size() != 1) {
        note("visible \"render\" windows: %ld", static_cast<long>(renders.size()));
        fail("not one visible top-level \"render\" window");
    }
    for (HWND render : renders) {
        RECT r;
        GetWindowRect(render, &r);
        const bool topmost = (GetWindowLongA(render, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        const bool popup = (GetWindowLongA(render, GWL_STYLE) & WS_POPUP) != 0;
        print_rect("render", r, topmost && popup ? " topmost-popup" : " not-topmost-popup");
        if (!same_rect(r, primary_screen())) fail("the \"render\" window does not cover the primary screen");
        if (!topmost || !popup) fail("the \"render\" window is not a top-most popup");
    }
    if (crash_dialog_shows()) fail("a crash dialog shows");
    return failures == 0 ? 0 : 1;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode_hex(const char* hex, std::string& text) {
    text.clear();
    for (; hex[0] != '\0'; hex += 2) {
        const int high = hex_digit(hex[0]);
        const int low = high < 0 ? -1 : hex_digit(hex[1]);
        if (low < 0) return false;
        text.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

constexpr wchar_t kSettingsKey[] = L"Software\\Quelmir\\Pellidrift";

// Writes values into the settings key with their bytes as given, so that a
// REG_SZ without its final zero stays so (regedit's import adds the zero).
int run_set_values(int count, char** triples) {
    if (count == 0 || count % 3 != 0) return 2;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        fail("the settings key could not be created");
        return 1;
    }
    for (int i = 0; i < count; i += 3) {
        std::string name, data;
        if (!decode_hex(triples[i], name) || !decode_hex(triples[i + 2], data)) {
            RegCloseKey(key);
            return 2;
        }
        const std::wstring wide_name(name.begin(), name.end());
        const DWORD type = static_cast<DWORD>(std::strtoul(triples[i + 1], nullptr, 10));
        // RegSetValueExW counts a string's zero in when one follows the
        // data; bytes that are no zero character follow them instead.
        const std::string followed = data + "\xff\xff";
        if (RegSetValueExW(key, wide_name.c_str(), 0, type, reinterpret_cast<const BYTE*>(followed.data()),
                           static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
            fail("a value could not be written");
        else
            note("value of type %ld: %ld bytes", static_cast<long>(type), static_cast<long>(data.size()));
    }
    RegCloseKey(key);
    return failures == 0 ? 0 : 1;
}

// A write through a null pointer that the compiler cannot drop.
int run_crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}


// ------------------------------------------------------------ Setup dialog

constexpr DWORD kMessageDeadlineMs = 30000;  // a busy dialog still answers a message
constexpr int kRenderHostId = 1011;
constexpr int kSetupControlIds[] = {1, 2, 3, 1003, 1004, 1005, 1009, 1000, 1001, 1012, 1013, 1002, 1010,
                                    1008, 1014, 1006, 1007, 1011};


// The visible "render" children of the dialog's preview control.
std::vector<HWND> embedded_previews(HWND dialog) {
    std::vector<HWND> found;
    HWND host = GetDlgItem(dialog, kRenderHostId);
    for (HWND child = FindWindowExA(host, nullptr, "render", nullptr); child != nullptr;
         child = FindWindowExA(host, child, "render", nullptr))
        if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0) found.push_back(child);
    return found;
}

DWORD process_of(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

bool in_state(HWND dialog, const std::string& state) {
    if (!IsWindowVisible(dialog) || !IsWindowEnabled(dialog)) return false;
    const std::vector<HWND> renders = top_level_windows(process_of(dialog), "render");
    const size_t embedded = embedded_previews(dialog).size();
    if (state == "embedded") return embedded == 1 && renders.empty();
    RECT covered{};
    return embedded == 0 && renders.size() == 1 && GetWindowRect(renders[0], &covered) &&
           same_rect(covered, primary_screen());
}

// The one "Setup" dialog, once it is in the state; nullptr (a failure
// reported) when there is none, more than one, or the state is not reached.
HWND wait_for_dialog(const std::string& state) {
    const DWORD start = GetTickCount();
    std::vector<HWND> dialogs;
    for (;;) {
        dialogs = setup_dialogs();
        if (dialogs.size() == 1 && (state.empty() || in_state(dialogs[0], state))) return dialogs[0];
        if (GetTickCount() - start >= kWindowDeadlineMs) break;
        Sleep(50);
    }
    note("\"Setup\" dialogs: %ld", static_cast<long>(dialogs.size()));
    if (dialogs.size() != 1)
        fail("there is not exactly one \"Setup\" dialog");
    else
        fail("the \"Setup\" dialog did not reach the state asked for");
    return nullptr;
}

// A control's text, through a message to its own thread.
std::string control_text(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kMessageDeadlineMs, &length)) {
        fail("a control did not answer WM_GETTEXTLENGTH");
        return "";
    }
    std::vector<char> text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             kMessageDeadlineMs, &copied))
        fail("a control did not answer WM_GETTEXT");
    return std::string(text.data(), copied <= length ? copied : length);
}

// "dialog L T R B", "control ID CHECK TEXT" per control (CHECK is
// BM_GETCHECK's answer, 0 for controls other than buttons), "host L T R B"
// for control 1011, "swatch ID L T R B", "render L T R B" for each
// top-level "render" window of the saver and "embedded N".
int run_dialog(const std::string& state) {
    if (state != "embedded" && state != "full-screen") {
        fail("the state is neither embedded nor full-screen");
        return 2;
    }
    HWND dialog = wait_for_dialog(state);
    if (dialog == nullptr) return 1;
    RECT r;
    GetWindowRect(dialog, &r);
    print_rect("dialog", r);
    for (int id : kSetupControlIds) {
        HWND control = GetDlgItem(dialog, id);
        if (control == nullptr) {
            note("control %ld is missing", id);
            fail("a control is missing");
            continue;
        }
        char name[16] = {};
        GetClassNameA(control, name, sizeof name);
        DWORD_PTR check = 0;
        if (_stricmp(name, "Button") == 0)
            SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_NORMAL, kMessageDeadlineMs, &check);
        std::printf("control %d %d %s\n", id, static_cast<int>(check), control_text(control).c_str());
    }
    GetWindowRect(GetDlgItem(dialog, kRenderHostId), &r);
    print_rect("host", r);
    for (int id : {1006, 1007}) {
        GetWindowRect(GetDlgItem(dialog, id), &r);
        char label[16];
        std::snprintf(label, sizeof label, "swatch %d", id);
        print_rect(label, r);
    }
    for (HWND render : top_level_windows(process_of(dialog), "render")) {
        GetWindowRect(render, &r);
        const bool topmost = (GetWindowLongA(render, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        const bool popup = (GetWindowLongA(render, GWL_STYLE) & WS_POPUP) != 0;
        print_rect("render", r, topmost && popup ? " topmost-popup" : " not-topmost-popup");
    }
    note("embedded %ld", static_cast<long>(embedded_previews(dialog).size()));
    return failures == 0 ? 0 : 1;
}

// Sets each control's text and reads it back: the control holds it whole.
int run_set(int count, char** pairs) {
    if (count == 0 || count % 2 != 0) return 2;
    HWND dialog = wait_for_dialog("");
    if (dialog == nullptr) return 1;
    for (int i = 0; i < count; i += 2) {
        std::string text;
        HWND control = GetDlgItem(dialog, std::atoi(pairs[i]));
        if (!decode_hex(pairs[i + 1], text)) return 2;
        DWORD_PTR done = 0;
        if (control == nullptr ||
            !SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                                 kMessageDeadlineMs, &done)) {
            fail("a control's text could not be set");
            continue;
        }
        note("control %ld: set a text of %ld characters", std::atol(pairs[i]), static_cast<long>(text.size()));
        if (control_text(control) != text) fail("the control does not hold the text it was given");
    }
    return failures == 0 ? 0 : 1;
}

int run_click(int id) {
    HWND dialog = wait_for_dialog("");
    if (dialog == nullptr) return 1;
    HWND button = GetDlgItem(dialog, id);
    DWORD_PTR done = 0;
    // The handling of OK and Cancel ends the dialog; the answer still comes.
    if (button == nullptr || !SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kMessageDeadlineMs, &done)) {
        fail("the button could not be clicked");
        return 1;
    }
    note("clicked %ld", id);
    return 0;
}

struct OwnedSearch {
    HWND owner;
    std::vector<HWND> windows;
};

BOOL CALLBACK add_owned_dialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<OwnedSearch*>(data);
    if (is_dialog_class(window) && GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window))
        search->windows.push_back(window);
    return TRUE;
}

// The visible dialogs that the window owns.
std::vector<HWND> owned_dialogs(HWND owner) {
    OwnedSearch search{owner, {}};
    EnumWindows(add_owned_dialog, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Clicks a swatch and returns the colour picker it opens, or nullptr (a
// failure reported).
HWND open_picker(HWND dialog, int swatch) {
    // Posted: the click's handling runs the picker and returns only when it is closed.
    if (!PostMessageA(GetDlgItem(dialog, swatch), BM_CLICK, 0, 0)) {
        fail("the swatch could not be clicked");
        return nullptr;
    }
    std::vector<HWND> pickers;
    const DWORD start = GetTickCount();
    while ((pickers = owned_dialogs(dialog)).empty() && GetTickCount() - start < kWindowDeadlineMs) Sleep(50);
    if (pickers.size() != 1) {
        fail("not one colour picker owned by the \"Setup\" dialog appeared");
        return nullptr;
    }
    char caption[64] = {};
    GetWindowTextA(pickers[0], caption, sizeof caption);
    std::printf("picker \"%s\"\n", caption);
    if (IsWindowEnabled(dialog)) fail("the \"Setup\" dialog takes input while the colour picker is open");
    return pickers[0];
}

// Presses a button of the picker and waits until it has closed and the
// "Setup" dialog takes input again.
bool close_picker(HWND dialog, HWND picker, int button) {
    DWORD_PTR done = 0;
    HWND control = GetDlgItem(picker, button);
    if (control == nullptr || !SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_NORMAL, kMessageDeadlineMs, &done)) {
        fail("the colour picker's button could not be clicked");
        return false;
    }
    const DWORD start = GetTickCount();
    while ((IsWindow(picker) || !IsWindowEnabled(dialog)) && GetTickCount() - start < kExitDeadlineMs) Sleep(50);
    if (IsWindow(picker)) fail("the colour picker is still open");
    if (!IsWindowEnabled(dialog)) fail("the \"Setup\" dialog takes no input after the colour picker closed");
    return failures == 0;
}

// A swatch opens the colour picker, a modal dialog owned by the "Setup"
// dialog; its Cancel closes it and gives the "Setup" dialog back its input.
int run_cancel_picker(int swatch) {
    HWND dialog = wait_for_dialog("embedded");
    if (dialog == nullptr) return 1;
    HWND picker = open_picker(dialog, swatch);
    if (picker == nullptr || !close_picker(dialog, picker, IDCANCEL)) return 1;
    note("picker cancelled");
    return 0;
}

int run_close() {
    HWND dialog = wait_for_dialog("");
    if (dialog == nullptr) return 1;
    if (!PostMessageA(dialog, WM_CLOSE, 0, 0)) {
        fail("WM_CLOSE could not be posted");
        return 1;
    }
    note("WM_CLOSE posted");
    return 0;
}

int run_pick_colour(int swatch, const char* red, const char* green, const char* blue) {
    HWND dialog = wait_for_dialog("embedded");
    if (dialog == nullptr) return 1;
    HWND picker = open_picker(dialog, swatch);
    if (picker == nullptr) return 1;
    // The picker's red, green and blue fields; setting a text makes it
    // take the value, as typing does.
    const std::pair<int, const char*> fields[] = {{COLOR_RED, red}, {COLOR_GREEN, green}, {COLOR_BLUE, blue}};
    for (const auto& [id, text] : fields) {
        DWORD_PTR done = 0;
        HWND edit = GetDlgItem(picker, id);
        if (edit == nullptr || !SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                                                    kMessageDeadlineMs, &done)) {
            fail("a colour field of the picker could not be set");
            return 1;
        }
    }
    if (!close_picker(dialog, picker, IDOK)) return 1;
    note("colour picked");
    return 0;
}

int run_focus(int id) {
    HWND dialog = wait_for_dialog("");
    if (dialog == nullptr) return 1;
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR done = 0;
    // The dialog's own way of moving the focus, handled on its thread.
    if (control == nullptr || !SendMessageTimeoutA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE,
                                                   SMTO_NORMAL, kMessageDeadlineMs, &done)) {
        fail("the focus could not be moved");
        return 1;
    }
    note("focus on %ld", id);
    return 0;
}

int run_close_render() {
    HWND dialog = wait_for_dialog("full-screen");
    if (dialog == nullptr) return 1;
    const std::vector<HWND> renders = top_level_windows(process_of(dialog), "render");
    if (renders.size() != 1 || !PostMessageA(renders[0], WM_CLOSE, 0, 0)) {
        fail("WM_CLOSE could not be posted to the full-screen window");
        return 1;
    }
    note("WM_CLOSE posted to the full-screen window");
    return 0;
}

int run_short_path(const char* path) {
    char short_path[MAX_PATH];
    const DWORD length = GetShortPathNameA(path, short_path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        fail("the path has no short form");
        return 1;
    }
    std::printf("%s\n", short_path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "preview" && argc == 3) return run_preview(argv[2]);
    if (mode == "bad-preview" && argc == 3) return run_bad_preview(argv[2]);
    if (mode == "monitors" && argc == 2) return run_monitors();
    if (mode == "blank-windows" && argc == 2) return run_blank_windows();
    if (mode == "full-screen-run" && argc == 2) return run_full_screen_run();
    if (mode == "crash" && argc == 2) return run_crash();
    if (mode == "short-path" && argc == 3) return run_short_path(argv[2]);
    if (mode == "dialog" && argc == 3) return run_dialog(argv[2]);
    if (mode == "set" && argc >= 4) return run_set(argc - 2, argv + 2);
    if (mode == "click" && argc == 3) return run_click(std::atoi(argv[2]));
    if (mode == "cancel-picker" && argc == 3) return run_cancel_picker(std::atoi(argv[2]));
    if (mode == "pick-colour" && argc == 6) return run_pick_colour(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
    if (mode == "focus" && argc == 3) return run_focus(std::atoi(argv[2]));
    if (mode == "close" && argc == 2) return run_close();
    if (mode == "close-render" && argc == 2) return run_close_render();
    if (mode == "set-values" && argc >= 5) return run_set_values(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: saver_driver preview SAVER | bad-preview SAVER | monitors | blank-windows | crash\n"
                 "       | short-path PATH\n"
                 "       | full-screen-run | set-values NAME TYPE DATA...\n"
                 "       | dialog embedded|full-screen | set ID HEX... | click ID | cancel-picker ID\n"
                 "       | pick-colour ID R G B | focus ID\n"
                 "       | close | close-render\n");
    return 2;
}
