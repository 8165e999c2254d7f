/*
 * Checks that dots become discs of the right place and size in a frame of palette indices, and
 * that a palette turns such a frame into RGB bytes. The tests hand a dot list, a palette, an
 * unscaled picture size and a scale to rasterise(), which fills the frame. They then read it
 * either through covered(), which boxes and counts the painted pixels, or at single positions. The
 * palette test also passes a small frame on to expand_to_rgb().
 */
#include <gtest/gtest.h>

#include "software/software_canvas.h"

namespace {

// A palette whose style 0 is `width` pixels wide.
FramePalette palette_with_style(int32_t width) {
    FramePalette palette;
    palette.widths[0] = width;
    return palette;
}

struct Covered {
    // The box includes its right and bottom pixels. The start values lose each min and max against
    // a real pixel, so the first painted one sets all four sides; with nothing painted they stay
    // and pixels is 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
};

Covered covered(const IndexedFrame& frame) {
    Covered c;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t index = frame.pixels[static_cast<std::size_t>(y * frame.width + x)];
            if (index == FramePalette::kBackground) continue;
            // Style 0 alone may show here, so a test with visible dots of another style has to
            // read the pixels itself.
            EXPECT_EQ(index, FramePalette::kFirstStyle);
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
            ++c.pixels;
        }
    return c;
}

TEST(Rasterise, DiscsOfTheStylesWidthTimesTheScale) {
    struct Case {
        int32_t dot_width;
        double scale;
        int32_t x, y;
        Covered expected;
    };
    // Expected are left, top, right, bottom and count. Width 3 at scale 2 is 6 across, centred on
    // (5.5 * 2, 4.5 * 2) = (11, 9), hence 8 to 13 and 6 to 11. The disc cut at the corner keeps a
    // quarter of its 80 pixels, 20.
    const Case cases[] = {
        {1, 1.0, 5, 4, {5, 4, 5, 4, 1}},         // one pixel
        {0, 1.0, 5, 4, {5, 4, 5, 4, 1}},         // a zero-width style draws one pixel
        {2, 1.0, 5, 4, {4, 3, 5, 4, 4}},         // even: centred on the pixel's corner
        {3, 1.0, 5, 4, {4, 3, 6, 5, 9}},         // odd: centred on the pixel's centre
        {10, 1.0, 20, 20, {15, 15, 24, 24, 80}},  // exactly 10 across
        {3, 2.0, 5, 4, {8, 6, 13, 11, 32}},      // twice as large: 6 across
        {1, 0.5, 6, 4, {3, 2, 3, 2, 1}},         // never below one pixel
        {10, 1.0, 0, 0, {0, 0, 4, 4, 20}},       // cut at the picture's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.dot_width << " scale " << c.scale);
        IndexedFrame frame;
        rasterise({{c.x, c.y, 0}}, palette_with_style(c.dot_width), 40, 30, c.scale, frame);
        const Covered got = covered(frame);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
        EXPECT_EQ(got.pixels, c.expected.pixels);
    }
}

TEST(Rasterise, PictureSizeAndStylesOutsideTheRamp) {
    IndexedFrame frame;
    // Styles 50 and -1 are not in the ramp: neither shows, nor a dot far off the picture.
    rasterise({{3, 2, 50}, {1, 1, -1}, {1000000, -5, 0}}, palette_with_style(3), 7, 5, 0.5, frame);
    EXPECT_EQ(frame.width, 4);  // 3.5 rounds up
    // 2.5 becomes 3, so a half goes up and not to the even number.
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(covered(frame).pixels, 0);
}

TEST(Rasterise, LaterDotsCoverEarlierOnes) {
    FramePalette palette = palette_with_style(5);
    palette.widths[7] = 1;
    IndexedFrame frame;
    rasterise({{10, 10, 0}, {10, 10, 7}}, palette, 20, 20, 1.0, frame);
    EXPECT_EQ(frame.pixels[10 * 20 + 10], FramePalette::kFirstStyle + 7);
    // The first dot spans columns 8 to 12, so beside the one-pixel dot it still shows.
    EXPECT_EQ(frame.pixels[10 * 20 + 9], FramePalette::kFirstStyle);
}

TEST(FramePalette, BackgroundRampAndOverlay) {
    DotRamp ramp{};
    // The three channels differ for each style checked below, so a swapped channel or a
    // neighbour's index would show.
    for (int i = 0; i < kRampSize; ++i) ramp[i] = DotStyle{4 + i, make_colour(i, 2 * i, 255 - i)};
    const FramePalette palette = make_frame_palette(ramp);
    EXPECT_EQ(palette.colours[FramePalette::kBackground], make_colour(0, 0, 0));
    EXPECT_EQ(palette.colours[FramePalette::kOverlay], make_colour(128, 255, 128));
    EXPECT_EQ(palette.colours[FramePalette::kFirstStyle + 49], make_colour(49, 98, 206));
    EXPECT_EQ(palette.colours[FramePalette::kFirstStyle + 7], make_colour(7, 14, 248));
    EXPECT_EQ(palette.widths[0], 4);
    EXPECT_EQ(palette.widths[49], 53);
    // Equal colours keep their own indices: a frame's bytes tell the styles apart.
    IndexedFrame same;
    DotRamp flat{};
    for (DotStyle& style : flat) style = DotStyle{3, make_colour(9, 9, 9)};
    rasterise({{1, 1, 0}, {5, 1, 49}}, make_frame_palette(flat), 8, 3, 1.0, same);
    EXPECT_EQ(same.pixels[1 * 8 + 1], FramePalette::kFirstStyle);
    EXPECT_EQ(same.pixels[1 * 8 + 5], FramePalette::kFirstStyle + 49);

    IndexedFrame frame{2, 1, {FramePalette::kFirstStyle + 49, FramePalette::kOverlay}};
    uint8_t rgb[6];
    expand_to_rgb(frame, palette, rgb);
    const uint8_t expected[6] = {49, 98, 206, 128, 255, 128};
    EXPECT_TRUE(std::equal(rgb, rgb + 6, expected));
}

}  // namespace
