// The one software rasteriser: a frame painted dot by dot into 32-bit pixels
// (the X11 back surface) is the frame pellidrift-sim rasterises into RGB.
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
    SoftwarePens pens;
    const PenHandle pens_made[] = {pens.create_pen(1, make_colour(1, 2, 3)), pens.create_pen(2, make_colour(250, 0, 9)),
                                   pens.create_pen(7, make_colour(0, 200, 100)),
                                   pens.create_pen(12, make_colour(90, 91, 92)), pens.create_pen(0, 0xFFFFFF)};
    const PenHandle dead = pens.create_pen(9, make_colour(77, 66, 55));
    pens.delete_pen(dead);
    const struct {
        PenHandle pen;
        int32_t x, y;
    } dots[] = {{pens_made[0], 0, 0},  {pens_made[1], 5, 5},   {pens_made[2], 36, 22}, {pens_made[3], -4, 10},
                {pens_made[4], 20, 3}, {dead, 18, 12},         {0, 30, 15},            {pens_made[2], 18, 12},
                {pens_made[1], 40, 40}, {pens_made[3], 25, -5}};

    std::vector<uint32_t> pixels(kStride * kHeight, 0xDEADBEEF);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) pixels[y * kStride + x] = 0;
    PixelCanvas canvas(pens);
    canvas.set_target(pixels.data(), kWidth, kHeight, kStride);
    DotRecorder recorder;
    recorder.clear(16);
    for (const auto& dot : dots)
        for (DotCanvas* c : {static_cast<DotCanvas*>(&canvas), static_cast<DotCanvas*>(&recorder)}) {
            c->select_pen(dot.pen);
            c->move_to(dot.x, dot.y);
            c->line_to(dot.x + 1, dot.y);
        }

    // As a field's ramp: the live pens in ramp slots, the deleted one too.
    std::array<PenHandle, kRampSize> ramp{};
    std::copy(std::begin(pens_made), std::end(pens_made), ramp.begin());
    ramp[kRampSize - 1] = dead;
    const FramePalette palette = make_frame_palette(pens, ramp);
    IndexedFrame frame;
    rasterise(recorder.dots(), palette, kWidth, kHeight, 1.0, frame);
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    expand_to_rgb(frame, palette, rgb.data());
    std::vector<uint32_t> painted(kStride * kHeight, 0xDEADBEEF);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) painted[y * kStride + x] = 0;
    paint_dots(recorder.dots(), pens, painted.data(), kWidth, kHeight, kStride);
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
    // A deleted pen draws nothing; a width of 0 draws one pixel.
    for (uint32_t pixel : pixels) EXPECT_NE(pixel, xrgb_pixel(make_colour(77, 66, 55)));
    EXPECT_EQ(pixels[3 * kStride + 20], 0xFFFFFFu);
}

TEST(SoftwareCanvas, WithoutATargetNothingIsPainted) {
    SoftwarePens pens;
    const PenHandle pen = pens.create_pen(5, make_colour(9, 9, 9));
    PixelCanvas canvas(pens);
    canvas.select_pen(pen);
    canvas.move_to(1, 1);
    canvas.line_to(2, 1);  // no target: must not write anywhere
    SUCCEED();
}

}  // namespace
