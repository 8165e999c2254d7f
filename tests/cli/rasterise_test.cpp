#include <gtest/gtest.h>

#include "software/software_canvas.h"

namespace {

// A palette whose pen 1 is ramp index 1, `width` pixels wide.
FramePalette palette_with_pen(int32_t width) {
    FramePalette palette;
    palette.index_of_pen = {FramePalette::kNoPen, FramePalette::kFirstPen};
    palette.width_of_pen = {0, width};
    return palette;
}

struct Covered {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
};

Covered covered(const IndexedFrame& frame) {
    Covered c;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t index = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
            if (index == FramePalette::kBackground) continue;
            EXPECT_EQ(index, FramePalette::kFirstPen);
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
            ++c.pixels;
        }
    return c;
}

TEST(Rasterise, DiscsOfThePensWidthTimesTheScale) {
    struct Case {
        int32_t pen_width;
        double scale;
        int32_t x, y;
        Covered expected;
    };
    const Case cases[] = {
        {1, 1.0, 5, 4, {5, 4, 5, 4, 1}},         // one pixel
        {0, 1.0, 5, 4, {5, 4, 5, 4, 1}},         // a zero-width pen draws one pixel
        {2, 1.0, 5, 4, {4, 3, 5, 4, 4}},         // even: centred on the pixel's corner
        {3, 1.0, 5, 4, {4, 3, 6, 5, 9}},         // odd: centred on the pixel's centre
        {10, 1.0, 20, 20, {15, 15, 24, 24, 80}},  // exactly 10 across
        {3, 2.0, 5, 4, {8, 6, 13, 11, 32}},      // twice as large: 6 across
        {1, 0.5, 6, 4, {3, 2, 3, 2, 1}},         // never below one pixel
        {10, 1.0, 0, 0, {0, 0, 4, 4, 20}},       // cut at the picture's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.pen_width << " scale " << c.scale);
        IndexedFrame frame;
        rasterise({{c.x, c.y, 1}}, palette_with_pen(c.pen_width), 40, 30, c.scale, frame);
        const Covered got = covered(frame);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
        EXPECT_EQ(got.pixels, c.expected.pixels);
    }
}

TEST(Rasterise, PictureSizeAndPensOutsideTheRamp) {
    IndexedFrame frame;
    // Pen 2 is not in the palette and pen 0 is the context's own: neither shows.
    rasterise({{3, 2, 2}, {1, 1, 0}, {1000000, -5, 1}}, palette_with_pen(3), 7, 5, 0.5, frame);
    EXPECT_EQ(frame.width, 4);  // 3.5 rounds up
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(covered(frame).pixels, 0);
}

TEST(Rasterise, LaterDotsCoverEarlierOnes) {
    FramePalette palette = palette_with_pen(5);
    palette.index_of_pen.push_back(FramePalette::kFirstPen + 7);
    palette.width_of_pen.push_back(1);
    IndexedFrame frame;
    rasterise({{10, 10, 1}, {10, 10, 2}}, palette, 20, 20, 1.0, frame);
    EXPECT_EQ(frame.pixels[10 * 20 + 10], FramePalette::kFirstPen + 7);
    EXPECT_EQ(frame.pixels[10 * 20 + 9], FramePalette::kFirstPen);
}

TEST(FramePalette, BackgroundRampAndOverlay) {
    SoftwarePens pens;
    std::array<PenHandle, kRampSize> ramp{};
    for (int i = 0; i < kRampSize; ++i) ramp[i] = pens.create_pen(4, make_colour(i, 2 * i, 255 - i));
    pens.delete_pen(ramp[7]);  // a pen that is gone keeps its slot black
    const FramePalette palette = make_frame_palette(pens, ramp);
    EXPECT_EQ(palette.colours[FramePalette::kBackground], make_colour(0, 0, 0));
    EXPECT_EQ(palette.colours[FramePalette::kOverlay], make_colour(128, 255, 128));
    EXPECT_EQ(palette.colours[FramePalette::kFirstPen + 49], make_colour(49, 98, 206));
    EXPECT_EQ(palette.index_of(ramp[49]), FramePalette::kFirstPen + 49);
    EXPECT_EQ(palette.index_of(ramp[7]), FramePalette::kNoPen);
    EXPECT_EQ(palette.colours[FramePalette::kFirstPen + 7], make_colour(0, 0, 0));
    EXPECT_EQ(palette.index_of(9999), FramePalette::kNoPen);

    IndexedFrame frame{2, 1, {FramePalette::kFirstPen + 49, FramePalette::kOverlay}};
    uint8_t rgb[6];
    expand_to_rgb(frame, palette, rgb);
    const uint8_t expected[6] = {49, 98, 206, 128, 255, 128};
    EXPECT_TRUE(std::equal(rgb, rgb + 6, expected));
}

}  // namespace
