#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this many spots the reference loop is as fast.
constexpr std::size_t kGridMinimumSpots = 64;

// The interaction reach measured in cells. Narrower cells test fewer spots
// outside the reach but visit more cells per spot; in a clustered field,
// cells as wide as the reach are the faster of the two.
constexpr int32_t kReachInCells = 1;

// Room for this many interacting pairs in one batch: enough that sorting a
// batch costs little beside its pairs, few enough that it stays in cache.
constexpr std::size_t kBatchPairs = 65536;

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

// pair_force's operations for one spot's pairs at once, in a loop the
// compiler runs on several pairs per instruction. Every z is 0, so the
// length of (ex, ey, ez) is the square root of d2 exactly.
void pair_forces_of(double ax, double ay, const double* __restrict bxs, const double* __restrict bys, std::size_t n,
                    const PairForces f, double* __restrict fxs, double* __restrict fys) {
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = ax - bxs[k];
        const double dy = ay - bys[k];
        const double d2 = dx * dx + dy * dy;
        const bool near1 = d2 < f.attraction_r2;
        const bool near2 = d2 < f.repulsion_r2;
        const double ex = bxs[k] - ax;
        const double ey = bys[k] - ay;
        const double length = std::sqrt(d2);
        const double ux = ex / length;
        const double uy = ey / length;
        const double inv = 1.0 / d2;
        const double factor = (near1 ? inv * f.spri : 0.0) + (near2 ? -(inv * f.sott) : 0.0);
        fxs[k] = factor * ux;
        fys[k] = factor * uy;
    }
}

bool finite_position(const Spot& s) { return std::isfinite(s.pos_x) && std::isfinite(s.pos_y); }

}  // namespace

void NeighbourGrid::reserve(std::size_t spots) {
    spots_.assign(spots, nullptr);
    x_.assign(spots, 0.0);
    y_.assign(spots, 0.0);
    cell_of_.assign(spots, -1);
    // Twice as many cells as spots, and a few more for a small field.
    cell_capacity_ = 2 * spots + 16;
    cell_start_.assign(cell_capacity_ + 1, 0);
    cell_cursor_.assign(cell_capacity_, 0);
    sorted_index_.assign(spots, 0);
    sorted_x_.assign(spots, 0.0);
    sorted_y_.assign(spots, 0.0);
    // At least one spot's worth of pairs (all the others) fits in a batch,
    // and a batch is at least as long as the list its sort goes over.
    const std::size_t pair_room = std::max(kBatchPairs, spots);
    pairs_.assign(pair_room, Pair{0, 0});
    by_earlier_.assign(pair_room, 0);
    later_x_.assign(spots, 0.0);
    later_y_.assign(spots, 0.0);
    earlier_start_.assign(spots + 1, 0);
    vx_.assign(spots, 0.0);
    vy_.assign(spots, 0.0);
    force_x_.assign(spots, 0.0);
    force_y_.assign(spots, 0.0);
    touched_.assign(spots, 0);
}

std::size_t NeighbourGrid::buffer_bytes() const {
    const std::size_t doubles = x_.capacity() + y_.capacity() + later_x_.capacity() + later_y_.capacity() + sorted_x_.capacity() + sorted_y_.capacity() +
                                force_x_.capacity() + force_y_.capacity() + vx_.capacity() + vy_.capacity();
    const std::size_t ints = cell_of_.capacity() + cell_start_.capacity() + cell_cursor_.capacity() +
                             sorted_index_.capacity() + by_earlier_.capacity() + earlier_start_.capacity();
    return spots_.capacity() * sizeof(Spot*) + doubles * sizeof(double) + ints * sizeof(int32_t) +
           pairs_.capacity() * sizeof(Pair) + touched_.capacity();
}

bool NeighbourGrid::place_in_cells(std::size_t count, const PairForces& forces) {
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
        const Spot& s = *spots_[i];
        x_[i] = s.pos_x;
        y_[i] = s.pos_y;
        if (s.pos_z != 0.0) return false;  // never so in a field; the reference loop covers it
        // A spot at a non-finite position is at an infinite or NaN distance
        // from every other, so it interacts with none.
        if (!finite_position(s)) continue;
        min_x = std::min(min_x, s.pos_x);
        max_x = std::max(max_x, s.pos_x);
        min_y = std::min(min_y, s.pos_y);
        max_y = std::max(max_y, s.pos_y);
    }
    const double reach = reach_of(forces);
    if (!std::isfinite(reach)) return false;
    if (reach < 0 || !(min_x <= max_x)) {  // no pair can interact
        columns_ = rows_ = 0;
        return true;
    }

    // Cells as wide as the reach, wider where the positions spread over more
    // cells than there is room for. The spots within reach of a spot then lie
    // in the square of cells reach_cells_ around its own; the reach is taken
    // a little long so that rounding in the cell of a position cannot move a
    // spot within reach out of that square.
    const double long_reach = reach * (1.0 + 0x1p-20);
    double cell = long_reach / kReachInCells;
    double columns = 0, rows = 0;
    for (int attempt = 0;; ++attempt) {
        columns = std::floor((max_x - min_x) / cell) + 1;
        rows = std::floor((max_y - min_y) / cell) + 1;
        if (columns * rows <= static_cast<double>(cell_capacity_)) break;
        if (attempt == 8 || !std::isfinite(columns * rows)) return false;
        cell *= std::sqrt(columns * rows / static_cast<double>(cell_capacity_)) * 1.01;
    }
    reach_cells_ = static_cast<int32_t>(std::min(std::ceil(long_reach / cell), 1e6));
    if (reach_cells_ < 1) reach_cells_ = 1;
    // Where every spot's neighbourhood is the whole grid, the grid gains nothing.
    const double span = 2.0 * reach_cells_ + 1;
    if (columns <= span && rows <= span) return false;
    columns_ = static_cast<int32_t>(columns);
    rows_ = static_cast<int32_t>(rows);
    const double inv_cell = 1.0 / cell;

    // Counting sort of the spots by cell; within a cell in list order.
    const int32_t cells = columns_ * rows_;
    std::fill(cell_start_.begin(), cell_start_.begin() + cells + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (!finite_position(*spots_[i])) {
            cell_of_[i] = -1;
            continue;
        }
        const int32_t cx = std::min(columns_ - 1, static_cast<int32_t>((x_[i] - min_x) * inv_cell));
        const int32_t cy = std::min(rows_ - 1, static_cast<int32_t>((y_[i] - min_y) * inv_cell));
        cell_of_[i] = cy * columns_ + cx;
        ++cell_start_[cell_of_[i] + 1];
    }
    for (int32_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    std::copy(cell_start_.begin(), cell_start_.begin() + cells, cell_cursor_.begin());
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t c = cell_of_[i];
        if (c < 0) continue;
        const int32_t slot = cell_cursor_[c]++;
        sorted_index_[slot] = static_cast<int32_t>(i);
        sorted_x_[slot] = x_[i];
        sorted_y_[slot] = y_[i];
    }
    return true;
}

void NeighbourGrid::apply_batch(std::size_t pairs, int32_t last_later, const PairForces& f) {
    // Stable counting sort by the earlier spot: within each earlier spot the
    // later ones stay in increasing order.
    const std::size_t earlier_count = static_cast<std::size_t>(last_later) + 1;
    std::fill(earlier_start_.begin(), earlier_start_.begin() + static_cast<std::ptrdiff_t>(earlier_count) + 1, 0);
    for (std::size_t p = 0; p < pairs; ++p) ++earlier_start_[pairs_[p].earlier + 1];
    for (std::size_t a = 0; a < earlier_count; ++a) earlier_start_[a + 1] += earlier_start_[a];
    for (std::size_t p = 0; p < pairs; ++p) by_earlier_[earlier_start_[pairs_[p].earlier]++] = pairs_[p].later;
    // earlier_start_[a] has moved to the end of a's entries, the start of a + 1's.

    int32_t begin = 0;
    for (std::size_t a = 0; a < earlier_count; ++a) {
        const int32_t end = earlier_start_[a];
        if (begin == end) continue;
        const int32_t n = end - begin;
        const int32_t* later = &by_earlier_[begin];
        for (int32_t k = 0; k < n; ++k) {
            later_x_[k] = x_[later[k]];
            later_y_[k] = y_[later[k]];
        }
        pair_forces_of(x_[a], y_[a], later_x_.data(), later_y_.data(), static_cast<std::size_t>(n), f,
                       force_x_.data(), force_y_.data());
        // The spot's own sums stay in registers: its partners are other spots.
        double* __restrict vxs = vx_.data();
        double* __restrict vys = vy_.data();
        double vx = vxs[a], vy = vys[a];
        for (int32_t k = 0; k < n; ++k) {
            const int32_t partner = later[k];
            vx = vx + force_x_[k];
            vy = vy + force_y_[k];
            vxs[partner] = vxs[partner] - force_x_[k];
            vys[partner] = vys[partner] - force_y_[k];
            touched_[partner] = 1;
        }
        vxs[a] = vx;
        vys[a] = vy;
        touched_[a] = 1;
        begin = end;
    }
}

bool NeighbourGrid::apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon) {
    std::size_t count = 0;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        if (count >= spots_.size()) return false;
        spots_[count++] = s;
    }
    if (count < kGridMinimumSpots) return false;
    if (!place_in_cells(count, forces)) return false;
    if (columns_ == 0) return true;

    std::fill(touched_.begin(), touched_.begin() + static_cast<std::ptrdiff_t>(count), 0);
    // The velocities are summed in two compact arrays rather than in the
    // scattered spots, and written back at the end.
    for (std::size_t i = 0; i < count; ++i) {
        vx_[i] = spots_[i]->vx;
        vy_[i] = spots_[i]->vy;
    }
    // Taking the spots in list order, each cell's earlier spots are the
    // first of its slots: cell_cursor_ marks where they end.
    std::copy(cell_start_.begin(), cell_start_.begin() + columns_ * rows_, cell_cursor_.begin());
    std::size_t pairs = 0;
    for (std::size_t b = 0; b < count; ++b) {
        if ((b & 255) == 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed)) return true;
        const int32_t home = cell_of_[b];
        if (home < 0) continue;
        const int32_t cx = home % columns_;
        const int32_t cy = home / columns_;
        const int32_t first_column = std::max(0, cx - reach_cells_);
        const int32_t last_column = std::min(columns_ - 1, cx + reach_cells_);
        const int32_t first_row = std::max(0, cy - reach_cells_);
        const int32_t last_row = std::min(rows_ - 1, cy + reach_cells_);
        // A batch too full for this spot's candidates is applied first; only
        // near the end of a batch are they worth counting.
        if (pairs + b > pairs_.size()) {
            std::size_t candidates = 0;
            for (int32_t y = first_row; y <= last_row; ++y)
                for (int32_t c = y * columns_ + first_column; c <= y * columns_ + last_column; ++c)
                    candidates += static_cast<std::size_t>(cell_cursor_[c] - cell_start_[c]);
            if (pairs + candidates > pairs_.size()) {
                apply_batch(pairs, static_cast<int32_t>(b) - 1, forces);
                pairs = 0;
            }
        }
        // The earlier spots in reach of b, in any order: the sort by earlier
        // spot puts them in place.
        const int32_t later = static_cast<int32_t>(b);
        const double bx = x_[b], by = y_[b];
        for (int32_t y = first_row; y <= last_row; ++y) {
            for (int32_t c = y * columns_ + first_column; c <= y * columns_ + last_column; ++c) {
                const int32_t end = cell_cursor_[c];
                for (int32_t slot = cell_start_[c]; slot < end; ++slot) {
                    const double dx = sorted_x_[slot] - bx;
                    const double dy = sorted_y_[slot] - by;
                    pairs_[pairs] = Pair{sorted_index_[slot], later};
                    pairs += static_cast<std::size_t>(pair_interacts(dx * dx + dy * dy, forces));
                }
            }
        }
        ++cell_cursor_[home];
    }
    apply_batch(pairs, static_cast<int32_t>(count) - 1, forces);

    // Only the last of the speeds the reference loop computes after each
    // impulse remains: the speed of the final velocity.
    for (std::size_t i = 0; i < count; ++i) {
        if (!touched_[i]) continue;
        Spot& spot = *spots_[i];
        spot.vx = vx_[i];
        spot.vy = vy_[i];
        spot.speed = speed_of(spot);
    }
    return true;
}
