#include "software/changed_tiles.h"

#include <exception>
#include <utility>

void TileMarks::resize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    columns_ = (width_ + kTileWidth - 1) / kTileWidth;
    rows_ = (height_ + kTileHeight - 1) / kTileHeight;
    words_a_row_ = (columns_ + kWordBits - 1) / kWordBits;
    whole_ = false;
    try {
        marks_.assign(static_cast<std::size_t>(words_a_row_) * static_cast<std::size_t>(rows_), 0);
    } catch (const std::exception&) {
        std::vector<Word>().swap(marks_);
        whole_ = true;
    }
}

// Marks that could not be had stay whole.
void TileMarks::clear() { std::fill(marks_.begin(), marks_.end(), Word{0}); }

void TileMarks::mark_all() {
    if (whole_ || columns_ == 0) return;
    for (int32_t row = 0; row < rows_; ++row) set_columns(row_words(row), 0, columns_ - 1);
}

void TileMarks::set_columns(Word* words, int32_t first, int32_t last) {
    const int32_t first_word = first / kWordBits, last_word = last / kWordBits;
    const Word from_first = ~Word{0} << (first % kWordBits);
    const Word to_last = ~Word{0} >> (kWordBits - 1 - last % kWordBits);
    if (first_word == last_word) {
        words[first_word] |= from_first & to_last;
        return;
    }
    words[first_word] |= from_first;
    for (int32_t w = first_word + 1; w < last_word; ++w) words[w] = ~Word{0};
    words[last_word] |= to_last;
}

void TileMarks::mark(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, width_ - 1);
    bottom = std::min<int64_t>(bottom, height_ - 1);
    if (whole_ || left > right || top > bottom) return;
    const int32_t first_column = static_cast<int32_t>(left / kTileWidth);
    const int32_t last_column = static_cast<int32_t>(right / kTileWidth);
    for (int64_t row = top / kTileHeight; row <= bottom / kTileHeight; ++row)
        set_columns(row_words(static_cast<int32_t>(row)), first_column, last_column);
}

void TileMarks::take_in(const TileMarks& other) {
    if (other.whole_ || other.columns_ != columns_ || other.rows_ != rows_) {
        mark_all();
        return;
    }
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i] |= other.marks_[i];
}

std::size_t TileMarks::marked_count() const {
    if (whole_) return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::size_t count = 0;
    for (Word w : marks_) count += static_cast<std::size_t>(std::popcount(w));
    return count;
}

void ChangedTiles::resize(int32_t width, int32_t height) {
    for (TileMarks* marks : {&painted_, &painted_before_, &changed_}) marks->resize(width, height);
    // The pixels are not known yet: the first frame clears them all.
    painted_.mark_all();
}

void ChangedTiles::begin_frame() {
    std::swap(painted_, painted_before_);
    painted_.clear();
}

const TileMarks& ChangedTiles::changed() {
    changed_ = painted_before_;
    changed_.take_in(painted_);
    return changed_;
}
