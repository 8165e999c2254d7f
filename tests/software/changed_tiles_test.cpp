// The record of what changed between frames: the tile marks (one bit a
// tile, the runs read back from them) against a plain grid of flags, and
// the changes of a frame against the frame before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "software/changed_tiles.h"
#include "tests/software/fixed_numbers.h"

namespace {

TEST(TileMarks, MarksClipToTheFrameAndRunsCoverTheMarks) {
    constexpr int32_t w = TileMarks::kTileWidth, h = TileMarks::kTileHeight;
    TileMarks marks;
    marks.resize(3 * w + 5, 2 * h + 3);  // 4 x 3 tiles, the last ones cut short
    ASSERT_EQ(marks.columns(), 4);
    ASSERT_EQ(marks.rows(), 3);
    EXPECT_EQ(marks.marked_count(), 0u);
    marks.mark(-1000, -5, 0, 0);                         // the corner pixel only
    marks.mark(2 * w + 1, 2 * h, int64_t{1} << 40, 1 << 30);  // to the far corner
    marks.mark(w + 6, h + 4, w + 5, h + 4);              // empty: right before left
    marks.mark(4 * w, 1, 5 * w, 2);                      // wholly outside
    std::vector<ScreenRect> runs;
    marks.for_each_run([&](const ScreenRect& r) { runs.push_back(r); });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ((std::vector<int32_t>{runs[0].left, runs[0].top, runs[0].right, runs[0].bottom}),
              (std::vector<int32_t>{0, 0, w, h}));
    EXPECT_EQ((std::vector<int32_t>{runs[1].left, runs[1].top, runs[1].right, runs[1].bottom}),
              (std::vector<int32_t>{2 * w, 2 * h, 3 * w + 5, 2 * h + 3}));
    EXPECT_EQ(marks.marked_count(), 3u);

    // Marks taken in join a run side by side.
    TileMarks other;
    other.resize(3 * w + 5, 2 * h + 3);
    other.mark(w, 0, w, 0);
    marks.take_in(other);
    runs.clear();
    marks.for_each_run([&](const ScreenRect& r) { runs.push_back(r); }, 0, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].right, 2 * w);

    // Marks of another size stand for everything.
    TileMarks smaller;
    smaller.resize(10, 10);
    marks.take_in(smaller);
    EXPECT_EQ(marks.marked_count(), 12u);
    runs.clear();
    marks.for_each_run([&](const ScreenRect& r) { runs.push_back(r); });
    EXPECT_EQ(runs.size(), 3u);
    marks.clear();
    EXPECT_EQ(marks.marked_count(), 0u);
}

// The marks held against a plain grid of flags, at widths of tiles around
// the edges of the words a row is kept in: marks, marks taken in, all
// marked, and the runs read back within ranges of rows.
TEST(TileMarks, MarksAndRunsAgreeWithAPlainGridAtEveryRowLength) {
    constexpr int32_t w = TileMarks::kTileWidth, h = TileMarks::kTileHeight;
    const int32_t column_counts[] = {1, 2, 63, 64, 65, 127, 128, 129, 200};
    for (int32_t columns : column_counts) {
        for (int32_t cut : {0, 5}) {  // the last column whole, or cut short
            const int32_t width = columns * w - (cut != 0 && columns > 0 ? w - cut : 0), height = 7 * h - 3;
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            pd_test::FixedNumbers n(static_cast<uint64_t>(columns * 31 + cut));
            TileMarks marks, taken;
            marks.resize(width, height);
            taken.resize(width, height);
            ASSERT_EQ(marks.columns(), columns);
            std::vector<std::vector<bool>> grid(7, std::vector<bool>(static_cast<std::size_t>(columns)));
            auto mark_both = [&](TileMarks& m) {
                const int32_t left = n.between(-20, width + 20), top = n.between(-10, height + 10);
                const int32_t right = left + n.between(-3, width / 2 + 70), bottom = top + n.between(-3, 2 * h);
                m.mark(left, top, right, bottom);
                for (int32_t y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y)
                    for (int32_t x = std::max(left, 0); x <= std::min(right, width - 1); ++x)
                        grid[static_cast<std::size_t>(y / h)][static_cast<std::size_t>(x / w)] = true;
            };
            for (int i = 0; i < 12; ++i) mark_both(marks);
            for (int i = 0; i < 6; ++i) mark_both(taken);
            marks.take_in(taken);
            for (int step = 0; step < 2; ++step) {
                std::size_t count = 0;
                std::vector<ScreenRect> expected;
                for (int32_t row = 0; row < 7; ++row)
                    for (int32_t c = 0; c < columns; ++c) {
                        const bool set = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
                        ASSERT_EQ(marks.marked(c, row), set) << c << "," << row;
                        count += set;
                        if (!set) continue;
                        const ScreenRect tile{c * w, row * h, std::min(width, (c + 1) * w), std::min(height, (row + 1) * h)};
                        if (c > 0 && grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(c - 1)])
                            expected.back().right = tile.right;
                        else
                            expected.push_back(tile);
                    }
                EXPECT_EQ(marks.marked_count(), count);
                for (const auto& [first_row, last_row] : {std::pair{0, INT32_MAX}, std::pair{2, 5}, std::pair{-3, 1}}) {
                    std::vector<ScreenRect> runs, wanted;
                    marks.for_each_run([&](const ScreenRect& r) { runs.push_back(r); }, first_row, last_row);
                    for (const ScreenRect& r : expected)
                        if (r.top / h >= first_row && r.top / h < last_row) wanted.push_back(r);
                    ASSERT_EQ(runs.size(), wanted.size());
                    for (std::size_t i = 0; i < runs.size(); ++i)
                        EXPECT_TRUE(runs[i].left == wanted[i].left && runs[i].top == wanted[i].top &&
                                    runs[i].right == wanted[i].right && runs[i].bottom == wanted[i].bottom)
                            << "run " << i << ": " << runs[i].left << "," << runs[i].top << " " << runs[i].right
                            << "," << runs[i].bottom;
                }
                // Then every tile, the last ones cut at the frame's edges.
                marks.mark_all();
                for (auto& row : grid) std::fill(row.begin(), row.end(), true);
            }
        }
    }
}

// The runs of a set of marks, as (left, top, right, bottom).
std::vector<std::vector<int32_t>> runs_of(const TileMarks& marks) {
    std::vector<std::vector<int32_t>> runs;
    marks.for_each_run([&](const ScreenRect& r) { runs.push_back({r.left, r.top, r.right, r.bottom}); });
    return runs;
}

// Before the first frame everything counts as painted: the first frame
// clears it all and changes it all. Then each frame clears what the frame
// before painted, and what changed is what either painted.
TEST(ChangedTiles, AFrameChangesWhatItAndTheFrameBeforePainted) {
    constexpr int32_t w = TileMarks::kTileWidth, h = TileMarks::kTileHeight;
    ChangedTiles changes;
    changes.resize(5 * w, 4 * h);
    changes.begin_frame();
    EXPECT_EQ(changes.painted_before().marked_count(), 20u);
    EXPECT_EQ(changes.painted().marked_count(), 0u);
    changes.painted().mark(0, 0, 0, 0);  // tile (0, 0)
    EXPECT_EQ(changes.changed().marked_count(), 20u);

    changes.begin_frame();
    EXPECT_EQ(runs_of(changes.painted_before()), (std::vector<std::vector<int32_t>>{{0, 0, w, h}}));
    EXPECT_EQ(changes.painted().marked_count(), 0u);
    changes.painted().mark(3 * w, 2 * h, 3 * w, 2 * h);  // tile (3, 2)
    changes.painted().mark(w, 0, w, 0);                  // tile (1, 0), beside the frame before's
    EXPECT_EQ(runs_of(changes.changed()), (std::vector<std::vector<int32_t>>{{0, 0, 2 * w, h},
                                                                             {3 * w, 2 * h, 4 * w, 3 * h}}));
    // Asked again, the same.
    EXPECT_EQ(changes.changed().marked_count(), 3u);

    // A frame that paints nothing changes what the frame before painted.
    changes.begin_frame();
    EXPECT_EQ(runs_of(changes.changed()), (std::vector<std::vector<int32_t>>{{w, 0, 2 * w, h},
                                                                             {3 * w, 2 * h, 4 * w, 3 * h}}));
    changes.begin_frame();
    EXPECT_EQ(changes.changed().marked_count(), 0u);

    // A new size starts again from everything.
    changes.resize(2 * w, h);
    changes.begin_frame();
    EXPECT_EQ(changes.changed().marked_count(), 2u);
}

}  // namespace
