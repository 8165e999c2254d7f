// The render windows on the real user32 and gdi32 (Windows build, run under
// Wine with a display): the windows a run creates, their geometry, the
// message their destruction from outside posts, and the overlay text drawn
// into a device context.
#include <windows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "windows/monitors/monitor_shim.h"
#include "engine/saver_engine.h"
#include "windows/ddraw_display.h"
#include "windows/ddraw_presenter.h"
#include "windows/gdi_drawing.h"
#include "windows/performance_counter.h"
#include "windows/render_windows.h"

namespace {

// WM_RENDER_CLOSED thread messages taken out of this thread's queue and not
// yet counted by a test.
int render_closed_seen = 0;

// Handles this thread's messages; the thread messages WM_RENDER_CLOSED,
// which belong to the main loop, are counted instead, and must carry 0 and 0.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == nullptr && msg.message == WM_RENDER_CLOSED) {
            EXPECT_EQ(msg.wParam, 0u);
            EXPECT_EQ(msg.lParam, 0);
            ++render_closed_seen;
        } else {
            DispatchMessageA(&msg);
        }
    }
}

// How many WM_RENDER_CLOSED have been posted since the last call.
int take_render_closed() {
    pump();
    const int count = render_closed_seen;
    render_closed_seen = 0;
    return count;
}

// The "render0" windows of this process.
std::vector<HWND> own_blank_windows() {
    std::vector<HWND> found;
    for (HWND w = FindWindowExA(nullptr, nullptr, "render0", nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, "render0", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId()) found.push_back(w);
    }
    return found;
}

struct Services {
    Services() : windows(GetModuleHandleA(nullptr)) {}
    DirectDrawDisplay display;
    DirectDrawPresenters presenters{display};
    Win32RenderWindows windows;
    PerformanceCounterClock clock;
    EnginePlatform platform{presenters, windows, clock};
};

class RenderWindows : public ::testing::Test {
protected:
    void SetUp() override {
        init_monitor_shim();
        take_render_closed();
    }

    void TearDown() override {
        if (host_ != nullptr && IsWindow(host_)) DestroyWindow(host_);
        pump();
        take_render_closed();
    }

    // A preview host's top-level window with a client area of 150 x 110.
    void make_host() {
        WNDCLASSA host_class{};
        host_class.lpfnWndProc = DefWindowProcA;
        host_class.hInstance = GetModuleHandleA(nullptr);
        host_class.lpszClassName = "PellidriftRenderWindowsHost";
        RegisterClassA(&host_class);
        const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
        RECT outer{0, 0, 150, 110};
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        host_ = CreateWindowExA(0, "PellidriftRenderWindowsHost", "host", style, 60, 60, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, host_class.hInstance, nullptr);
        ASSERT_NE(host_, nullptr) << "no window: these tests need a display";
        pump();
    }

    Services services_;
    SaverEngine engine_{services_.platform};
    HWND host_ = nullptr;
};

TEST_F(RenderWindows, PreviewWindowIsAChildOfThePlacementsSize) {
    make_host();
    const ScreenRect placement{0, 0, 152, 112};
    const WindowHandle made = services_.windows.open_run_window(engine_, reinterpret_cast<WindowHandle>(host_),
                                                                placement);
    HWND render = reinterpret_cast<HWND>(made);
    ASSERT_NE(render, nullptr);
    char name[32] = {};
    GetClassNameA(render, name, sizeof name);
    EXPECT_STREQ(name, "render");
    EXPECT_EQ(GetParent(render), host_);
    EXPECT_EQ(FindWindowExA(host_, nullptr, "render", nullptr), render);
    const LONG style = GetWindowLongA(render, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_POPUP), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLongPtrA(render, 0), reinterpret_cast<LONG_PTR>(&engine_));

    ScreenRect client;
    ASSERT_TRUE(services_.display.client_rect(made, client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 152);
    EXPECT_EQ(client.bottom, 112);
    // In screen coordinates, at the host's client origin.
    POINT origin{0, 0};
    ClientToScreen(host_, &origin);
    ScreenRect on_screen;
    ASSERT_TRUE(services_.display.window_rect(made, on_screen));
    EXPECT_EQ(on_screen.left, origin.x);
    EXPECT_EQ(on_screen.top, origin.y);
    EXPECT_EQ(on_screen.right, origin.x + 152);
    EXPECT_EQ(on_screen.bottom, origin.y + 112);

    // The host closes its window: the child goes with it and tells the main
    // loop once, by a thread message.
    DestroyWindow(host_);
    host_ = nullptr;
    EXPECT_FALSE(IsWindow(render));
    EXPECT_EQ(take_render_closed(), 1);
}

TEST_F(RenderWindows, FullScreenWindowCoversThePlacementAboveOthers) {
    const ScreenRect screen = services_.windows.primary_screen();
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen.bottom, GetSystemMetrics(SM_CYSCREEN));

    const WindowHandle made = services_.windows.open_run_window(engine_, 0, screen);
    HWND render = reinterpret_cast<HWND>(made);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(GetParent(render), nullptr);
    const LONG style = GetWindowLongA(render, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_POPUP), WS_POPUP | WS_VISIBLE);
    EXPECT_NE(GetWindowLongA(render, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ScreenRect on_screen;
    ASSERT_TRUE(services_.display.window_rect(made, on_screen));
    EXPECT_EQ(on_screen.right - on_screen.left, screen.right);
    EXPECT_EQ(on_screen.bottom - on_screen.top, screen.bottom);

    // One blank window per further monitor, owned by the render window.
    const std::vector<HWND> blank = own_blank_windows();
    for (HWND w : blank) EXPECT_EQ(GetWindow(w, GW_OWNER), render);
    std::size_t further = 0;
    for (int32_t i = 1; i < monitor_count(); ++i) {
        ScreenRect r;
        monitor_rect(r, i);
        if (r.left != 0 || r.top != 0 || r.right != screen.right || r.bottom != screen.bottom) ++further;
    }
    EXPECT_EQ(blank.size(), further);

    // Destroyed by the run itself (a stop, which here has no run to end):
    // nothing is posted.
    engine_.stop();
    services_.windows.close_run_window(made);
    EXPECT_FALSE(IsWindow(render));
    EXPECT_TRUE(own_blank_windows().empty());  // they go with the window that owns them
    EXPECT_EQ(take_render_closed(), 0);
}

TEST(RenderWindowText, OverlayIsTransparentTextInItsColour) {
    // A memory context stands in for the back surface's.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    DirectDrawDisplay display;
    display.draw_text(reinterpret_cast<DeviceContext>(dc), 5, 10, "FPS: 60 / CPU: 12", 0x0080FF80);
    // Wine smooths the default font's edges, so the text is its colour and
    // blends of its colour over the black beneath; an opaque background
    // (white by default) would show as pixels brighter than the text colour.
    int text = 0;
    int brighter = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (c == 0x0080FF80)
                ++text;
            else if (GetRValue(c) > 0x80 || GetBValue(c) > 0x80)
                ++brighter;
        }
    }
    EXPECT_GT(text, 20);
    EXPECT_EQ(brighter, 0) << "the text has a background";
    // Nothing above the text's top line or left of its start.
    for (int x = 0; x < 200; ++x) EXPECT_EQ(GetPixel(dc, x, 5), 0u);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(GetPixel(dc, 3, y), 0u);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
