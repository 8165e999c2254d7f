// The engine over the X11 presenter on a real X server (Xvfb, from
// with_xvfb.py): what the window shows is exactly the back image the shared
// rasteriser drew, through MIT-SHM and through XPutImage. Run natively,
// under ASan/UBSan and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/saver_engine.h"
#include "posix/monotonic_clock.h"
#include "software/software_canvas.h"
#include "x11/x11_errors.h"
#include "x11/x11_platform.h"
#include "x11/x11_presenter.h"
#include "x11/x11_windows.h"
#include "sim/colour_ramp.h"
#include "tests/engine/engine_probe.h"
#include "tests/engine/eventually.h"

namespace {

using pd_test::eventually;
using Probe = SaverEngineProbe;

constexpr int kWidth = 322;  // not a multiple of 4: the back image is wider than the window
constexpr int kHeight = 241;

// The window's pixels as 0x00RRGGBB, read back from the server.
std::vector<uint32_t> window_pixels(Display* display, Window window, int width, int height) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

std::vector<uint32_t> image_pixels(const XImage* image, int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        const char* start = image->data + static_cast<std::size_t>(y) * image->bytes_per_line;
        const uint32_t* row = reinterpret_cast<const uint32_t*>(start);
        for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}

class X11EngineTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        XInitThreads();
        install_x_error_handler();
        events_ = XOpenDisplay(nullptr);
        drawing_ = XOpenDisplay(nullptr);
        ASSERT_NE(events_, nullptr) << "no X display (run under with_xvfb.py)";
        ASSERT_NE(drawing_, nullptr);
        const int screen = DefaultScreen(events_);
        window_ = XCreateSimpleWindow(events_, RootWindow(events_, screen), 0, 0, kWidth, kHeight, 0,
                                      WhitePixel(events_, screen), WhitePixel(events_, screen));
        XMapRaised(events_, window_);
        XSync(events_, False);
        platform_ = std::make_unique<X11Platform>(drawing_, GetParam());
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(drawing_, window_, &attributes));
        platform_->presenters.set_window(window_, attributes.visual, attributes.depth);
        platform_->windows.set_target(window_, kWidth, kHeight);
        errors_before_ = x_errors_seen();
    }
    void TearDown() override {
        platform_.reset();
        if (drawing_ != nullptr) XCloseDisplay(drawing_);
        if (events_ != nullptr) {
            XDestroyWindow(events_, window_);
            XCloseDisplay(events_);
        }
    }

    Display* events_ = nullptr;
    Display* drawing_ = nullptr;
    Window window_ = 0;
    std::unique_ptr<X11Platform> platform_;
    unsigned long errors_before_ = 0;
};

TEST_P(X11EngineTest, TheWindowShowsExactlyTheBackSurface) {
    SaverEngine engine(platform_->services);
    engine.apply_area_defaults(ScreenRect{0, 0, kWidth, kHeight});
    engine.set_setting("dot_num", "300");
    engine.start(0, ScreenRect{0, 0, kWidth, kHeight});
    const std::array<Colour, kRampSize> ramp = ramp_colours(6585725u, 2031615u);  // the default colours

    // Some frames in, the window is black with spots on it (the white it was made with is gone).
    ASSERT_TRUE(eventually([&] {
        const std::vector<uint32_t> shown = window_pixels(events_, window_, kWidth, kHeight);
        return !shown.empty() && shown[0] == 0 &&
               std::count_if(shown.begin(), shown.end(), [](uint32_t p) { return p != 0; }) > 300;
    }));
    {
        // Between frames, under the engine's lock, the last frame is on its
        // way to the screen: once the server has answered a round trip on
        // the drawing connection, it is there.
        std::lock_guard<std::mutex> held(Probe::lock(engine));
        ASSERT_TRUE(Probe::running(engine));
        XSync(drawing_, False);
        const X11BackImage* back_image = platform_->presenters.current_image();
        ASSERT_NE(back_image, nullptr);
        EXPECT_EQ(back_image->shared(), GetParam());
        const XImage* back = back_image->image();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->width, 324);
        EXPECT_EQ(back->height, 244);
        const std::vector<uint32_t> drawn = image_pixels(back, kWidth, kHeight);
        const std::vector<uint32_t> shown = window_pixels(events_, window_, kWidth, kHeight);
        ASSERT_EQ(shown.size(), drawn.size());
        EXPECT_TRUE(shown == drawn) << "the window differs from the back image";
        // Every pixel is the background or a colour of the ramp of the stored colours.
        std::set<uint32_t> allowed{0};
        for (Colour c : ramp) allowed.insert(xrgb_pixel(c));
        for (uint32_t pixel : shown) ASSERT_TRUE(allowed.count(pixel) != 0) << std::hex << pixel;
    }
    engine.stop();
    EXPECT_EQ(platform_->presenters.current_image(), nullptr);
    EXPECT_EQ(X11BackImage::live(), 0);
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

TEST_P(X11EngineTest, TheOverlayIsDrawnIntoTheBackSurface) {
    SaverEngine engine(platform_->services);
    engine.apply_area_defaults(ScreenRect{0, 0, kWidth, kHeight});
    engine.set_setting("dot_num", "0");
    engine.set_setting("showfps", "1");
    engine.start(0, ScreenRect{0, 0, kWidth, kHeight});
    // "FPS: ..." in the overlay colour, at the bottom left, and nothing else.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> held(Probe::lock(engine));
        const X11BackImage* back_image = platform_->presenters.current_image();
        if (back_image == nullptr) return false;
        const XImage* back = back_image->image();
        const std::vector<uint32_t> drawn = image_pixels(back, kWidth, kHeight);
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t pixel = drawn[static_cast<std::size_t>(y) * kWidth + x];
                if (pixel == 0) continue;
                if (pixel != 0x80FF80 || x < 5 || y < kHeight - 25) return false;
                ++lit;
            }
        XSync(drawing_, False);
        return lit > 20 && window_pixels(events_, window_, kWidth, kHeight) == drawn;
    }));
    engine.stop();
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

// A frame sends the server only the parts where it or the frame before
// painted; the window must still show every frame whole, the frame-rate
// overlay with it, and a repaint sends it all again.
TEST_P(X11EngineTest, EveryFrameShowsWholeThoughOnlyItsChangesAreSent) {
    SaverEngine engine(platform_->services);
    engine.apply_area_defaults(ScreenRect{0, 0, kWidth, kHeight});
    engine.set_setting("dot_num", "40");
    engine.set_setting("showfps", "1");
    // Fast spots leave the parts they were drawn in however short the frames.
    engine.set_setting("minstartspd", "400");
    engine.set_setting("maxstartspd", "900");
    RunFigures figures;
    ASSERT_TRUE(engine.begin_frames(0, ScreenRect{0, 0, kWidth, kHeight}, figures));
    std::vector<uint32_t> previous;
    int changed = 0;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        engine.frame(figures);
        const X11BackImage* back_image = platform_->presenters.current_image();
        ASSERT_NE(back_image, nullptr);
        const std::vector<uint32_t> drawn = image_pixels(back_image->image(), kWidth, kHeight);
        XSync(drawing_, False);
        ASSERT_EQ(window_pixels(events_, window_, kWidth, kHeight), drawn);
        changed += drawn != previous;
        previous = drawn;
        if (frame == 20) {
            // Something else draws over the window; its repaint restores the frame.
            const GC gc = XCreateGC(events_, window_, 0, nullptr);
            XSetForeground(events_, gc, 0x123456);
            XFillRectangle(events_, window_, gc, 0, 0, kWidth, kHeight);
            XFreeGC(events_, gc);
            XSync(events_, False);
            EXPECT_TRUE(engine.repaint());
            XSync(drawing_, False);
            ASSERT_EQ(window_pixels(events_, window_, kWidth, kHeight), drawn);
        }
    }
    // The spots moved: most frames differ from the one before.
    EXPECT_GT(changed, 30);
    engine.end_frames();
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

// A frame is sent without a round trip; the next frame's first pixel waits
// for the server to have copied it, taking the completion the server sent,
// so none pile up on the drawing connection.
TEST_P(X11EngineTest, AFrameIsSentWithoutWaitingAndTheNextWaitsForItsCopy) {
    DotRamp ramp{};
    ramp[0] = DotStyle{9, make_colour(200, 100, 50)};
    std::unique_ptr<Presenter> presenter =
        platform_->presenters.open(static_cast<WindowHandle>(window_), ScreenRect{0, 0, kWidth, kHeight});
    ASSERT_NE(presenter, nullptr);
    const X11BackImage* back_image = platform_->presenters.current_image();
    ASSERT_NE(back_image, nullptr);
    const int in_flight_after_show = GetParam() ? 1 : 0;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        FrameCanvas begun;
        ASSERT_EQ(presenter->begin_frame(begun), FrameStart::drawing);
        // Nothing is written yet: the last frame's copy may still be under way.
        EXPECT_EQ(back_image->puts_in_flight(), frame == 0 ? 0 : in_flight_after_show);
        const Dot dot{10 + 7 * frame, 20 + 3 * frame, 0};
        begun.canvas->draw_dots(FrameDots{&dot, 1, &ramp});
        EXPECT_EQ(back_image->puts_in_flight(), 0);
        ASSERT_EQ(presenter->show(), FrameShown::shown);
        EXPECT_EQ(back_image->puts_in_flight(), in_flight_after_show);
    }
    XSync(drawing_, False);
    EXPECT_EQ(window_pixels(events_, window_, kWidth, kHeight), image_pixels(back_image->image(), kWidth, kHeight));
    // The last frame's completion at most is waiting; the presenter's end takes it.
    EXPECT_LE(XEventsQueued(drawing_, QueuedAlready), in_flight_after_show);
    presenter.reset();
    EXPECT_EQ(XEventsQueued(drawing_, QueuedAlready), 0);
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

TEST_P(X11EngineTest, DotsShowAsTheCommandLineToolRasterisesThem) {
    // The same dots through the X11 presenter and through pellidrift-sim's rasteriser.
    DotRamp ramp{};
    const int32_t small = 0, even = 1, odd = 2, outside = kRampSize;
    ramp[small] = DotStyle{1, make_colour(200, 10, 10)};
    ramp[even] = DotStyle{6, make_colour(10, 200, 10)};
    ramp[odd] = DotStyle{9, make_colour(10, 10, 200)};
    DotRecorder recorder;
    recorder.clear(8);
    const Dot dots[] = {{3, 3, small},      {40, 50, even}, {0, 0, odd},  {kWidth - 2, kHeight - 1, odd},
                        {100, 100, outside}, {41, 52, even}, {-3, 120, odd}, {kWidth - 1, 0, small}};

    // A run's presenter, with the back image the platform chooses: shared
    // memory here where it is allowed, else XPutImage's.
    std::unique_ptr<Presenter> presenter =
        platform_->presenters.open(static_cast<WindowHandle>(window_), ScreenRect{0, 0, kWidth, kHeight});
    ASSERT_NE(presenter, nullptr);
    ASSERT_NE(platform_->presenters.current_image(), nullptr);
    EXPECT_EQ(platform_->presenters.current_image()->shared(), GetParam());
    FrameCanvas begun;
    ASSERT_EQ(presenter->begin_frame(begun), FrameStart::drawing);
    EXPECT_EQ(begun.width, kWidth);
    EXPECT_EQ(begun.height, kHeight);
    for (DotCanvas* c : {begun.canvas, static_cast<DotCanvas*>(&recorder)})
        c->draw_dots(FrameDots{dots, std::size(dots), &ramp});
    ASSERT_EQ(presenter->show(), FrameShown::shown);
    XSync(drawing_, False);

    const FramePalette palette = make_frame_palette(ramp);
    IndexedFrame frame;
    rasterise(recorder.dots(), palette, kWidth, kHeight, 1.0, frame);
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    expand_to_rgb(frame, palette, rgb.data());
    const std::vector<uint32_t> shown = window_pixels(events_, window_, kWidth, kHeight);
    ASSERT_EQ(shown.size() * 3, rgb.size());
    std::size_t differing = 0, lit = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const uint32_t expected = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        differing += shown[i] != expected;
        lit += expected != 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, 100u);
    presenter.reset();
    EXPECT_EQ(platform_->presenters.current_image(), nullptr);
    EXPECT_EQ(X11BackImage::live(), 0);
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

// A back image past the bounds is refused in either memory, so that a
// run can never ask for gigabytes; the largest within them is made.
TEST_P(X11EngineTest, NoBackImageIsMadeBeyondTheBounds) {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(drawing_, window_, &attributes));
    const uint32_t beyond[][2] = {{8196, 8192}, {8192, 8196}, {32772, 4}, {4, 32772}, {32768, 32768},
                                  {65536, 65536}, {4294967292u, 4294967292u}};
    for (const bool shared : {true, false}) {
        for (const auto& size : beyond) {
            EXPECT_EQ(X11BackImage::make(drawing_, attributes.visual, attributes.depth, size[0], size[1], shared),
                      nullptr)
                << size[0] << " x " << size[1];
        }
        EXPECT_NE(X11BackImage::make(drawing_, attributes.visual, attributes.depth, 32768, 4, shared), nullptr);
    }
    EXPECT_EQ(X11BackImage::live(), 0);
    EXPECT_EQ(x_errors_seen(), errors_before_);
}

struct DrawingAreaCase {
    int32_t width, height;     // the window
    int32_t drawn_width = -1;  // -1: not given exactly
    int32_t drawn_height = -1;
};

// A window of any size X allows is drawn from its corner in an area whose
// back image keeps within the bounds: the whole window while it fits,
// else nearly its shape at nearly the bound.
TEST(X11DrawingArea, AWindowBeyondTheBoundsIsDrawnInPartAtTheBound) {
    const DrawingAreaCase cases[] = {
        {800, 600, 800, 600},     {322, 241, 322, 241},    {8192, 8192, 8192, 8192}, {7680, 4320, 7680, 4320},
        {16384, 4096, 16384, 4096}, {32768, 7, 32768, 7},  {32767, 1, 32767, 1},     {0, 0, 0, 0},
        {65535, 1, 32768, 1},     {1, 65535, 1, 32768},    {8190, 8194},             {8193, 8192},
        {32767, 32767},           {65535, 65535},          {65535, 2000},            {40000, 30000},
    };
    for (const DrawingAreaCase& c : cases) {
        const std::string shown = std::to_string(c.width) + " x " + std::to_string(c.height);
        const ScreenRect area = bounded_drawing_area(c.width, c.height);
        EXPECT_EQ(area.left, 0) << shown;
        EXPECT_EQ(area.top, 0) << shown;
        if (c.drawn_width >= 0) {
            EXPECT_EQ(area.right, c.drawn_width) << shown;
            EXPECT_EQ(area.bottom, c.drawn_height) << shown;
            continue;
        }
        const uint64_t back_width = rounded_up_to_4(area.right), back_height = rounded_up_to_4(area.bottom);
        EXPECT_LE(back_width * back_height, kMaxBackImagePixels) << shown;
        EXPECT_LE(back_width, static_cast<uint64_t>(kMaxBackImageSide)) << shown;
        EXPECT_LE(back_height, static_cast<uint64_t>(kMaxBackImageSide)) << shown;
        EXPECT_TRUE(area.right <= c.width && area.bottom <= c.height) << shown;
        // At the bound: nearly all of its area, or its longest side.
        EXPECT_TRUE(back_width * back_height >= kMaxBackImagePixels / 100 * 99 ||
                    back_width >= static_cast<uint64_t>(kMaxBackImageSide) - 4 ||
                    back_height >= static_cast<uint64_t>(kMaxBackImageSide) - 4)
            << shown << ": " << area.right << " x " << area.bottom;
        // Of nearly the window's shape.
        const double shape = static_cast<double>(c.width) / c.height;
        const double drawn_shape = static_cast<double>(area.right) / area.bottom;
        EXPECT_NEAR(drawn_shape / shape, 1.0, 0.01) << shown << ": " << area.right << " x " << area.bottom;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, X11EngineTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SharedMemory" : "PutImage";
                         });

}  // namespace
