// The one software rasteriser: a frame painted into 32-bit pixels (the X11
// back surface) is the frame pellidrift-sim rasterises into RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "software/software_canvas.h"

namespace {

TEST(SoftwareCanvas, PixelCanvasPaintsWhatTheRasteriserWrites) {
    constexpr int32_t kWidth = 37, kHeight = 23;
    constexpr std::size_t kStride = 40;  // rows longer than the frame, as in an XImage
    DotRamp ramp{};
    ramp[0] = DotStyle{1, make_colour(1, 2, 3)};
    ramp[1] = DotStyle{2, make_colour(250, 0, 9)};
    ramp[2] = DotStyle{7, make_colour(0, 200, 100)};
    ramp[3] = DotStyle{12, make_colour(90, 91, 92)};
    ramp[4] = DotStyle{0, 0xFFFFFF};
    ramp[49] = DotStyle{9, make_colour(77, 66, 55)};
    const Dot dots[] = {{0, 0, 0},   {5, 5, 1},   {36, 22, 2}, {-4, 10, 3}, {20, 3, 4},
                        {18, 12, 50}, {30, 15, -1}, {18, 12, 2}, {40, 40, 1}, {25, -5, 3}};

    std::vector<uint32_t> pixels(kStride * kHeight, 0xDEADBEEF);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) pixels[y * kStride + x] = 0;
    PixelCanvas canvas;
    canvas.set_target(pixels.data(), kWidth, kHeight, kStride);
    DotRecorder recorder;
    recorder.clear(16);
    for (DotCanvas* c : {static_cast<DotCanvas*>(&canvas), static_cast<DotCanvas*>(&recorder)})
        c->draw_dots(FrameDots{dots, std::size(dots), &ramp});
    ASSERT_EQ(recorder.dots(), std::vector<Dot>(std::begin(dots), std::end(dots)));

    const FramePalette palette = make_frame_palette(ramp);
    IndexedFrame frame;
    rasterise(recorder.dots(), palette, kWidth, kHeight, 1.0, frame);
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    expand_to_rgb(frame, palette, rgb.data());
    std::vector<uint32_t> painted(kStride * kHeight, 0xDEADBEEF);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) painted[y * kStride + x] = 0;
    paint_dots(recorder.dots(), ramp, painted.data(), kWidth, kHeight, kStride);
    EXPECT_EQ(painted, pixels);

    int lit = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const uint32_t expected = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            EXPECT_EQ(pixels[y * kStride + x], expected) << x << "," << y;
            lit += expected != 0;
        }
        // Past the frame's width nothing is touched.
        for (std::size_t x = kWidth; x < kStride; ++x) EXPECT_EQ(pixels[y * kStride + x], 0xDEADBEEFu);
    }
    EXPECT_GT(lit, 50);
    // A style outside the ramp draws nothing; a width of 0 draws one pixel.
    for (uint32_t pixel : pixels) EXPECT_NE(pixel, xrgb_pixel(make_colour(77, 66, 55)));
    EXPECT_EQ(pixels[3 * kStride + 20], 0xFFFFFFu);
}

TEST(SoftwareCanvas, WithoutATargetNothingIsPainted) {
    DotRamp ramp{};
    ramp[0] = DotStyle{5, make_colour(9, 9, 9)};
    PixelCanvas canvas;
    const Dot dot{1, 1, 0};
    canvas.draw_dots(FrameDots{&dot, 1, &ramp});  // no target: must not write anywhere
    SUCCEED();
}

}  // namespace
