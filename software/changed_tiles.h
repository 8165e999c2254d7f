#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/screen_rect.h"

// The record of what changed in pixels kept from one frame to the next (a
// back image that a display is sent from): which tiles each frame painted,
// so that the next clears only those, and which tiles either painted, all
// that must be sent for the display to show the next frame whole.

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

// What changed from one frame to the next in kept pixels: the tiles the
// frame being drawn paints (marked as it paints), those the frame before
// painted (cleared before the frame paints its first pixel), and the tiles
// where either painted (outside them both frames are black: all that a
// display showing the frame before must be sent). Before the first frame
// the pixels are unknown: everything counts as painted.
class ChangedTiles {
public:
    // Frames of that size; everything counts as painted before the first.
    void resize(int32_t width, int32_t height);
    // A frame begins: what the frame before painted is to be cleared, and
    // this frame has painted nothing yet.
    void begin_frame();
    // The tiles this frame paints, marked as it paints.
    TileMarks& painted() { return painted_; }
    const TileMarks& painted() const { return painted_; }
    // The tiles the frame before painted, to be cleared first.
    const TileMarks& painted_before() const { return painted_before_; }
    // The tiles where this frame or the frame before painted.
    const TileMarks& changed();

private:
    TileMarks painted_;         // what the frame being drawn paints
    TileMarks painted_before_;  // what the frame before it painted
    TileMarks changed_;         // either, as last asked for
};
