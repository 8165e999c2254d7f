#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/colour_ramp.h"
#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"

// Records the dots of one frame; the last frame can be rasterised.
class DotRecorder final : public DotCanvas {
public:
    // Starts a frame on a cleared surface; room for `expected_dots` is kept
    // so drawing a frame does not allocate.
    void clear(std::size_t expected_dots);
    const std::vector<Dot>& dots() const { return dots_; }

    void draw_dots(const FrameDots& frame) override;

private:
    std::vector<Dot> dots_;
};

// Paints the dots, in drawing order, into 32-bit pixels 0x00RRGGBB (rows of
// `stride` pixels): every dot a filled disc of its style's width (at least
// one pixel) centred on its pixel, clipped to width x height.
void paint_dots(const std::vector<Dot>& dots, const DotRamp& ramp, uint32_t* pixels, int32_t width, int32_t height,
                std::size_t stride);

// The 32-bit pixel value of a colour: 0x00RRGGBB.
constexpr uint32_t xrgb_pixel(Colour colour) {
    return (colour_red(colour) << 16) | (colour_green(colour) << 8) | colour_blue(colour);
}

class DiscShape;

// What the owner of a surface may need before its pixels are written again:
// a display that may still be reading the last frame from the same memory
// is waited for here.
class SurfaceGate {
public:
    virtual void wait_until_writable() = 0;

protected:
    ~SurfaceGate() = default;
};

// Which parts of a frame hold what a drawing put there: the frame in tiles
// of kTileWidth x kTileHeight pixels (the last ones cut at its edges), each
// marked or not: one bit a tile, each row of tiles in words of its own, so
// that threads marking different rows never share a word.
class TileMarks {
public:
    // Small enough that what a few spots mark is not much more than they
    // paint, large enough that the marks of a large frame are quick to read.
    static constexpr int32_t kTileWidth = 16;
    static constexpr int32_t kTileHeight = 8;

    // A frame of that size, no tile marked; where the room cannot be had,
    // every question is answered as if every tile were marked.
    void resize(int32_t width, int32_t height);
    void clear();
    void mark_all();
    // Marks every tile that holds a pixel of [left, right] x [top, bottom];
    // the pixels outside the frame are left out.
    void mark(int64_t left, int64_t top, int64_t right, int64_t bottom);
    // Marks every tile that other marks.
    void take_in(const TileMarks& other);

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    bool marked(int32_t column, int32_t row) const {
        return whole_ || ((row_words(row)[column / kWordBits] >> (column % kWordBits)) & 1) != 0;
    }
    std::size_t marked_count() const;
    // Calls visit(ScreenRect) for every run of marked tiles side by side in
    // a row of tiles, in pixels of the frame, top to bottom, left to right;
    // within rows [first_row, last_row) of tiles.
    template <typename Visit>
    void for_each_run(Visit&& visit, int32_t first_row = 0, int32_t last_row = INT32_MAX) const;

private:
    using Word = uint64_t;
    static constexpr int32_t kWordBits = 64;
    const Word* row_words(int32_t row) const {
        return marks_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(words_a_row_);
    }
    Word* row_words(int32_t row) {
        return marks_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(words_a_row_);
    }
    // Sets the bits of columns [first, last] of one row.
    static void set_columns(Word* words, int32_t first, int32_t last);

    int32_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0, words_a_row_ = 0;
    bool whole_ = false;  // every tile counts as marked
    std::vector<Word> marks_;  // bit c % 64 of word c / 64 of a row: column c; bits past the last column stay 0
};

template <typename Visit>
void TileMarks::for_each_run(Visit&& visit, int32_t first_row, int32_t last_row) const {
    const std::size_t columns = static_cast<std::size_t>(columns_);
    for (int32_t row = std::max(first_row, 0); row < std::min(last_row, rows_); ++row) {
        const int32_t top = row * kTileHeight, bottom = std::min(height_, top + kTileHeight);
        if (whole_) {
            if (columns_ > 0) visit(ScreenRect{0, top, width_, bottom});
            continue;
        }
        const Word* words = row_words(row);
        const std::size_t word_count = static_cast<std::size_t>(words_a_row_);
        // A run starts at the lowest set bit from `from` on and ends before
        // the lowest clear bit after it (past the last column every bit is clear).
        std::size_t from = 0;
        while (from < columns) {
            std::size_t w = from / kWordBits;
            Word bits = words[w] & (~Word{0} << (from % kWordBits));
            while (bits == 0 && ++w < word_count) bits = words[w];
            if (bits == 0) break;
            const std::size_t first = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
            Word gaps = ~words[w] & (~Word{0} << (first % kWordBits));
            while (gaps == 0 && ++w < word_count) gaps = ~words[w];
            const std::size_t past = gaps == 0 ? columns : w * kWordBits + static_cast<std::size_t>(std::countr_zero(gaps));
            visit(ScreenRect{static_cast<int32_t>(first) * kTileWidth, top,
                             std::min(width_, static_cast<int32_t>(past) * kTileWidth), bottom});
            from = past;
        }
    }
}

// A canvas that paints a frame's dots into 32-bit pixels, as paint_dots
// does: the frame drawn directly into a back surface. Dots are painted in
// bands of rows shared among the workers given, each band taking every dot
// that reaches into it, in order: the pixels are those of painting them one
// by one.
//
// It may also mark the tiles it paints, and clear to black the tiles a
// frame before painted, before it paints the first dot: in the bands where
// the dots are painted in bands. Before it clears or paints the first
// pixel of a frame, it waits at the surface's gate.
class PixelCanvas final : public DotCanvas {
public:
    PixelCanvas();
    ~PixelCanvas() override;
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;
    // The pixels the next dots go to; null draws nothing.
    void set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride);
    // A frame begins: the tiles its dots mark (null: none), those to clear
    // to black before any is painted (null: none), each as large as the
    // target, and the gate to wait at before the first pixel is written
    // (null: none).
    void track(TileMarks* painted, const TileMarks* clear_first, SurfaceGate* gate = nullptr);
    // Waits at the gate and clears what is still to be cleared: before the
    // pixels are drawn otherwise or shown.
    void prepare_pixels();

    void draw_dots(const FrameDots& frame) override;

    // Fewer dots than this are painted on the caller's thread.
    static constexpr std::size_t kBandedMinimumDots = 1000;

private:
    struct Bands;
    void paint_one_by_one(const FrameDots& frame);
    void paint_band(const FrameDots& frame, int32_t top, int32_t bottom);
    void clear_rows(int32_t first_tile_row, int32_t last_tile_row);
    void pass_gate() {
        if (gate_ == nullptr) return;
        SurfaceGate* gate = gate_;
        gate_ = nullptr;
        gate->wait_until_writable();
    }

    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t stride_ = 0;
    TileMarks* painted_ = nullptr;
    const TileMarks* clear_first_ = nullptr;
    SurfaceGate* gate_ = nullptr;
    std::unique_ptr<DiscShape> shape_;  // of the width drawn last, one dot at a time
};

// Every colour a frame can hold: the black background, the 50 styles of the
// ramp in order, and the light green of the frame-rate overlay. A frame is
// stored as one palette index per pixel, so every encoder gets exact colours.
struct FramePalette {
    static constexpr uint8_t kBackground = 0;
    static constexpr uint8_t kFirstStyle = 1;
    static constexpr uint8_t kOverlay = kFirstStyle + kRampSize;
    static constexpr int kSize = kOverlay + 1;

    std::array<Colour, kSize> colours{};
    std::array<int32_t, kRampSize> widths{};  // of each style of the ramp
};

// The palette of a field whose ramp is `ramp`: style i becomes index
// kFirstStyle + i.
FramePalette make_frame_palette(const DotRamp& ramp);

// One frame as palette indices, rows top to bottom.
struct IndexedFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The side of a picture `scale` times as large as `side` pixels: rounded to
// the nearest pixel.
int32_t scaled_side(int32_t side, double scale);

// Draws the frame on black into `out` (which takes the field's size times
// `scale`, rounded): every dot a filled disc of its style's width times
// `scale` (at least one pixel) centred on its pixel, in drawing order. At
// scale 1 a dot of width w covers exactly w pixels across.
void rasterise(const std::vector<Dot>& dots, const FramePalette& palette, int32_t field_width, int32_t field_height,
               double scale, IndexedFrame& out);

// The frame as 8-bit RGB rows.
void expand_to_rgb(const IndexedFrame& frame, const FramePalette& palette, uint8_t* rgb);
