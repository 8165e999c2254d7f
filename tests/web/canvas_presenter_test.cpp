// The page's presenter over a recording canvas: a frame's pixels as the
// canvas's bytes, its text put after them in the order drawn, each frame
// starting black, and a repaint showing the last frame shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/web/page_fakes.h"
#include "web/canvas_presenter.h"

namespace {

using pd_test::CanvasPut;
using pd_test::FakeCanvas;

TEST(CanvasPresenter, PixelsBecomeOpaqueRgbaBytes) {
    struct Case {
        uint32_t xrgb;
        uint8_t red, green, blue;
    };
    const Case cases[] = {
        {0x00000000u, 0, 0, 0},          {0x00FF0000u, 255, 0, 0},  {0x0000FF00u, 0, 255, 0},
        {0x000000FFu, 0, 0, 255},        {0x00123456u, 0x12, 0x34, 0x56}, {0x00FFFFFFu, 255, 255, 255},
        {0xFF123456u, 0x12, 0x34, 0x56},  // the unused top byte
        {0x80000001u, 0, 0, 1},
    };
    std::vector<uint32_t> xrgb;
    for (const Case& c : cases) xrgb.push_back(c.xrgb);
    std::vector<uint8_t> rgba(xrgb.size() * 4, 0xEE);
    rgba_of_xrgb(xrgb.data(), xrgb.size(), rgba.data());
    for (std::size_t i = 0; i < xrgb.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rgba[4 * i], cases[i].red);
        EXPECT_EQ(rgba[4 * i + 1], cases[i].green);
        EXPECT_EQ(rgba[4 * i + 2], cases[i].blue);
        EXPECT_EQ(rgba[4 * i + 3], 255);
    }
}

class CanvasPresenterTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 7;
    static constexpr int32_t kHeight = 5;

    void SetUp() override {
        ramp[red] = DotStyle{1, make_colour(250, 1, 2)};
        ramp[green] = DotStyle{1, make_colour(3, 240, 4)};
        ramp[blue] = DotStyle{1, make_colour(5, 6, 230)};
        ramp[grey] = DotStyle{1, make_colour(0x12, 0x34, 0x56)};
        ScreenRect area{10, 20, 10 + kWidth, 20 + kHeight};  // a placement away from the origin
        presenter = presenters.open(1, area);
        ASSERT_NE(presenter, nullptr);
    }

    void draw(const std::vector<Dot>& dots) {
        FrameCanvas frame;
        ASSERT_EQ(presenter->begin_frame(frame), FrameStart::drawing);
        ASSERT_NE(frame.canvas, nullptr);
        EXPECT_EQ(frame.width, kWidth);
        EXPECT_EQ(frame.height, kHeight);
        frame.canvas->draw_dots(FrameDots{dots.data(), dots.size(), &ramp});
    }

    // The bytes the canvas should get: black but for the dots.
    std::vector<uint8_t> bytes_of(const std::vector<std::pair<Dot, Colour>>& dots) const {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        for (const auto& [dot, colour] : dots) {
            const std::size_t at = (static_cast<std::size_t>(dot.y) * kWidth + dot.x) * 4;
            rgba[at] = static_cast<uint8_t>(colour_red(colour));
            rgba[at + 1] = static_cast<uint8_t>(colour_green(colour));
            rgba[at + 2] = static_cast<uint8_t>(colour_blue(colour));
        }
        return rgba;
    }

    static CanvasPut pixels(std::vector<uint8_t> rgba) {
        CanvasPut put;
        put.rgba = std::move(rgba);
        put.width = kWidth;
        put.height = kHeight;
        return put;
    }
    static CanvasPut text(int32_t x, int32_t y, const std::string& text, Colour colour) {
        return CanvasPut::of_text(x, y, text, colour);
    }

    FakeCanvas canvas;
    CanvasPresenters presenters{canvas};
    std::unique_ptr<Presenter> presenter;
    DotRamp ramp{};
    static constexpr int32_t red = 0, green = 1, blue = 2, grey = 3;
};

TEST_F(CanvasPresenterTest, AFrameReachesTheCanvasAsItsBytesThenItsTextsInOrder) {
    draw({{0, 0, red}, {6, 0, green}, {0, 4, blue}, {6, 4, grey}, {3, 2, red}});
    presenter->draw_text(1, 2, "FPS: 60", kOverlayColour);
    presenter->draw_text(-3, 40, "second", make_colour(1, 2, 3));
    EXPECT_TRUE(canvas.puts.empty()) << "nothing is put before the frame is shown";
    ASSERT_EQ(presenter->show(), FrameShown::shown);

    const std::vector<uint8_t> want = bytes_of({{{0, 0, red}, make_colour(250, 1, 2)},
                                                {{6, 0, green}, make_colour(3, 240, 4)},
                                                {{0, 4, blue}, make_colour(5, 6, 230)},
                                                {{6, 4, grey}, make_colour(0x12, 0x34, 0x56)},
                                                {{3, 2, red}, make_colour(250, 1, 2)}});
    EXPECT_EQ(canvas.puts, (std::vector<CanvasPut>{pixels(want), text(1, 2, "FPS: 60", kOverlayColour),
                                                   text(-3, 40, "second", make_colour(1, 2, 3))}));
}

TEST_F(CanvasPresenterTest, EachFrameStartsBlackWithoutTheLastFramesTexts) {
    draw({{2, 1, red}});
    presenter->draw_text(0, 0, "first", kOverlayColour);
    presenter->show();
    canvas.puts.clear();

    draw({{4, 3, blue}});
    ASSERT_EQ(presenter->show(), FrameShown::shown);
    ASSERT_EQ(canvas.puts.size(), 1u) << "no text";
    EXPECT_FALSE(canvas.puts[0].is_text);
    EXPECT_EQ(canvas.last_pixels(), bytes_of({{{4, 3, blue}, make_colour(5, 6, 230)}}));
    EXPECT_EQ(canvas.misplaced_parts, 0);
}

TEST_F(CanvasPresenterTest, ShowAgainRepeatsTheLastFrameShown) {
    EXPECT_EQ(presenter->show_again(), FrameShown::not_now) << "no frame was shown yet";
    EXPECT_TRUE(canvas.puts.empty());

    draw({{1, 1, green}});
    presenter->draw_text(5, 6, "shown", kOverlayColour);
    presenter->show();
    const std::vector<CanvasPut> shown = canvas.puts;

    // A frame drawn but not yet shown does not reach a repaint.
    draw({{5, 3, red}});
    presenter->draw_text(0, 0, "not shown", kOverlayColour);
    canvas.puts.clear();
    ASSERT_EQ(presenter->show_again(), FrameShown::shown);
    EXPECT_EQ(canvas.puts, shown);
    canvas.puts.clear();
    ASSERT_EQ(presenter->show_again(), FrameShown::shown);
    EXPECT_EQ(canvas.puts, shown);

    // Once shown, it is the one repainted.
    canvas.puts.clear();
    presenter->show();
    const std::vector<CanvasPut> second = canvas.puts;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].text, "not shown");
    canvas.puts.clear();
    presenter->show_again();
    EXPECT_EQ(canvas.puts, second);
}

// The pixels are kept from frame to frame: each frame clears only what the
// frame before painted, turns only what changed into bytes again and puts
// only those parts on the canvas, which keeps the rest; after every frame
// shown, whatever frames were begun in between without being shown and
// whatever repaints came between, the canvas must show its dots alone on
// black, as if each frame had been put whole.
TEST(CanvasPresenter, EveryFrameShowsItsDotsAloneThoughOnlyItsChangesAreRedrawn) {
    constexpr int32_t kWidth = 300, kHeight = 140;
    DotRamp ramp{};
    for (std::size_t i = 0; i < kRampSize; ++i)
        ramp[i] = DotStyle{static_cast<int32_t>(1 + i % 9), make_colour(static_cast<uint32_t>(40 + 4 * i), 90, 200)};
    FakeCanvas canvas;
    CanvasPresenters presenters{canvas};
    std::unique_ptr<Presenter> presenter = presenters.open(1, ScreenRect{0, 0, kWidth, kHeight});
    ASSERT_NE(presenter, nullptr);
    uint64_t state = 99;
    const auto next = [&](uint32_t below) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<int32_t>((state >> 33) % below);
    };
    int parts_puts = 0;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::vector<Dot> dots;
        // Now and then none at all, and now and then so many that the frame
        // is put whole.
        const int32_t count = frame % 7 == 3 ? 0 : frame % 11 == 6 ? 400 : next(30);
        for (int32_t i = 0; i < count; ++i) dots.push_back(Dot{next(kWidth + 20) - 10, next(kHeight + 20) - 10, next(50)});
        FrameCanvas begun;
        ASSERT_EQ(presenter->begin_frame(begun), FrameStart::drawing);
        begun.canvas->draw_dots(FrameDots{dots.data(), dots.size(), &ramp});
        if (frame % 5 == 4) continue;  // begun and never shown: the next frame is drawn over it
        canvas.puts.clear();
        ASSERT_EQ(presenter->show(), FrameShown::shown);
        ASSERT_EQ(canvas.pixel_puts(), 1);
        const CanvasPut& put = canvas.puts.front();
        if (put.is_parts) {
            ++parts_puts;
            std::size_t covered = 0;
            for (const ScreenRect& part : put.parts)
                covered += static_cast<std::size_t>(part.right - part.left) * static_cast<std::size_t>(part.bottom - part.top);
            EXPECT_LT(covered, static_cast<std::size_t>(kWidth) * kHeight);
        }
        if (frame % 9 == 8) presenter->show_again();  // a repaint puts the same frame whole

        std::vector<uint32_t> alone(static_cast<std::size_t>(kWidth) * kHeight, 0u);
        paint_dots(dots, ramp, alone.data(), kWidth, kHeight, static_cast<std::size_t>(kWidth));
        std::vector<uint8_t> want(alone.size() * 4);
        rgba_of_xrgb(alone.data(), alone.size(), want.data());
        ASSERT_EQ(canvas.last_pixels(), want);
        ASSERT_EQ(canvas.misplaced_parts, 0);
    }
    EXPECT_GT(parts_puts, 20) << "the frames' changes are put as parts";
}

// The changed tiles go to the canvas as few rectangles: runs of tiles side
// by side in a row, and runs of the same columns in rows of tiles one under
// another as one rectangle.
TEST(CanvasPresenter, TheChangedTilesArePutAsFewRectangles) {
    constexpr int32_t kWidth = 100, kHeight = 45;  // the last row of tiles cut at 5 pixels
    constexpr int32_t tw = TileMarks::kTileWidth, th = TileMarks::kTileHeight;
    DotRamp ramp{};
    ramp[0] = DotStyle{1, make_colour(200, 100, 50)};
    FakeCanvas canvas;
    CanvasPresenters presenters{canvas};
    std::unique_ptr<Presenter> presenter = presenters.open(1, ScreenRect{0, 0, kWidth, kHeight});
    const auto frame_of = [&](const std::vector<Dot>& dots) {
        FrameCanvas begun;
        presenter->begin_frame(begun);
        begun.canvas->draw_dots(FrameDots{dots.data(), dots.size(), &ramp});
        canvas.puts.clear();
        presenter->show();
        return canvas.puts.front();
    };
    EXPECT_FALSE(frame_of({}).is_parts) << "the first frame is put whole";
    const auto equal = [](const std::vector<ScreenRect>& got, const std::vector<ScreenRect>& want) {
        return std::equal(got.begin(), got.end(), want.begin(), want.end(), [](const ScreenRect& a, const ScreenRect& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        });
    };
    // A column of dots two tiles wide through every row of tiles (one
    // rectangle down to the cut edge), two dots side by side in a row of
    // tiles (one run), and a dot in the last column.
    std::vector<Dot> dots;
    for (int32_t y = 0; y < kHeight; y += th) dots.push_back(Dot{tw - 1, y, 0}), dots.push_back(Dot{tw, y, 0});
    dots.push_back(Dot{3 * tw, th, 0});
    dots.push_back(Dot{4 * tw, th, 0});
    dots.push_back(Dot{kWidth - 1, 3 * th, 0});
    const CanvasPut put = frame_of(dots);
    ASSERT_TRUE(put.is_parts);
    EXPECT_TRUE(equal(put.parts, {{0, 0, 2 * tw, kHeight}, {3 * tw, th, 5 * tw, 2 * th}, {6 * tw, 3 * th, kWidth, 4 * th}}))
        << put.parts.size() << " parts";
    // The next frame, with nothing, puts where the last painted, and then nothing.
    EXPECT_TRUE(equal(frame_of({}).parts, put.parts));
    const CanvasPut none = frame_of({});
    EXPECT_TRUE(none.is_parts && none.parts.empty());
    EXPECT_EQ(canvas.misplaced_parts, 0);
}

TEST(CanvasPresenters, APlacementWithoutPixelsHasNoPresenter) {
    FakeCanvas canvas;
    CanvasPresenters presenters(canvas);
    for (const ScreenRect area : {ScreenRect{0, 0, 0, 5}, ScreenRect{0, 0, 5, 0}, ScreenRect{10, 10, 5, 20},
                                  ScreenRect{10, 10, 20, -5}}) {
        SCOPED_TRACE(std::to_string(area.left) + "," + std::to_string(area.top) + "," +
                     std::to_string(area.right) + "," + std::to_string(area.bottom));
        EXPECT_EQ(presenters.open(1, area), nullptr);
    }
    EXPECT_NE(presenters.open(1, ScreenRect{-3, -3, -2, -2}), nullptr);
}

}  // namespace
