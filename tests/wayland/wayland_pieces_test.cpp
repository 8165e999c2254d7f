// The Wayland program's pieces that need no compositor: which buffers may
// be written, what a commit damages when frames alternate between buffers,
// the overlay's glyphs, the options, a surface's size at an output's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "software/software_canvas.h"
#include "wayland/buffer_slots.h"
#include "wayland/buffered_frames.h"
#include "wayland/idle_watch.h"
#include "wayland/overlay_font.h"
#include "wayland/surface_damage.h"
#include "wayland/surface_scale.h"
#include "wayland/wayland_options.h"

namespace {

// ---------------------------------------------------------------------------
// Buffer slots.

TEST(BufferSlots, AHeldBufferIsNeverOfferedAndTheOldestFreeOneIs) {
    // Walks one pair of slots through commit and release, then grows the set to its limit. A slot
    // is an index; -1 stands for none, both from free_slot() and from add().
    BufferSlots slots(2);
    EXPECT_EQ(slots.free_slot(), 0);
    slots.committed(0);
    EXPECT_TRUE(slots.held(0));
    EXPECT_EQ(slots.free_slot(), 1);
    slots.committed(1);
    EXPECT_EQ(slots.free_slot(), -1) << "both held by the compositor";
    slots.released(1);
    EXPECT_EQ(slots.free_slot(), 1);
    // Slot 1 came back first, yet slot 0 is offered next: the order of the commits decides, not
    // that of the releases.
    slots.released(0);
    EXPECT_EQ(slots.free_slot(), 0) << "committed longest ago";
    EXPECT_TRUE(slots.ever_committed(0));
    const int third = slots.add();
    EXPECT_EQ(third, 2);
    // A new slot counts as never committed, and the choice below rests on that: 2 is taken before
    // 0 and 1, which are free as well.
    EXPECT_FALSE(slots.ever_committed(third));
    EXPECT_EQ(slots.free_slot(), 2) << "a buffer never committed comes first";
    // Two slots at the start and two added make four, so the next add() is refused and the count
    // stays.
    slots.add();
    EXPECT_EQ(slots.add(), -1) << "at most " << BufferSlots::kMostBuffers;
    EXPECT_EQ(slots.count(), BufferSlots::kMostBuffers);
    // A release of a slot not held, or out of range, changes nothing.
    slots.released(7);
    // An index out of range must be ignored, not used to reach into the slots; slot 2 was never
    // committed and so is still not held.
    slots.committed(-1);
    EXPECT_FALSE(slots.held(2));
}

// ---------------------------------------------------------------------------
// Frames in alternating buffers: each buffer must hold its frame whole, and
// a compositor that takes from each commit only the damaged pixels must
// show every frame whole.

constexpr int32_t kWidth = 100;
// Neither side is a whole number of 16 x 8 tiles: 100 is 6 * 16 + 4 and 60 is 7 * 8 + 4. The last
// column and row are cut, which exercises the clipping at the edges.
constexpr int32_t kHeight = 60;

// Widths run 1, 2, 3, 4 and repeat. The colours differ from style to style and none is black, so a
// pixel left over from an earlier frame can't pass for a right one. The sums never carry from one
// channel into the next: style 49 is 0xA38261.
DotRamp test_ramp() {
    DotRamp ramp{};
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = DotStyle{1 + static_cast<int32_t>(i % 4), static_cast<Colour>(0x102030 + 0x030201 * i)};
    return ramp;
}

// A frame's dots: a few spots moving along fixed paths, frame by frame.
std::vector<Dot> frame_dots(int frame) {
    // A pure function of the frame number, so a failure repeats. x runs from -3 to 102, which lets
    // dots lie across or beyond the left and right edges, while y stays inside the picture. The
    // factor i + 1 gives the six dots different downward steps, so they do not move as one block.
    std::vector<Dot> dots;
    for (int i = 0; i < 6; ++i)
        dots.push_back(Dot{(7 + 13 * i + 9 * frame) % (kWidth + 6) - 3, (5 + 11 * i + 4 * frame * (i + 1)) % kHeight,
                           (i * 9 + frame) % kRampSize});
    // Frames 3, 8 and 13 have no dots. They must still erase what their buffer held and damage
    // what the screen shows, with no new paint to cover for a mistake.
    if (frame % 5 == 3) dots.clear();  // an empty frame now and then
    return dots;
}

// The reference picture: painted onto fresh black with no tiles tracked and no earlier frame, so
// it can't share a mistake in the bookkeeping under test.
std::vector<uint32_t> painted_alone(const std::vector<Dot>& dots, const DotRamp& ramp) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0);
    paint_dots(dots, ramp, pixels.data(), kWidth, kHeight, kWidth);
    return pixels;
}

// Runs frames into the buffers in the order given and checks the buffer and
// the compositor's picture after each commit. A copying compositor lets a
// buffer go as soon as it has taken the damaged pixels; otherwise it holds
// the buffer it shows until the next commit.
void run_frames(const std::vector<int>& order, int buffers, bool copying) {
    // Three pictures are kept: what each buffer holds, what the screen shows, and what a frame
    // painted alone looks like. A buffer that is wrong points to clearing or painting; a wrong
    // screen over a right buffer points to damage that is too small. ASSERT leaves this function
    // at the first failure, so later frames are not judged on a broken state.
    const DotRamp ramp = test_ramp();
    BufferedFrames frames(kWidth, kHeight);
    std::vector<std::vector<uint32_t>> pixels;
    for (int i = 0; i < buffers; ++i) {
        ASSERT_EQ(frames.add_buffer(), i);
        // Whatever was in the memory before: the first frame clears it all.
        pixels.emplace_back(static_cast<std::size_t>(kWidth) * kHeight, 0xABCDEFu);
    }
    // The screen's filling differs from that of the buffers and from black, so any pixel the first
    // commit fails to damage is found.
    std::vector<uint32_t> screen(static_cast<std::size_t>(kWidth) * kHeight, 0x123456u);
    PixelCanvas canvas;
    std::vector<DamageRect> damage;
    // The slot the compositor still shows, or -1 when it holds none.
    int held = -1;
    for (std::size_t frame = 0; frame < order.size(); ++frame) {
        const int slot = order[frame];
        // Checks the order given as much as the code: a compositor that holds the shown buffer
        // rules out the same slot twice running, which is why such orders appear with copying
        // alone.
        ASSERT_FALSE(frames.slots().held(slot)) << "frame " << frame;
        // The order for each frame: begin() hands out the slot's tile marks, the canvas gets its
        // target and those marks, paints and prepares the pixels, and commit() turns the marks
        // into damage. The marks belong to this slot, so the target has to be the same slot's
        // pixels.
        ChangedTiles& changes = frames.begin(slot);
        std::vector<uint32_t>& target = pixels[static_cast<std::size_t>(slot)];
        canvas.set_target(target.data(), kWidth, kHeight, kWidth);
        canvas.track(&changes.painted(), &changes.painted_before());
        const std::vector<Dot> dots = frame_dots(static_cast<int>(frame));
        canvas.draw_dots(FrameDots{dots.data(), dots.size(), &ramp});
        canvas.prepare_pixels();
        frames.commit(slot, damage);
        // The compositor takes the damaged pixels, then lets the buffer it held go.
        for (const DamageRect& rect : damage) {
            // Checked before the copy, since a rectangle past the right edge would run on into the
            // next row and one past the bottom would read outside the vectors.
            ASSERT_GE(rect.x, 0);
            ASSERT_GE(rect.y, 0);
            ASSERT_LE(rect.x + rect.width, kWidth);
            ASSERT_LE(rect.y + rect.height, kHeight);
            for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
                for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
                    screen[at] = target[at];
                }
        }
        // With a holding compositor, the earlier buffer comes back only after the new commit, so
        // it could not have been reused for this frame.
        if (held >= 0 && held != slot) frames.release(held);
        held = slot;
        // The damaged pixels are already on the screen, so the buffer just committed is free for
        // the very next frame, and nothing is left for the release above.
        if (copying) {
            frames.release(slot);
            held = -1;
        }
        const std::vector<uint32_t> expected = painted_alone(dots, ramp);
        ASSERT_EQ(target, expected) << "the buffer of frame " << frame << " (slot " << slot << ")";
        ASSERT_EQ(screen, expected) << "the picture after frame " << frame << " (slot " << slot << ")";
    }
}

// Each order stresses a different age of buffer, from the frame just shown to one several frames
// old. The older the content, the more its stale tiles differ from those on the screen.
TEST(BufferedFrames, EveryFrameIsWholeInItsBufferAndOnTheScreen) {
    struct Case {
        const char* what;
        int buffers;
        bool copying;
        std::vector<int> order;
    };
    // Where slots 0 to 3 come first in turn, slot 3 has its first use at frame 3, an empty frame;
    // in the copied pair the same happens to slot 1. Junk must then be cleared though nothing is
    // painted. In the case of three buffers, slot 2 waits until frame 4.
    const Case cases[] = {
        {"two buffers in turn", 2, false, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"one buffer again and again, copied at once", 2, true, {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1}},
        {"three buffers, one left out for a while", 3, false, {0, 1, 0, 1, 2, 0, 1, 2, 1, 0, 2, 0, 1, 2, 0}},
        {"four buffers, in turn and back", 4, false, {0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 0, 1, 3, 0}},
        {"four buffers, copied at once", 4, true, {0, 1, 2, 3, 3, 3, 0, 2, 2, 1, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_frames(c.order, c.buffers, c.copying);
    }
}

// Marks single pixels by hand, without a canvas, so that each damaged rectangle can be traced to
// one mark.
TEST(BufferedFrames, DamageIsWholeFirstAndForANewBufferThenOnlyWhatChanged) {
    BufferedFrames frames(kWidth, kHeight);
    std::vector<DamageRect> damage;
    const std::vector<DamageRect> whole{{0, 0, kWidth, kHeight}};
    frames.add_buffer();
    frames.add_buffer();
    // Pixel (20, 10) lies in the tile at (16, 8). That tile must not turn up in the third frame's
    // damage, although slot 0 is used again there.
    frames.begin(0).painted().mark(20, 10, 20, 10);
    frames.commit(0, damage);
    EXPECT_EQ(damage, whole) << "the first frame";
    frames.release(0);
    frames.begin(1).painted().mark(40, 30, 40, 30);
    frames.commit(1, damage);
    EXPECT_EQ(damage, whole) << "a buffer the compositor never had";
    // Pixel (70, 50) is in column 70 / 16 = 4 and row 50 / 8 = 6, the tile at (64, 48). The frame
    // on the screen marked (40, 30), the tile at (32, 24).
    frames.begin(0).painted().mark(70, 50, 70, 50);
    frames.commit(0, damage);
    // The tiles this frame painted and those the frame shown (slot 1's) painted;
    // not those of the frame before in this buffer, which the screen no longer shows.
    const std::vector<DamageRect> changed{{32, 24, 16, 8}, {64, 48, 16, 8}};
    EXPECT_EQ(damage, changed);
    frames.release(1);
    // Nothing is marked this time. Slot 1's own old tile at (32, 24) left the screen with the
    // frame before, so only the tile at (64, 48) has to be wiped there.
    frames.begin(1);
    frames.commit(1, damage);
    const std::vector<DamageRect> cleared{{64, 48, 16, 8}};
    EXPECT_EQ(damage, cleared) << "an empty frame damages what the frame shown painted";
}

// Goes from many separate runs, through runs that join, to more than the list will hold. The tile
// grid of 1000 x 50 pixels has 63 columns and 7 rows; the last column is 8 pixels wide and the
// last row 2 high.
TEST(SurfaceDamage, PastTheMostRectanglesTheWholeIsDamagedAndEdgesAreClipped) {
    TileMarks now, before;
    DamageScratch scratch;
    std::vector<DamageRect> damage;
    now.resize(1000, 50);
    before.resize(1000, 50);
    // Every other tile of every row: 32 runs a row, each under the same run in
    // the row above: 32 columns of tiles.
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t column = 0; column < 63; column += 2)
            now.mark(column * 16, row * 8, column * 16, row * 8);
    // Seven rows of 32 runs shrink to 32 rectangles, because a run continues the rectangle above
    // it when both cover the same columns. The last starts at 62 * 16 = 992 and is cut to 1000 -
    // 992 = 8 wide.
    frame_damage(now, before, false, 1000, 50, scratch, damage);
    EXPECT_EQ(damage.size(), 32u);
    EXPECT_EQ(damage.front(), (DamageRect{0, 0, 16, 50}));
    EXPECT_EQ(damage.back(), (DamageRect{992, 0, 8, 50})) << "the last tile cut at the frame's edges";
    // Odd tiles in the first row of the other frame fill the gaps there. That row becomes a single
    // run 1000 wide, which no longer matches the columns beneath, so those start again at y = 8
    // with a height of 50 - 8 = 42.
    for (int32_t column = 1; column < 64; column += 2) before.mark(column * 16, 0, column * 16, 0);
    frame_damage(now, before, false, 1000, 50, scratch, damage);
    EXPECT_EQ(damage.front(), (DamageRect{0, 0, 1000, 8})) << "a row of runs from either frame becomes one";
    EXPECT_EQ(damage.size(), 33u) << "the whole first row, then 32 columns under it";
    EXPECT_EQ(damage[1], (DamageRect{0, 8, 16, 42}));
    before.clear();
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t column = 0; column < 63; column += 2) before.mark(column * 16, row * 8, column * 16, row * 8);
    // The parts are swapped: the even columns are now in the earlier frame and the odd ones in the
    // present one. Neither has two neighbouring tiles, so one rectangle can come out only if the
    // marks are united before runs are sought.
    now.clear();
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t column = 1; column < 62; column += 2) now.mark(column * 16, row * 8 + 1, column * 16, row * 8 + 1);
    // Runs join across the two: one a row, and the rows one rectangle.
    frame_damage(now, before, false, 1000, 50, scratch, damage);
    EXPECT_EQ(damage, (std::vector<DamageRect>{{0, 0, 1000, 50}}));
    TileMarks many;
    // One row of 600 tiles, every other one marked, gives 300 runs with nothing above or below to
    // join. The 33 rectangles earlier were still listed one by one; this many are not.
    many.resize(16 * 600, 8);
    for (int32_t column = 0; column < 600; column += 2) many.mark(column * 16, 0, column * 16, 0);
    TileMarks none;
    none.resize(16 * 600, 8);
    frame_damage(many, none, false, 16 * 600, 8, scratch, damage);
    EXPECT_EQ(damage, (std::vector<DamageRect>{{0, 0, 16 * 600, 8}})) << "300 runs: the whole";
    // The marks are the same 300 runs, but a width of 0 comes first: an empty list, not a
    // whole-frame rectangle of no size.
    frame_damage(many, none, false, 0, 8, scratch, damage);
    EXPECT_TRUE(damage.empty()) << "a frame without pixels";
}

TEST(SurfaceDamage, RunsOfTheSameColumnsOneUnderAnotherAreOneRectangleOthersStayApart) {
    struct Case {
        const char* what;
        std::vector<ScreenRect> marked;  // tiles marked (pixel boxes), in the frame now
        std::vector<DamageRect> wanted;
    };
    // Boxes include their last pixel and damage is given as x, y, width and height. The box 20 to
    // 40 by 10 to 20 touches columns 1 and 2 and rows 1 and 2, so it becomes {16, 8, 32, 16}.
    const Case cases[] = {
        {"a spot over four tiles: one rectangle", {{20, 10, 40, 20}}, {{16, 8, 32, 16}}},
        {"two spots side by side in the same rows: apart", {{0, 0, 10, 15}, {64, 0, 70, 15}},
         {{0, 0, 16, 16}, {64, 0, 16, 16}}},
        {"different columns below: apart", {{0, 0, 20, 7}, {0, 8, 10, 15}}, {{0, 0, 32, 8}, {0, 8, 16, 8}}},
        {"a row of tiles between: apart", {{0, 0, 10, 7}, {0, 16, 10, 23}}, {{0, 0, 16, 8}, {0, 16, 16, 8}}},
        {"one under the second of two runs", {{0, 0, 10, 7}, {32, 0, 40, 7}, {32, 8, 40, 15}},
         {{0, 0, 16, 8}, {32, 0, 16, 16}}},
        {"a column of three rows", {{48, 8, 50, 30}}, {{48, 8, 16, 24}}},
    };
    for (const Case& c : cases) {
        TileMarks now, before;
        now.resize(200, 64);
        before.resize(200, 64);
        for (const ScreenRect& box : c.marked) now.mark(box.left, box.top, box.right, box.bottom);
        DamageScratch scratch;
        std::vector<DamageRect> damage;
        // The marks of the earlier frame stay empty, so the result comes from the boxes alone. The
        // comparison also fixes the order of the list: by top edge, then from left to right.
        frame_damage(now, before, false, 200, 64, scratch, damage);
        EXPECT_EQ(damage, c.wanted) << c.what;
    }
}

// ---------------------------------------------------------------------------
// A surface's buffer at its output's scale.

TEST(SurfaceScale, FractionalOutputsGetDeviceSizedBuffersInAViewportIntegerOnesABufferScale) {
    struct Case {
        const char* what;
        OutputScale output;  // wl_output's scale, the mode, xdg_output's logical size
        int32_t logical_width, logical_height;
        bool viewporter;
        SurfaceGeometry wanted;  // buffer size, buffer scale, viewport destination
    };
    // The fractional scale is the mode over the logical size, 1920 / 1280 = 1.5, not the rounded 2
    // that wl_output reports. For the window, 301 * 1.5 = 451.5 gives 452 and 201 * 1.5 = 301.5
    // gives 302. Rows with a viewport have a buffer scale of 1, so the two never scale the same
    // surface twice; a destination of 0 x 0 means no viewport.
    const Case cases[] = {
        {"1.5: the output's logical size is its mode exactly", {2, 1920, 1080, 1280, 720}, 1280, 720, true,
         {1920, 1080, 1, 1280, 720}},
        {"1.25 of an odd mode", {2, 1000, 800, 800, 640}, 800, 640, true, {1000, 800, 1, 800, 640}},
        {"a window at 1.5, halves rounded up", {2, 1920, 1080, 1280, 720}, 301, 201, true, {452, 302, 1, 301, 201}},
        {"1.5 without a viewporter: the integer scale, as before", {2, 1920, 1080, 1280, 720}, 1280, 720, false,
         {2560, 1440, 2, 0, 0}},
        {"integer 2: a buffer scale, no viewport", {2, 800, 600, 400, 300}, 400, 300, true, {800, 600, 2, 0, 0}},
        {"integer 1", {1, 1024, 768, 1024, 768}, 1024, 768, true, {1024, 768, 1, 0, 0}},
        {"logical size unknown: the integer scale", {2, 1920, 1080, 0, 0}, 960, 540, true, {1920, 1080, 2, 0, 0}},
        {"below 1 (0.5): device pixels still", {1, 960, 540, 1920, 1080}, 1920, 1080, true, {960, 540, 1, 1920, 1080}},
    };
    for (const Case& c : cases) {
        const SurfaceGeometry got = surface_geometry(c.logical_width, c.logical_height, c.output, c.viewporter);
        EXPECT_EQ(got.width, c.wanted.width) << c.what;
        EXPECT_EQ(got.height, c.wanted.height) << c.what;
        EXPECT_EQ(got.buffer_scale, c.wanted.buffer_scale) << c.what;
        EXPECT_EQ(got.viewport_width, c.wanted.viewport_width) << c.what;
        EXPECT_EQ(got.viewport_height, c.wanted.viewport_height) << c.what;
    }
    EXPECT_DOUBLE_EQ((OutputScale{2, 1920, 1080, 1280, 720}.across()), 1.5);
    // 800 / 400 is exactly the reported 2, so a buffer scale is enough and no viewport is called
    // for.
    EXPECT_FALSE((OutputScale{2, 800, 600, 400, 300}.fractional()));
    EXPECT_TRUE((OutputScale{2, 1920, 1080, 1280, 720}.fractional()));
}

// ---------------------------------------------------------------------------
// The overlay's glyphs: every character the overlay's texts hold has one.

TEST(OverlayFont, TheOverlayTextsHaveEveryGlyphAndStayInTheirCells) {
    for (const char c : std::string("FPS: 0123456789 / CPU:-")) {
        // A space has no glyph by design, so code that draws text has to expect a null pointer for
        // it.
        if (c == ' ') {
            EXPECT_EQ(overlay_glyph(c), nullptr);
            continue;
        }
        const uint8_t* rows = overlay_glyph(c);
        ASSERT_NE(rows, nullptr) << c;
        bool any = false;
        for (int row = 0; row < kOverlayGlyphHeight; ++row) {
            // A row keeps its dots in the low kOverlayGlyphWidth bits; a bit above them would
            // spill into the next character's space.
            EXPECT_EQ(rows[row] >> kOverlayGlyphWidth, 0) << c;
            any = any || rows[row] != 0;
        }
        EXPECT_TRUE(any) << c;
    }
    int32_t right = 0, bottom = 0, cells = 0;
    // The callback gets the top left corner of each lit cell, a square of kOverlayCell pixels, so
    // adding the cell's size gives the outer edge.
    for_each_text_cell(5, 3, "FPS: 60", [&](int32_t x, int32_t y) {
        right = std::max(right, x + kOverlayCell);
        bottom = std::max(bottom, y + kOverlayCell);
        EXPECT_GE(x, 5);
        EXPECT_GE(y, 3);
        ++cells;
    });
    EXPECT_GT(cells, 0);
    // "FPS: 60" has 7 characters, the space included, and each takes the glyph's width plus one
    // column of gap. The bound counts the gap after the last one too.
    EXPECT_LE(right, 5 + 7 * (kOverlayGlyphWidth + 1) * kOverlayCell);
    EXPECT_LE(bottom, 3 + kOverlayGlyphHeight * kOverlayCell);
}

// ---------------------------------------------------------------------------
// Options.

std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(WaylandOptions, ModesSettingsAndErrors) {
    struct Case {
        std::vector<std::string> arguments;
        WaylandMode mode;
        std::string error;  // empty: none
    };
    // One dash works like two, and of --window and --fullscreen the later wins. --idle and
    // --wallpaper stand alone: the message names the one that can't be combined, whichever came
    // first, and names --wallpaper when both are given. After --idle, another option is not taken
    // as its value, so the error is about the missing number.
    const Case cases[] = {
        {{}, WaylandMode::window, ""},
        {words({"--window"}), WaylandMode::window, ""},
        {words({"-fullscreen"}), WaylandMode::fullscreen, ""},
        {words({"--window", "--fullscreen"}), WaylandMode::fullscreen, ""},
        {words({"--fullscreen=1"}), WaylandMode::window, "--fullscreen takes no value"},
        {words({"--root"}), WaylandMode::window, "unknown option '--root'"},
        {words({"stray"}), WaylandMode::window, "unexpected argument 'stray'"},
        {words({"--dot-num"}), WaylandMode::window, "--dot-num needs a value"},
        {words({"--delay", "0"}), WaylandMode::window,
         "--delay: '0' is not a whole number of microseconds from 1 to 2147483647"},
        {words({"--fps=yes"}), WaylandMode::window, "--fps takes no value"},
        {words({"--wallpaper"}), WaylandMode::wallpaper, ""},
        {words({"--wallpaper=1"}), WaylandMode::window, "--wallpaper takes no value"},
        {words({"--idle", "1"}), WaylandMode::idle, ""},
        {words({"-idle=86400"}), WaylandMode::idle, ""},
        {words({"--idle", "0"}), WaylandMode::window, "--idle: '0' is not a whole number of seconds from 1 to 86400"},
        {words({"--idle", "86401"}), WaylandMode::window,
         "--idle: '86401' is not a whole number of seconds from 1 to 86400"},
        {words({"--idle", "2.5"}), WaylandMode::window, "--idle: '2.5' is not a whole number of seconds from 1 to 86400"},
        {words({"--idle", " 5"}), WaylandMode::window, "--idle: ' 5' is not a whole number of seconds from 1 to 86400"},
        {words({"--idle"}), WaylandMode::window, "--idle needs a number of seconds"},
        {words({"--idle", "--fullscreen"}), WaylandMode::window, "--idle needs a number of seconds"},
        {words({"--idle", "5", "--fullscreen"}), WaylandMode::window,
         "--idle goes with no other of --window, --fullscreen, --wallpaper and --idle"},
        {words({"--window", "--idle", "5"}), WaylandMode::window,
         "--idle goes with no other of --window, --fullscreen, --wallpaper and --idle"},
        {words({"--wallpaper", "--idle", "5"}), WaylandMode::window,
         "--wallpaper goes with no other of --window, --fullscreen, --wallpaper and --idle"},
        {words({"--fullscreen", "--wallpaper"}), WaylandMode::window,
         "--wallpaper goes with no other of --window, --fullscreen, --wallpaper and --idle"},
    };
    for (const Case& c : cases) {
        const ParsedWaylandOptions parsed = parse_wayland_options(c.arguments);
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(parsed.error, c.error);
        // A mode is compared only when parsing succeeded; in the rows with an error, the mode
        // column has no effect.
        if (c.error.empty()) {
            EXPECT_EQ(parsed.options.mode, c.mode);
        }
    }
    EXPECT_TRUE(parse_wayland_options(words({"-h"})).help);
    EXPECT_EQ(parse_wayland_options(words({"--idle", "1"})).options.idle_seconds, 1);
    EXPECT_EQ(parse_wayland_options(words({"--idle=86400"})).options.idle_seconds, 86400);
    EXPECT_EQ(parse_wayland_options(words({"--idle", "300", "--dot-num", "10"})).options.idle_seconds, 300);
    // The settings as the X11 program reads them, in order: --delay's rate first.
    const ParsedWaylandOptions settings =
        parse_wayland_options(words({"--dot-num", "400", "--fps", "--delay=20000", "--color1", "#7d7d64"}));
    ASSERT_EQ(settings.error, "");
    // Stops here if the count is off, because the lines below index the first four entries.
    ASSERT_EQ(settings.options.settings.size(), 4u);
    // --delay was given third but is listed first, turned into a rate: 1000000 / 20000
    // microseconds = 50 frames a second. The other three keep their order from the command line.
    EXPECT_EQ(settings.options.settings[0].id, SettingId::targetfps);
    EXPECT_EQ(settings.options.settings[0].integer, 50);
    EXPECT_EQ(settings.options.settings[1].id, SettingId::dot_num);
    EXPECT_EQ(settings.options.settings[1].integer, 400);
    EXPECT_EQ(settings.options.settings[2].id, SettingId::showfps);
    EXPECT_EQ(settings.options.settings[3].id, SettingId::color1);
    const std::string usage = wayland_usage_text();
    EXPECT_NE(usage.find("--fullscreen"), std::string::npos);
    EXPECT_NE(usage.find("--wallpaper"), std::string::npos);
    EXPECT_NE(usage.find("--idle SECONDS"), std::string::npos);
    EXPECT_NE(usage.find("--dot-num COUNT"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The idle watch's steps.

TEST(IdleWatch, ShownAtIdleHiddenAtInputOrResumedAndShownAgain) {
    enum Event { idled, resumed, input };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<IdleStep> steps;  // one for each event
    };
    // Both input and resumed can end a showing, in either order, and often both report the same
    // moment. Whichever comes first yields hide and the other nothing; for idled, input, resumed,
    // idled the steps are show, hide, nothing, show.
    const Case cases[] = {
        {"idle, then the seat active again, twice",
         {idled, resumed, idled, resumed},
         {IdleStep::show, IdleStep::hide, IdleStep::show, IdleStep::hide}},
        {"input ends it; the compositor's resumed for the same input comes after",
         {idled, input, resumed, idled},
         {IdleStep::show, IdleStep::hide, IdleStep::nothing, IdleStep::show}},
        {"the resumed before the input it told of",
         {idled, resumed, input, idled},
         {IdleStep::show, IdleStep::hide, IdleStep::nothing, IdleStep::show}},
        {"nothing shown: resumed and input do nothing",
         {resumed, input, resumed},
         {IdleStep::nothing, IdleStep::nothing, IdleStep::nothing}},
        {"a second idled while shown: still one showing, hidden once",
         {idled, idled, resumed, resumed},
         {IdleStep::show, IdleStep::nothing, IdleStep::hide, IdleStep::nothing}},
        {"two runs' input endings: hidden once",
         {idled, input, input},
         {IdleStep::show, IdleStep::hide, IdleStep::nothing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IdleWatch watch;
        EXPECT_FALSE(watch.showing());
        // The loop indexes steps by the event's number, so a row of uneven lists must stop the
        // test.
        ASSERT_EQ(c.events.size(), c.steps.size());
        bool shown = false;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const IdleStep step = c.events[i] == idled    ? watch.idled()
                                  : c.events[i] == resumed ? watch.resumed()
                                                           : watch.input_ended();
            EXPECT_EQ(step, c.steps[i]) << "event " << i;
            // Follows the expected state beside the watch: show and hide set it, nothing leaves it
            // as it was. showing() is thus checked after each event, also after those that change
            // nothing.
            if (c.steps[i] != IdleStep::nothing) shown = c.steps[i] == IdleStep::show;
            EXPECT_EQ(watch.showing(), shown) << "event " << i;
        }
    }
}

}  // namespace
