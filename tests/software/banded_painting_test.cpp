// Dots painted in bands of rows on several threads are the dots painted one
// by one: the same pixels and the same tiles marked; and a frame that clears
// only what the frame before painted is the frame painted on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/step_workers.h"
#include "software/software_canvas.h"
#include "tests/software/fixed_numbers.h"

namespace {

// Styles of every kind a ramp can hold: the widths of small and large
// screens, a width of 0 and a negative one (one pixel), and a huge one.
struct Styles {
    static constexpr int32_t kKinds = 10;  // styles 0 to 9 of the widths below
    static constexpr int32_t kHuge = 10;   // a style far wider than any frame
    DotRamp ramp{};
    Styles() {
        const int32_t widths[kKinds] = {14, 1, 2, 7, 0, -3, 40, 3, 14, 9};
        for (std::size_t i = 0; i < kRampSize; ++i)
            ramp[i] = DotStyle{widths[i % kKinds], make_colour(static_cast<uint32_t>(20 + i * 4), 200,
                                                               static_cast<uint32_t>(255 - i * 3))};
        ramp[kHuge] = DotStyle{1000, make_colour(1, 2, 3)};
    }
};

// A crowded field: most dots in a few clusters (a later dot covers an
// earlier one again and again), some anywhere, some off the frame or at the
// ends of 32-bit coordinates, a style outside the ramp (which paints
// nothing) here and there and, where `with_huge` is set, now and then a
// style far wider than the frame.
std::vector<Dot> crowded_dots(int32_t width, int32_t height, std::size_t count, uint64_t seed,
                              bool with_huge = true) {
    pd_test::FixedNumbers n(seed);
    std::vector<Dot> dots;
    const int32_t cluster_x[] = {width / 3, width - 2, 1}, cluster_y[] = {height / 2, 3, height - 1};
    for (std::size_t i = 0; i < count; ++i) {
        Dot d{};
        const uint32_t kind = n.next() % 16;
        if (kind < 10) {
            const int c = static_cast<int>(kind % 3);
            d.x = cluster_x[c] + n.between(-20, 20);
            d.y = cluster_y[c] + n.between(-20, 20);
        } else if (kind < 14) {
            d.x = n.between(-30, width + 30);
            d.y = n.between(-30, height + 30);
        } else {
            const int32_t ends[] = {INT32_MIN, INT32_MAX - 1, -100000, 100000};
            d.x = kind == 14 ? ends[n.next() % 4] : n.between(0, width);
            d.y = kind == 15 ? ends[n.next() % 4] : n.between(0, height);
        }
        const int32_t outside[] = {-1, kRampSize, INT32_MIN};
        const uint32_t style = n.next() % (Styles::kKinds + 3);
        d.style = style < Styles::kKinds ? static_cast<int32_t>(style) : outside[style - Styles::kKinds];
        if (with_huge && n.next() % 700 == 0) d.style = Styles::kHuge;
        dots.push_back(d);
    }
    return dots;
}

// Rows longer than the frame, as in an XImage: what lies past the width
// must stay as it was.
constexpr std::size_t kStrideExtra = 5;
constexpr uint32_t kPastTheWidth = 0xDEADBEEF;

struct Picture {
    int32_t width, height;
    std::size_t stride;
    std::vector<uint32_t> pixels;
    TileMarks painted;
    Picture(int32_t w, int32_t h) : width(w), height(h), stride(static_cast<std::size_t>(w) + kStrideExtra) {
        pixels.assign(stride * static_cast<std::size_t>(h), kPastTheWidth);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * stride + x] = 0;
        painted.resize(w, h);
    }
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
};

// The pixels and marks of the dots drawn through draw_dots on `threads`
// workers (1: the caller alone).
Picture paint(const Styles& p, const std::vector<Dot>& dots, int32_t width, int32_t height, int threads) {
    Picture picture(width, height);
    PixelCanvas canvas;
    canvas.set_target(picture.pixels.data(), width, height, picture.stride);
    canvas.track(&picture.painted, nullptr);
    StepWorkers workers;
    workers.resize(threads);
    canvas.draw_dots(FrameDots{dots.data(), dots.size(), &p.ramp, threads > 1 ? &workers : nullptr});
    return picture;
}

struct BandCase {
    int32_t width, height;
    std::size_t dots;
    int threads;
};

const BandCase kBandCases[] = {
    {1920, 1080, 20000, 15}, {1920, 1080, 5000, 2}, {333, 211, 3001, 3}, {17, 33, 1500, 7},
    {1, 64, 1200, 4},        {640, 17, 2500, 16},   {64, 2000, 4000, 5}, {100, 100, 999, 4},  // below the minimum
};

TEST(BandedPainting, SamePixelsAndMarksAsOneByOne) {
    const Styles p;
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.dots) +
                     " dots, " + std::to_string(c.threads) + " threads");
        const std::vector<Dot> dots = crowded_dots(c.width, c.height, c.dots, 7 + c.dots);
        const Picture one = paint(p, dots, c.width, c.height, 1);
        const Picture banded = paint(p, dots, c.width, c.height, c.threads);
        ASSERT_EQ(banded.pixels, one.pixels);

        // The rasteriser of every other picture paints the same.
        std::vector<uint32_t> reference(one.pixels.size(), kPastTheWidth);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) reference[static_cast<std::size_t>(y) * one.stride + x] = 0;
        paint_dots(dots, p.ramp, reference.data(), c.width, c.height, one.stride);
        ASSERT_EQ(one.pixels, reference);

        // Every pixel painted lies in a tile marked, one by one and in bands,
        // and something was painted.
        std::size_t lit = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                if (one.at(x, y) != 0) {
                    ++lit;
                    for (const Picture* picture : {&one, &banded})
                        ASSERT_TRUE(picture->painted.marked(x / TileMarks::kTileWidth, y / TileMarks::kTileHeight))
                            << x << "," << y;
                }
        EXPECT_GT(lit, 0u);
    }
}

// The canvas paints a style's disc from offsets made once for its width;
// the rasteriser of every other picture computes each row. Every width up
// to beyond those kept, at places in the frame, on its edges and at the
// ends of 32-bit coordinates, paints the same pixels both ways.
TEST(BandedPainting, EveryDotWidthPaintsTheRasterisersDisc) {
    const int32_t width = 61, height = 47;
    const int32_t xs[] = {0, 1, 30, 59, 60, -3, 64, INT32_MIN, INT32_MAX - 1, -2000000000, 2000000000};
    const int32_t ys[] = {0, 23, 46, -5, 50, INT32_MIN, INT32_MAX - 1};
    for (int32_t dot_width = -2; dot_width <= 300; ++dot_width) {
        SCOPED_TRACE("width " + std::to_string(dot_width));
        DotRamp ramp{};
        ramp[3] = DotStyle{dot_width, make_colour(10, 20, 30)};
        for (int32_t x : xs)
            for (int32_t y : ys) {
                std::vector<uint32_t> canvas_pixels(static_cast<std::size_t>(width) * height, 0u);
                std::vector<uint32_t> reference(canvas_pixels);
                PixelCanvas canvas;
                canvas.set_target(canvas_pixels.data(), width, height, static_cast<std::size_t>(width));
                const Dot dot{x, y, 3};
                canvas.draw_dots(FrameDots{&dot, 1, &ramp});
                paint_dots({dot}, ramp, reference.data(), width, height, static_cast<std::size_t>(width));
                ASSERT_EQ(canvas_pixels, reference) << x << "," << y;
            }
    }
}

// Frames drawn one after another into the same pixels, each clearing what
// the frame before painted.
struct FrameSequence {
    Picture picture;
    TileMarks before;
    PixelCanvas canvas;
    StepWorkers workers;
    FrameSequence(int32_t width, int32_t height, int threads) : picture(width, height) {
        before.resize(width, height);
        canvas.set_target(picture.pixels.data(), width, height, picture.stride);
        workers.resize(threads);
    }
    void begin_frame(SurfaceGate* gate = nullptr) {
        std::swap(picture.painted, before);
        picture.painted.clear();
        canvas.track(&picture.painted, &before, gate);
    }
};

// Frames one after another into the same pixels, each clearing only what the
// frame before painted, against each painted alone on black.
TEST(BandedPainting, ClearingWhatTheFrameBeforePaintedLeavesTheFrameOnBlack) {
    const Styles p;
    const int32_t width = 500, height = 301;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FrameSequence kept(width, height, threads);
        // Big, then small, then none at all, then big again.
        const std::size_t counts[] = {3000, 1200, 0, 1100, 2500};
        for (std::size_t frame = 0; frame < std::size(counts); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const std::vector<Dot> dots = crowded_dots(width, height, counts[frame], 100 + frame, false);
            kept.begin_frame();
            kept.canvas.draw_dots(
                FrameDots{dots.data(), dots.size(), &p.ramp, threads > 1 ? &kept.workers : nullptr});
            kept.canvas.prepare_pixels();
            Picture alone(width, height);
            PixelCanvas fresh;
            fresh.set_target(alone.pixels.data(), width, height, alone.stride);
            fresh.draw_dots(FrameDots{dots.data(), dots.size(), &p.ramp});
            ASSERT_EQ(kept.picture.pixels, alone.pixels);
            // Black is left between the dots, where the frame before may have painted.
            EXPECT_NE(std::count(alone.pixels.begin(), alone.pixels.end(), 0u), 0);
        }
    }
}

// The surface's gate is passed once a frame, before its first pixel is
// cleared or painted, however the frame is drawn; a frame that draws
// nothing passes it when its pixels are made ready to show.
TEST(BandedPainting, TheGateIsPassedOnceBeforeTheFirstPixelIsWritten) {
    const Styles p;
    const int32_t width = 400, height = 250;
    struct WatchedGate final : SurfaceGate {
        const std::vector<uint32_t>* pixels = nullptr;
        std::vector<uint32_t> at_start;
        int passes = 0;
        bool untouched_when_passed = false;
        void wait_until_writable() override {
            ++passes;
            untouched_when_passed = *pixels == at_start;
        }
    };
    enum class Drawing { one_by_one, in_bands, nothing };
    const struct {
        Drawing drawing;
        std::size_t dots;
        const char* what;
    } cases[] = {{Drawing::one_by_one, 1, "a single dot"},
                 {Drawing::one_by_one, 300, "dots one by one"},
                 {Drawing::in_bands, 3000, "a list in bands"},
                 {Drawing::in_bands, 400, "a short list, one by one"},
                 {Drawing::nothing, 0, "no dot: only the clear"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameSequence frames(width, height, 4);
        PixelCanvas& canvas = frames.canvas;
        WatchedGate gate;
        gate.pixels = &frames.picture.pixels;
        std::vector<Dot> dots = crowded_dots(width, height, std::max<std::size_t>(c.dots, 1), 7, false);
        dots[0] = Dot{width / 2, height / 2, 0};  // one dot on the frame at least
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            gate.at_start = frames.picture.pixels;
            gate.passes = 0;
            frames.begin_frame(&gate);
            // The second frame clears what the first painted, and paints its dots elsewhere.
            for (Dot& d : dots)
                if (d.x >= 0 && d.x < width) d.x += 5 * frame;  // those at the ends of int32_t stay there
            if (frame == 0 || c.drawing != Drawing::nothing) {
                if (c.drawing == Drawing::one_by_one) {
                    // As a field without room for its list draws: a list of one dot at a time.
                    for (std::size_t i = 0; i < c.dots; ++i)
                        canvas.draw_dots(FrameDots{&dots[i], 1, &p.ramp});
                } else {
                    canvas.draw_dots(FrameDots{dots.data(), c.dots == 0 ? 1 : c.dots, &p.ramp, &frames.workers});
                }
            }
            canvas.prepare_pixels();
            canvas.prepare_pixels();
            EXPECT_EQ(gate.passes, 1);
            EXPECT_TRUE(gate.untouched_when_passed);
            EXPECT_NE(frames.picture.pixels, gate.at_start);
        }
    }
}

// A stop asked for during a huge frame cuts the drawing short, one by one
// and in bands: no more than the first 255 dots are painted.
TEST(BandedPainting, AnAbandonedListStopsWithinItsFirst256Dots) {
    const Styles p;
    const int32_t width = 300, height = 200;
    const std::vector<Dot> dots = crowded_dots(width, height, 3000, 5, false);
    const std::vector<Dot> first(dots.begin(), dots.begin() + 255);
    const Picture expected = paint(p, first, width, height, 1);
    std::vector<uint32_t> reference(expected.pixels.size(), kPastTheWidth);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) reference[static_cast<std::size_t>(y) * expected.stride + x] = 0;
    paint_dots(first, p.ramp, reference.data(), width, height, expected.stride);
    ASSERT_EQ(expected.pixels, reference);
    const std::atomic<bool> abandon{true};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Picture picture(width, height);
        PixelCanvas canvas;
        canvas.set_target(picture.pixels.data(), width, height, picture.stride);
        StepWorkers workers;
        workers.resize(threads);
        canvas.draw_dots(FrameDots{dots.data(), dots.size(), &p.ramp, threads > 1 ? &workers : nullptr, &abandon});
        // Bands stop at the same dot.
        EXPECT_EQ(picture.pixels, expected.pixels);
    }
}

}  // namespace
