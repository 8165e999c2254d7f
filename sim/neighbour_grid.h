#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "sim/pair_impulse.h"
#include "sim/pair_kernels.h"
#include "sim/spot.h"

// The neighbour grid: the spots of a step's list, the uniform grid of cells
// they lie in, each as wide as the interaction reach, and each cell's list,
// in list order, of every spot in the square of cells around it. A spot's
// earlier candidates are the part of its own cell's list before itself,
// its later ones the part after. The steps that walk these lists (on one
// thread, or split over workers) keep buffers of their own.

// The room a step's buffers are sized for: so many spots, shared among so
// many workers.
struct GridRoom {
    std::size_t spots = 0, workers = 1;
};

// Each owner of step buffers names each one once, with its length for a
// room, in a static for_each_buffer(owner, room, visit); they are reserved,
// released and measured through it.
template <typename Owner>
void reserve_grid_buffers(Owner& owner, const GridRoom& room) {
    Owner::for_each_buffer(owner, room, [](auto& buffer, std::size_t length) {
        // `length` elements of their type's default value; a larger
        // allocation is kept where there is one.
        using T = typename std::remove_reference_t<decltype(buffer)>::value_type;
        if constexpr (std::is_copy_assignable_v<T>)
            buffer.assign(length, T{});
        else
            std::remove_reference_t<decltype(buffer)>(length).swap(buffer);
    });
}
template <typename Owner>
void release_grid_buffers(Owner& owner) {
    Owner::for_each_buffer(owner, GridRoom{},
                           [](auto& buffer, std::size_t) { std::remove_reference_t<decltype(buffer)>().swap(buffer); });
}
template <typename Owner>
std::size_t grid_buffer_bytes(const Owner& owner) {
    std::size_t bytes = 0;
    Owner::for_each_buffer(owner, GridRoom{}, [&](const auto& buffer, std::size_t) {
        bytes += buffer.capacity() * sizeof(typename std::remove_reference_t<decltype(buffer)>::value_type);
    });
    return bytes;
}

class NeighbourGrid {
public:
    // Where the finite positions of the listed spots lie, and whether every
    // spot lies in the plane.
    struct alignas(64) Bounds {
        double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
        bool planar = true;
        void take_in(const Bounds& b) {
            min_x = std::min(min_x, b.min_x);
            max_x = std::max(max_x, b.max_x);
            min_y = std::min(min_y, b.min_y);
            max_y = std::max(max_y, b.max_y);
            planar = planar && b.planar;
        }
    };

    // What the grid makes of the positions: it cannot serve them, no pair
    // of them can interact, or the cells are laid out.
    enum class Layout { unusable, no_pairs, cells };

    // Below this many spots the reference loop is as fast.
    static constexpr std::size_t kMinimumSpots = 64;

    // Candidates taken at a time: the packed entries stay small (within the
    // first-level cache) however crowded a neighbourhood is.
    static constexpr int32_t kChunk = 256;
    static constexpr std::size_t kChunkRoom = kChunk + kPairKernelSlack;
    // The end of the chunk of [from, end) that starts at from.
    static int32_t chunk_end(int32_t from, int32_t end) { return end - from > kChunk ? from + kChunk : end; }

    // By list index.
    std::vector<Spot*> spots;       // list order
    std::vector<double> x, y;       // positions
    std::vector<double> velocity;   // (vx, vy), as gathered (one thread: as summed)
    std::vector<int32_t> cell_of;   // cell of each spot; -1 for one that interacts with none
    // By cell.
    std::vector<int32_t> cell_count;     // spots in each cell
    std::vector<int32_t> around_start;   // first entry of each cell's list, then the end
    std::vector<int32_t> around_cursor;  // next free entry of each list while the lists are filled
    // The cells' lists, entry by entry: list indices, increasing in each
    // list, and their positions.
    std::vector<int32_t> around_index;
    std::vector<double> around_x, around_y;

    template <typename Grid, typename Visit>
    static void for_each_buffer(Grid& grid, const GridRoom& room, Visit&& visit);
    // Room for a list of up to room.spots spots; throws where it cannot be
    // had (bad_alloc, or length_error past what a vector can hold).
    void reserve(const GridRoom& room);
    void release();
    std::size_t buffer_bytes() const { return grid_buffer_bytes(*this); }

    // Lists the spots from `head` in list order, and their count; false,
    // listing none, where they are more than the room holds.
    bool list_spots(Spot* head, std::size_t& count);
    // Copies the positions and velocities of the listed spots [first,
    // last) and widens `bounds` to take in their finite positions.
    void gather_range(std::size_t first, std::size_t last, Bounds& bounds);
    // Lays out the cells over the positions' bounds for the forces' reach.
    Layout plan_cells(const Bounds& bounds, const PairForces& forces);
    // The cell of each listed spot of [first, last).
    void assign_cells(std::size_t first, std::size_t last);
    // The spots of [first, last) in each cell, to counts; with `ranks`, each
    // spot's place among those of its cell in that range, in list order.
    void count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const;
    // Each cell's list's start, from cell_count: the lists of every cell,
    // or (empty_cells_listed false) of those that hold spots.
    void size_neighbourhoods(bool empty_cells_listed);

    int32_t cells() const { return columns_ * rows_; }
    int32_t columns() const { return columns_; }
    // The row of a cell, without a division: (cell + 0.5) / columns lies at
    // least 0.5 / columns from a whole number, far beyond the rounding of
    // the product for any grid of fewer than 2^51 cells.
    int32_t row_of(int32_t cell) const { return static_cast<int32_t>((cell + 0.5) * inv_columns_); }
    // The corner of cell 0, and the cells' width's inverse.
    double origin_x() const { return origin_x_; }
    double origin_y() const { return origin_y_; }
    double inv_cell() const { return inv_cell_; }

    template <typename Visit>
    void for_each_cell_around(int32_t cell, Visit&& visit) const {
        for_each_cell_around(cell, 0, rows_ - 1, visit);
    }
    // The cells of the 3 x 3 square around a cell, within the grid and the
    // rows [first_row, last_row] of it, row by row.
    template <typename Visit>
    void for_each_cell_around(int32_t cell, int32_t first_row, int32_t last_row, Visit&& visit) const;

private:
    std::size_t cell_capacity_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    double origin_x_ = 0, origin_y_ = 0;  // the corner of cell 0
    double inv_cell_ = 0, inv_columns_ = 0;
};

// Twice as many cells as spots, and a few more for a small field.
constexpr std::size_t grid_cells_for(std::size_t spots) { return 2 * spots + 16; }

// A spot is listed in the neighbourhoods of the 3 x 3 cells around its own.
constexpr std::size_t kNeighbourhoodsPerSpot = 9;

template <typename Grid, typename Visit>
void NeighbourGrid::for_each_buffer(Grid& grid, const GridRoom& room, Visit&& visit) {
    const std::size_t spots = room.spots;
    const std::size_t cells = grid_cells_for(spots);
    const std::size_t entries = kNeighbourhoodsPerSpot * spots;
    visit(grid.spots, spots);
    visit(grid.x, spots);
    visit(grid.y, spots);
    visit(grid.velocity, 2 * spots);
    visit(grid.cell_of, spots);
    visit(grid.cell_count, cells);
    visit(grid.around_start, cells + 1);
    visit(grid.around_cursor, cells);
    visit(grid.around_index, entries);
    visit(grid.around_x, entries);
    visit(grid.around_y, entries);
}

template <typename Visit>
void NeighbourGrid::for_each_cell_around(int32_t cell, int32_t first_row, int32_t last_row, Visit&& visit) const {
    const int32_t cy = row_of(cell), cx = cell - cy * columns_;
    const int32_t x_first = std::max(0, cx - 1), x_last = std::min(columns_ - 1, cx + 1);
    for (int32_t y = std::max(first_row, cy - 1); y <= std::min(last_row, cy + 1); ++y)
        for (int32_t x = x_first; x <= x_last; ++x) visit(y * columns_ + x);
}
