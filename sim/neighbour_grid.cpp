#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this many spots the reference loop is as fast.
constexpr std::size_t kGridMinimumSpots = 64;

// The radius within which a pair can interact, or a negative value when no
// pair can (both squared radii 0 or NaN), or infinity when every pair can.
double reach_of(const PairForces& f) {
    double reach = -1.0;
    const double squares[2] = {f.attraction_r2, f.repulsion_r2};
    for (double r2 : squares) {
        if (!(r2 > 0)) continue;  // d2 < r2 never holds
        // d2 < r2 with d2 >= dx * dx rounded means |dx| < sqrt(r2), rounded up.
        reach = std::max(reach, std::nextafter(std::sqrt(r2), INFINITY));
    }
    return reach;
}

}  // namespace

void NeighbourGrid::reserve(std::size_t spots) {
    spots_.assign(spots, nullptr);
    cell_of_.assign(spots, -1);
    sorted_index_.assign(spots, 0);
    sorted_x_.assign(spots, 0.0);
    sorted_y_.assign(spots, 0.0);
    partners_.assign(spots, 0);
    // Twice as many cells as spots, and a few more for a small field.
    cell_capacity_ = 2 * spots + 16;
    cell_start_.assign(cell_capacity_ + 1, 0);
    cell_cursor_.assign(cell_capacity_, 0);
}

std::size_t NeighbourGrid::buffer_bytes() const {
    return spots_.capacity() * sizeof(Spot*) + cell_of_.capacity() * sizeof(int32_t) +
           cell_start_.capacity() * sizeof(int32_t) + cell_cursor_.capacity() * sizeof(int32_t) + sorted_index_.capacity() * sizeof(int32_t) +
           sorted_x_.capacity() * sizeof(double) + sorted_y_.capacity() * sizeof(double) +
           partners_.capacity() * sizeof(int32_t);
}

bool NeighbourGrid::apply_pair_impulses(Spot* spots, const PairForces& forces) {
    std::size_t count = 0;
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        if (count >= spots_.size()) return false;
        spots_[count++] = s;
        // A spot at a non-finite position has an infinite or NaN distance to
        // every other, so it interacts with none.
        if (std::isfinite(s->pos_x) && std::isfinite(s->pos_y)) {
            min_x = std::min(min_x, s->pos_x);
            max_x = std::max(max_x, s->pos_x);
            min_y = std::min(min_y, s->pos_y);
            max_y = std::max(max_y, s->pos_y);
        }
    }
    if (count < kGridMinimumSpots) return false;

    const double reach = reach_of(forces);
    if (reach < 0 || !(min_x <= max_x)) return true;  // no pair can interact
    if (!std::isfinite(reach)) return false;

    // Cells a little wider than the reach, widened further where the
    // positions spread over more cells than there is room for.
    double cell = reach * (1.0 + 0x1p-20);
    double columns = 0, rows = 0;
    for (int attempt = 0;; ++attempt) {
        columns = std::floor((max_x - min_x) / cell) + 1;
        rows = std::floor((max_y - min_y) / cell) + 1;
        if (columns * rows <= static_cast<double>(cell_capacity_)) break;
        if (attempt == 8 || !std::isfinite(columns * rows)) return false;
        cell *= std::sqrt(columns * rows / static_cast<double>(cell_capacity_)) * 1.01;
    }
    // Where every spot's neighbourhood is the whole grid, the grid gains nothing.
    if (columns < 4 && rows < 4) return false;
    const int32_t nx = static_cast<int32_t>(columns);
    const int32_t ny = static_cast<int32_t>(rows);
    const double inv_cell = 1.0 / cell;

    // Counting sort of the spots by cell; within a cell in list order.
    const int32_t cells = nx * ny;
    std::fill(cell_start_.begin(), cell_start_.begin() + cells + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Spot* s = spots_[i];
        if (!(std::isfinite(s->pos_x) && std::isfinite(s->pos_y))) {
            cell_of_[i] = -1;
            continue;
        }
        const int32_t cx = std::min(nx - 1, static_cast<int32_t>((s->pos_x - min_x) * inv_cell));
        const int32_t cy = std::min(ny - 1, static_cast<int32_t>((s->pos_y - min_y) * inv_cell));
        cell_of_[i] = cy * nx + cx;
        ++cell_start_[cell_of_[i] + 1];
    }
    for (int32_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    std::copy(cell_start_.begin(), cell_start_.begin() + cells, cell_cursor_.begin());
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t c = cell_of_[i];
        if (c < 0) continue;
        const int32_t slot = cell_cursor_[c]++;
        sorted_index_[slot] = static_cast<int32_t>(i);
        sorted_x_[slot] = spots_[i]->pos_x;
        sorted_y_[slot] = spots_[i]->pos_y;
    }

    // Each spot a, in list order, meets its later partners in list order.
    for (std::size_t a = 0; a < count; ++a) {
        const int32_t home = cell_of_[a];
        if (home < 0) continue;
        const int32_t cx = home % nx;
        const int32_t cy = home / nx;
        const double ax = spots_[a]->pos_x;
        const double ay = spots_[a]->pos_y;
        const int32_t self = static_cast<int32_t>(a);
        std::size_t found = 0;
        for (int32_t y = std::max(0, cy - 1); y <= std::min(ny - 1, cy + 1); ++y) {
            const int32_t row = y * nx;
            const int32_t first = cell_start_[row + std::max(0, cx - 1)];
            const int32_t last = cell_start_[row + std::min(nx - 1, cx + 1) + 1];
            for (int32_t slot = first; slot < last; ++slot) {
                if (sorted_index_[slot] <= self) continue;
                const double dx = ax - sorted_x_[slot];
                const double dy = ay - sorted_y_[slot];
                if (pair_interacts(dx * dx + dy * dy, forces)) partners_[found++] = sorted_index_[slot];
            }
        }
        if (found == 0) continue;
        std::sort(partners_.begin(), partners_.begin() + static_cast<std::ptrdiff_t>(found));
        Spot& spot = *spots_[a];
        for (std::size_t k = 0; k < found; ++k) apply_pair_impulse(spot, *spots_[partners_[k]], forces);
    }
    return true;
}
