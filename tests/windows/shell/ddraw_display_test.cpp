// The DirectDraw layer and the GDI drawing of dots on the real ddraw, gdi32
// and user32 (Windows build, run under Wine with a display): the objects a
// run's render thread sets up, a back surface drawn into through its device
// context, and the pixels that come out.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/ddraw_api.h"
#include "windows/ddraw_display.h"
#include "windows/gdi_drawing.h"

namespace {

constexpr uint32_t kSurfaceWidth = 64;
constexpr uint32_t kSurfaceHeight = 48;
constexpr COLORREF kPenColour = 0x00647D7D;  // the ramp's slowest colour of the defaults
constexpr COLORREF kOtherColour = 0x001EFFFF;
constexpr COLORREF kBlack = 0x00000000;
constexpr int32_t kPenWidth = 10;

// A visible top-level window for the cooperative level and the clipper.
class TestWindow {
public:
    TestWindow() {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = DefWindowProcA;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.lpszClassName = "PellidriftDirectDrawTest";
        RegisterClassA(&window_class);
        window_ = CreateWindowExA(0, "PellidriftDirectDrawTest", "DirectDraw test", WS_POPUP | WS_VISIBLE, 40, 40,
                                  200, 150, nullptr, nullptr, window_class.hInstance, nullptr);
        pump();
    }
    ~TestWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
        pump();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return window_; }
    WindowHandle id() const { return reinterpret_cast<WindowHandle>(window_); }

    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

private:
    HWND window_ = nullptr;
};

// Whether GDI sees what DirectDraw puts on the screen: on Windows it does;
// under Wine only with the gdi renderer (HKCU\Software\Wine\Direct3D,
// renderer = "gdi"), not with its default OpenGL one.
bool screen_readable_by_gdi() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return true;
    char renderer[32] = {};
    DWORD size = sizeof renderer - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Direct3D", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const LONG read = RegQueryValueExA(key, "renderer", nullptr, nullptr, reinterpret_cast<BYTE*>(renderer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && std::strcmp(renderer, "gdi") == 0;
}

std::string hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lX", static_cast<unsigned long>(colour));
    return text;
}

// A run's DirectDraw objects over a window, released in the order the render
// thread releases them. A helper's failed assertion ends the test, so that
// nothing is called on an object that was not made.
class DirectDrawOnWindow : public ::testing::Test {
protected:
    // One window for the suite: Wine takes a while to map and unmap one.
    static void SetUpTestSuite() { window_ = new TestWindow; }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(window_->handle(), nullptr) << "no window: these tests need a display";
        ASSERT_EQ(display_.create_direct_draw(direct_draw_), kDirectDrawOk);
        ASSERT_NE(direct_draw_, 0u);
        display_.set_cooperative_level(direct_draw_, window_->id());
    }

    void TearDown() override {
        if (primary_ != 0) display_.release_surface(primary_);
        if (clipper_ != 0) display_.release_clipper(clipper_);
        if (back_ != 0) display_.release_surface(back_);
        if (direct_draw_ != 0) display_.release_direct_draw(direct_draw_);
    }

    // The back surface as the engine makes it: video memory first, system
    // memory when that is refused (Wine's gdi renderer refuses it).
    void create_back_surface() {
        if (display_.create_offscreen_surface(direct_draw_, kSurfaceWidth, kSurfaceHeight, kCapsVideoMemory,
                                              back_) != kDirectDrawOk)
            back_ = 0;
        if (back_ == 0) {
            ASSERT_EQ(display_.create_offscreen_surface(direct_draw_, kSurfaceWidth, kSurfaceHeight,
                                                        kCapsSystemMemory, back_),
                      kDirectDrawOk);
        }
        ASSERT_NE(back_, 0u);
    }

    void set_up_primary_with_clipper() {
        ASSERT_EQ(display_.create_primary_surface(direct_draw_, primary_), kDirectDrawOk);
        ASSERT_NE(primary_, 0u);
        ASSERT_EQ(display_.create_clipper(direct_draw_, clipper_), kDirectDrawOk);
        ASSERT_NE(clipper_, 0u);
        ASSERT_EQ(display_.set_clipper(primary_, clipper_), kDirectDrawOk);
        display_.set_clipper_window(clipper_, window_->id());
    }

    HDC get_dc() {
        DeviceContext dc = 0;
        EXPECT_EQ(display_.get_dc(back_, dc), kDirectDrawOk);
        EXPECT_NE(dc, 0u);
        return reinterpret_cast<HDC>(dc);
    }

    void release_dc(HDC dc) { display_.release_dc(back_, reinterpret_cast<DeviceContext>(dc)); }

    void clear() {
        ASSERT_EQ(display_.blit_fill(back_, ScreenRect{0, 0, kSurfaceWidth, kSurfaceHeight}, 0), kDirectDrawOk);
    }

    // A dot as a frame hands it over, drawn with the ramp's pens (null:
    // none) into a device context.
    void draw_dot(HDC dc, const GdiRampPens* pens, int32_t style, int32_t x, int32_t y) {
        GdiDotCanvas canvas(display_);
        canvas.bind(reinterpret_cast<DeviceContext>(dc), pens);
        const Dot dot{x, y, style};
        const DotRamp ramp{};
        canvas.draw_dots(FrameDots{&dot, 1, &ramp});
    }

    // A ramp whose style 0 is the pen colour and style 1 the other one.
    static DotRamp test_ramp() {
        DotRamp ramp{};
        for (DotStyle& style : ramp) style = DotStyle{kPenWidth, kPenColour};
        ramp[1] = DotStyle{kPenWidth, kOtherColour};
        return ramp;
    }

    int count_pixels(HDC dc, COLORREF colour) {
        int count = 0;
        for (int y = 0; y < static_cast<int>(kSurfaceHeight); ++y)
            for (int x = 0; x < static_cast<int>(kSurfaceWidth); ++x) count += GetPixel(dc, x, y) == colour ? 1 : 0;
        return count;
    }

    static TestWindow* window_;
    DirectDrawDisplay display_;
    DirectDrawHandle direct_draw_ = 0;
    SurfaceHandle primary_ = 0;
    ClipperHandle clipper_ = 0;
    SurfaceHandle back_ = 0;
};

TestWindow* DirectDrawOnWindow::window_ = nullptr;

TEST_F(DirectDrawOnWindow, PrimarySurfaceTakesAClipperBoundToTheWindow) {
    ASSERT_NO_FATAL_FAILURE(set_up_primary_with_clipper());
    EXPECT_EQ(display_.is_lost(primary_), kDirectDrawOk);
}

TEST_F(DirectDrawOnWindow, BackSurfaceGivesADeviceContext) {
    ASSERT_NO_FATAL_FAILURE(create_back_surface());
    EXPECT_EQ(display_.is_lost(back_), kDirectDrawOk);
    EXPECT_EQ(display_.restore(back_), kDirectDrawOk);
    HDC dc = get_dc();
    release_dc(dc);
    // The context can be had again for the next frame.
    dc = get_dc();
    release_dc(dc);
}

TEST_F(DirectDrawOnWindow, DotsDrawnWithTheRampPensLandOnTheSurface) {
    ASSERT_NO_FATAL_FAILURE(create_back_surface());
    ASSERT_NO_FATAL_FAILURE(clear());
    const GdiRampPens pens(display_, test_ramp());
    ASSERT_NE(pens.pen(0), 0u);

    HDC dc = get_dc();
    draw_dot(dc, &pens, 0, 15, 20);
    draw_dot(dc, &pens, 0, 45, 30);
    // The centres, and points within the dots' radius, have the pen's colour.
    for (const POINT centre : {POINT{15, 20}, POINT{45, 30}}) {
        SCOPED_TRACE("dot at " + std::to_string(centre.x) + ", " + std::to_string(centre.y));
        EXPECT_EQ(hex(GetPixel(dc, centre.x, centre.y)), hex(kPenColour));
        EXPECT_EQ(hex(GetPixel(dc, centre.x + 1, centre.y)), hex(kPenColour));
        for (const POINT offset : {POINT{-3, 0}, POINT{4, 0}, POINT{0, -3}, POINT{0, 3}})
            EXPECT_EQ(hex(GetPixel(dc, centre.x + offset.x, centre.y + offset.y)), hex(kPenColour));
        // Just outside the dot's round end: the cleared black.
        for (const POINT offset : {POINT{-7, 0}, POINT{8, 0}, POINT{0, -7}, POINT{0, 7}, POINT{-5, -5}})
            EXPECT_EQ(hex(GetPixel(dc, centre.x + offset.x, centre.y + offset.y)), hex(kBlack));
    }
    EXPECT_EQ(hex(GetPixel(dc, 60, 5)), hex(kBlack));
    EXPECT_EQ(hex(GetPixel(dc, 30, 25)), hex(kBlack));
    EXPECT_EQ(hex(GetPixel(dc, 2, 45)), hex(kBlack));
    // Two solid round dots of about the pen's width and nothing else.
    const int coloured = count_pixels(dc, kPenColour);
    EXPECT_EQ(coloured + count_pixels(dc, kBlack), static_cast<int>(kSurfaceWidth * kSurfaceHeight));
    EXPECT_GE(coloured, 2 * 60);
    EXPECT_LE(coloured, 2 * 121);
    release_dc(dc);

    // What was drawn stays in the surface after the context is released.
    dc = get_dc();
    EXPECT_EQ(hex(GetPixel(dc, 15, 20)), hex(kPenColour));
    EXPECT_EQ(count_pixels(dc, kPenColour), coloured);
    release_dc(dc);
}

TEST_F(DirectDrawOnWindow, ColourFillClearsTheRectangleOnly) {
    ASSERT_NO_FATAL_FAILURE(create_back_surface());
    ASSERT_NO_FATAL_FAILURE(clear());
    const GdiRampPens pens(display_, test_ramp());
    HDC dc = get_dc();
    draw_dot(dc, &pens, 0, 15, 20);
    draw_dot(dc, &pens, 0, 45, 30);
    release_dc(dc);

    // White is all ones in every pixel format of 24 or 32 bits.
    ASSERT_EQ(display_.blit_fill(back_, ScreenRect{0, 0, 32, 48}, 0x00FFFFFF), kDirectDrawOk);
    dc = get_dc();
    EXPECT_EQ(hex(GetPixel(dc, 15, 20)), hex(0x00FFFFFF));
    EXPECT_EQ(hex(GetPixel(dc, 0, 0)), hex(0x00FFFFFF));
    EXPECT_EQ(hex(GetPixel(dc, 31, 47)), hex(0x00FFFFFF));
    EXPECT_EQ(hex(GetPixel(dc, 32, 0)), hex(kBlack));
    EXPECT_EQ(hex(GetPixel(dc, 45, 30)), hex(kPenColour));
    release_dc(dc);

    ASSERT_NO_FATAL_FAILURE(clear());
    dc = get_dc();
    EXPECT_EQ(count_pixels(dc, kBlack), static_cast<int>(kSurfaceWidth * kSurfaceHeight));
    release_dc(dc);
}

TEST_F(DirectDrawOnWindow, ADotWithoutAPenKeepsTheCurrentPenSelected) {
    ASSERT_NO_FATAL_FAILURE(create_back_surface());
    ASSERT_NO_FATAL_FAILURE(clear());
    const GdiRampPens pens(display_, test_ramp());
    HDC dc = get_dc();
    draw_dot(dc, &pens, 1, 15, 20);
    draw_dot(dc, nullptr, 0, 45, 30);  // no pen, as where it could not be made: the previous dot's
    EXPECT_EQ(hex(GetPixel(dc, 45, 30)), hex(kOtherColour));
    draw_dot(dc, &pens, 0, 30, 10);
    EXPECT_EQ(hex(GetPixel(dc, 30, 10)), hex(kPenColour));
    release_dc(dc);
}

TEST_F(DirectDrawOnWindow, BackSurfaceCopiesToTheWindowOnThePrimary) {
    ASSERT_NO_FATAL_FAILURE(set_up_primary_with_clipper());
    ASSERT_NO_FATAL_FAILURE(create_back_surface());
    ASSERT_NO_FATAL_FAILURE(clear());
    const GdiRampPens pens(display_, test_ramp());
    HDC dc = get_dc();
    draw_dot(dc, &pens, 0, 15, 20);
    release_dc(dc);

    RECT on_screen;
    ASSERT_TRUE(GetWindowRect(window_->handle(), &on_screen));
    const ScreenRect dest{on_screen.left, on_screen.top, on_screen.left + static_cast<int32_t>(kSurfaceWidth),
                          on_screen.top + static_cast<int32_t>(kSurfaceHeight)};
    EXPECT_EQ(display_.blit_copy(primary_, dest, back_, ScreenRect{0, 0, kSurfaceWidth, kSurfaceHeight}),
              kDirectDrawOk);
    if (!screen_readable_by_gdi())
        GTEST_SKIP() << "Wine's Direct3D renderer is not gdi: the primary surface is shown through OpenGL, "
                        "which GetPixel cannot read back";
    // What the window shows now.
    HDC window_dc = GetDC(window_->handle());
    EXPECT_EQ(hex(GetPixel(window_dc, 15, 20)), hex(kPenColour));
    EXPECT_EQ(hex(GetPixel(window_dc, 40, 10)), hex(kBlack));
    ReleaseDC(window_->handle(), window_dc);
}

TEST(GdiRampPens, MakesASolidPenOfEachStylesWidthAndColourAndDeletesThemAll) {
    DirectDrawDisplay display;
    DotRamp ramp{};
    for (std::size_t i = 0; i < kRampSize; ++i)
        ramp[i] = DotStyle{kPenWidth - static_cast<int32_t>(i % 3), static_cast<Colour>(kPenColour + i)};
    std::vector<PenHandle> made;
    {
        const GdiRampPens pens(display, ramp);
        for (std::size_t i = 0; i < kRampSize; ++i) {
            SCOPED_TRACE("style " + std::to_string(i));
            const PenHandle pen = pens.pen(static_cast<int32_t>(i));
            ASSERT_NE(pen, 0u);
            made.push_back(pen);
            LOGPEN description{};
            ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(pen), sizeof description, &description),
                      static_cast<int>(sizeof description));
            EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_SOLID));
            EXPECT_EQ(description.lopnWidth.x, ramp[i].width);
            EXPECT_EQ(hex(description.lopnColor), hex(ramp[i].colour));
        }
    }
    for (PenHandle pen : made) EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(pen)), 0u);  // deleted
}

}  // namespace
