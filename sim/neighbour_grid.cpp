#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>

// The spots' list, their cells and the sizes of the cells' neighbourhood
// lists.

namespace {

// The distance within which a pair can interact, or a negative value when no
// pair can (both squared radii 0 or NaN), or infinity when every pair can.
double reach_of(const PairForces& f) {
    double reach = -1.0;
    for (double r2 : {f.attraction_r2, f.repulsion_r2}) {
        if (!(r2 > 0)) continue;  // d2 < r2 never holds
        // d2 < r2, and d2 >= dx * dx rounded, give |dx| < sqrt(r2), rounded up.
        reach = std::max(reach, std::nextafter(std::sqrt(r2), INFINITY));
    }
    return reach;
}

bool finite_position(const Spot& s) { return std::isfinite(s.pos_x) && std::isfinite(s.pos_y); }

}  // namespace

void NeighbourGrid::reserve(const GridRoom& room) {
    cell_capacity_ = 0;
    columns_ = rows_ = 0;
    reserve_grid_buffers(*this, room);
    cell_capacity_ = grid_cells_for(room.spots);
}

void NeighbourGrid::release() {
    release_grid_buffers(*this);
    cell_capacity_ = 0;
    columns_ = rows_ = 0;
}

bool NeighbourGrid::list_spots(Spot* head, std::size_t& count) {
    count = 0;
    for (Spot* s = head; s != nullptr; s = s->next_spot) {
        if (count >= spots.size()) return false;
        spots[count++] = s;
    }
    return true;
}

void NeighbourGrid::gather_range(std::size_t first, std::size_t last, Bounds& bounds) {
    for (std::size_t i = first; i < last; ++i) {
        const Spot& s = *spots[i];
        x[i] = s.pos_x;
        y[i] = s.pos_y;
        velocity[2 * i] = s.vx;
        velocity[2 * i + 1] = s.vy;
        if (s.pos_z != 0.0) bounds.planar = false;  // never so in a field; the reference loop covers it
        // A spot at a non-finite position is at an infinite or NaN distance
        // from every other, so it interacts with none.
        if (!finite_position(s)) continue;
        bounds.min_x = std::min(bounds.min_x, s.pos_x);
        bounds.max_x = std::max(bounds.max_x, s.pos_x);
        bounds.min_y = std::min(bounds.min_y, s.pos_y);
        bounds.max_y = std::max(bounds.max_y, s.pos_y);
    }
}

NeighbourGrid::Layout NeighbourGrid::plan_cells(const Bounds& bounds, const PairForces& forces) {
    columns_ = rows_ = 0;
    if (!bounds.planar) return Layout::unusable;
    const double reach = reach_of(forces);
    if (!std::isfinite(reach)) return Layout::unusable;
    if (reach < 0 || !(bounds.min_x <= bounds.max_x)) return Layout::no_pairs;

    // Cells as wide as the reach, wider where the positions spread over more
    // cells than there is room for. The reach is taken a little long so that
    // rounding in the cell of a position cannot move a spot within reach
    // out of the 3 x 3 cells around another's.
    const double long_reach = reach * (1.0 + 0x1p-20);
    double cell = long_reach;
    double columns = 0, rows = 0;
    for (int attempt = 0;; ++attempt) {
        columns = std::floor((bounds.max_x - bounds.min_x) / cell) + 1;
        rows = std::floor((bounds.max_y - bounds.min_y) / cell) + 1;
        if (columns * rows <= static_cast<double>(cell_capacity_)) break;
        if (attempt == 8 || !std::isfinite(columns * rows)) return Layout::unusable;
        cell *= std::sqrt(columns * rows / static_cast<double>(cell_capacity_)) * 1.01;
    }
    // Cells at least as wide as the reach: a spot's partners lie in the
    // 3 x 3 cells around its own. Where that square covers the whole grid,
    // the grid gains nothing.
    if (columns <= 3 && rows <= 3) return Layout::unusable;
    columns_ = static_cast<int32_t>(columns);
    rows_ = static_cast<int32_t>(rows);
    origin_x_ = bounds.min_x;
    origin_y_ = bounds.min_y;
    inv_cell_ = 1.0 / cell;
    inv_columns_ = 1.0 / columns;
    return Layout::cells;
}

void NeighbourGrid::assign_cells(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            cell_of[i] = -1;
            continue;
        }
        const int32_t cx = std::min(columns_ - 1, static_cast<int32_t>((x[i] - origin_x_) * inv_cell_));
        const int32_t cy = std::min(rows_ - 1, static_cast<int32_t>((y[i] - origin_y_) * inv_cell_));
        cell_of[i] = cy * columns_ + cx;
    }
}

void NeighbourGrid::count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const {
    std::fill(counts, counts + columns_ * rows_, 0);
    for (std::size_t i = first; i < last; ++i) {
        const int32_t cell = cell_of[i];
        if (cell < 0) continue;
        const int32_t rank = counts[cell]++;
        if (ranks != nullptr) ranks[i] = rank;
    }
}

void NeighbourGrid::size_neighbourhoods(bool empty_cells_listed) {
    // Each cell's list holds the spots of the 3 x 3 cells around it: its
    // length is the sum of their counts. Only the lists of cells that hold
    // spots are read.
    const int32_t cell_total = columns_ * rows_;
    around_start[0] = 0;
    for (int32_t c = 0; c < cell_total; ++c) {
        int32_t around = 0;
        if (!empty_cells_listed && cell_count[c] == 0) {
            around_start[c + 1] = around_start[c];
            continue;
        }
        for_each_cell_around(c, [&](int32_t near) { around += cell_count[near]; });
        around_start[c + 1] = around_start[c] + around;
    }
}
