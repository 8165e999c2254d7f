#include <gtest/gtest.h>

#include "tools/sim_cli/yuv420.h"

namespace {

FramePalette palette_of(std::initializer_list<Colour> colours) {
    FramePalette palette;
    int i = 0;
    for (Colour c : colours) palette.colours[i++] = c;
    return palette;
}

// Each colour as a 2 x 2 frame: one Y, Cb and Cr.
TEST(Yuv420, Bt709LimitedRangeOfPureColours) {
    struct Case {
        Colour colour;
        int y, cb, cr;
    };
    const Case cases[] = {
        {make_colour(0, 0, 0), 16, 128, 128},      {make_colour(255, 255, 255), 235, 128, 128},
        {make_colour(255, 0, 0), 63, 102, 240},    {make_colour(0, 255, 0), 173, 42, 26},
        {make_colour(0, 0, 255), 32, 240, 118},    {make_colour(128, 255, 128), 204, 85, 77},
    };
    for (const Case& c : cases) {
        const Bt709Palette yuv = bt709_palette(palette_of({c.colour}));
        const IndexedFrame frame{2, 2, {0, 0, 0, 0}};
        uint8_t y[4], cb[1], cr[1];
        frame_to_yuv420(frame, yuv, y, 2, cb, 1, cr, 1);
        SCOPED_TRACE(testing::Message() << "colour " << c.colour);
        for (uint8_t luma : y) EXPECT_EQ(luma, c.y);
        EXPECT_EQ(cb[0], c.cb);
        EXPECT_EQ(cr[0], c.cr);
    }
}

TEST(Yuv420, ChromaIsTheMeanOfEachTwoByTwoBlock) {
    // Red and blue in the left block, all black in the right one; strides wider than the rows.
    const Bt709Palette yuv = bt709_palette(palette_of({make_colour(0, 0, 0), make_colour(255, 0, 0), make_colour(0, 0, 255)}));
    const IndexedFrame frame{4, 2, {1, 2, 0, 0, 2, 1, 0, 0}};
    uint8_t y[2 * 6] = {}, cb[3] = {}, cr[3] = {};
    frame_to_yuv420(frame, yuv, y, 6, cb, 3, cr, 3);
    const uint8_t expected_y[12] = {63, 32, 16, 16, 0, 0, 32, 63, 16, 16, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(y[i], expected_y[i]) << i;
    EXPECT_EQ(cb[0], 171);  // (102.34 + 240) / 2, rounded
    EXPECT_EQ(cr[0], 179);  // (240 + 117.73) / 2, rounded
    EXPECT_EQ(cb[1], 128);
    EXPECT_EQ(cr[1], 128);
    EXPECT_EQ(cb[2], 0);  // beyond the row: untouched
}

}  // namespace
