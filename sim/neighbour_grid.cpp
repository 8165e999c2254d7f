#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>

// What both steps share: the buffers, the list of the spots, the cells and
// the sizes of their neighbourhood lists; and the choice of step.

namespace {

// Below this many spots the reference loop is as fast.
constexpr std::size_t kGridMinimumSpots = 64;

// A spot is listed in the neighbourhoods of the 3 x 3 cells around its own.
constexpr std::size_t kNeighbourhoodsPerSpot = 9;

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

// Twice as many cells as spots, and a few more for a small field.
constexpr std::size_t cells_for(std::size_t spots) { return 2 * spots + 16; }

// `length` elements of their type's default value; the buffer keeps a
// larger allocation where it has one.
template <typename T>
void assign_defaults(std::vector<T>& buffer, std::size_t length) {
    if constexpr (std::is_copy_assignable_v<T>)
        buffer.assign(length, T{});
    else
        std::vector<T>(length).swap(buffer);
}

}  // namespace

template <typename Grid, typename Visit>
void NeighbourGrid::for_each_buffer(Grid& grid, const Room& room, Visit&& visit) {
    const std::size_t spots = room.spots, workers = room.workers;
    const std::size_t cells = cells_for(spots);
    const std::size_t entries = kNeighbourhoodsPerSpot * spots;
    const std::size_t split_spots = workers > 1 ? spots : 0;

    auto& list = grid.list_;
    visit(list.spots, spots);
    visit(list.x, spots);
    visit(list.y, spots);
    visit(list.velocity, 2 * spots);
    visit(list.cell_of, spots);
    visit(list.cell_count, cells);
    visit(list.around_start, cells + 1);
    visit(list.around_index, entries);
    visit(list.around_x, entries);
    visit(list.around_y, entries);
    visit(list.own_entry, spots);
    visit(list.entries, workers * kChunkRoom);

    auto& one_thread = grid.one_thread_;
    visit(one_thread.around_cursor, cells);
    visit(one_thread.touched, spots);

    auto& split = grid.split_;
    visit(split.member_start, cells + 1);
    visit(split.members, split_spots);
    visit(split.member_velocity, 2 * split_spots);
    visit(split.member_touched, split_spots);
    visit(split.member_rank, split_spots);
    visit(split.member_order, split_spots);
    visit(split.group_first, split_spots + 1);
    // Room for each worker's count of every cell where the cells are no
    // more than the spots per worker, as in fields of the defaults.
    visit(split.worker_cell_counts, split_spots);
    visit(split.speed, split_spots);
    visit(split.worker_bounds, workers);
    visit(split.worker_cells, workers + 1);
    visit(split.takes, workers);
    visit(split.worker_pairs, workers);
}

void NeighbourGrid::reserve(std::size_t spots, int workers, std::size_t threaded_minimum, std::size_t shared_minimum) {
    threaded_minimum_ = std::max<std::size_t>(threaded_minimum, kGridMinimumSpots);
    shared_minimum_ = shared_minimum;
    try {
        workers_.resize(spots >= threaded_minimum_ ? workers : 1);
        reserve_buffers(spots);
    } catch (const std::exception&) {
        // No room (bad_alloc, or length_error past what a vector can hold):
        // the grid reserves nothing and every step takes the reference
        // loop, which needs no memory of its own.
        release_buffers();
    }
}

void NeighbourGrid::reserve_buffers(std::size_t spots) {
    const Room room{spots, static_cast<std::size_t>(workers_.count())};
    for_each_buffer(*this, room, [](auto& buffer, std::size_t length) { assign_defaults(buffer, length); });
    cell_capacity_ = cells_for(spots);
}

void NeighbourGrid::release_buffers() {
    for_each_buffer(*this, Room{},
                    [](auto& buffer, std::size_t) { std::remove_reference_t<decltype(buffer)>().swap(buffer); });
    cell_capacity_ = 0;
    columns_ = rows_ = 0;
}

std::size_t NeighbourGrid::buffer_bytes() const {
    std::size_t bytes = 0;
    for_each_buffer(*this, Room{}, [&](const auto& buffer, std::size_t) {
        bytes += buffer.capacity() * sizeof(typename std::remove_reference_t<decltype(buffer)>::value_type);
    });
    return bytes;
}

// Copies the positions and velocities of the spots [first, last) of the list
// and widens `bounds` to take in their finite positions.
void NeighbourGrid::gather_range(std::size_t first, std::size_t last, Bounds& bounds) {
    for (std::size_t i = first; i < last; ++i) {
        const Spot& s = *list_.spots[i];
        list_.x[i] = s.pos_x;
        list_.y[i] = s.pos_y;
        list_.velocity[2 * i] = s.vx;
        list_.velocity[2 * i + 1] = s.vy;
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

// The cell of each of the spots [first, last) of the list.
void NeighbourGrid::assign_cells(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        if (!std::isfinite(list_.x[i]) || !std::isfinite(list_.y[i])) {
            list_.cell_of[i] = -1;
            continue;
        }
        const int32_t cx = std::min(columns_ - 1, static_cast<int32_t>((list_.x[i] - origin_x_) * inv_cell_));
        const int32_t cy = std::min(rows_ - 1, static_cast<int32_t>((list_.y[i] - origin_y_) * inv_cell_));
        list_.cell_of[i] = cy * columns_ + cx;
    }
}

// The spots of [first, last) of the list in each cell, to counts; with
// `ranks`, each spot's place among those of its cell in that range, in list
// order.
void NeighbourGrid::count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const {
    std::fill(counts, counts + columns_ * rows_, 0);
    for (std::size_t i = first; i < last; ++i) {
        const int32_t cell = list_.cell_of[i];
        if (cell < 0) continue;
        const int32_t rank = counts[cell]++;
        if (ranks != nullptr) ranks[i] = rank;
    }
}

void NeighbourGrid::size_neighbourhoods(bool empty_cells_listed) {
    // Each cell's list holds the spots of the 3 x 3 cells around it: its
    // length is the sum of their counts. Only the lists of cells that hold
    // spots are read.
    const int32_t cells = columns_ * rows_;
    list_.around_start[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        int32_t around = 0;
        if (!empty_cells_listed && list_.cell_count[c] == 0) {
            list_.around_start[c + 1] = list_.around_start[c];
            continue;
        }
        for_each_cell_around(c, [&](int32_t near) { around += list_.cell_count[near]; });
        list_.around_start[c + 1] = list_.around_start[c] + around;
    }
}

bool NeighbourGrid::apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon) {
    listed_count_ = 0;
    speeds_listed_ = false;
    // Room for fewer spots than the grid serves: the list is not walked.
    if (list_.spots.size() < kGridMinimumSpots) return false;
    std::size_t count = 0;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        if (count >= list_.spots.size()) return false;
        list_.spots[count++] = s;
    }
    if (count < kGridMinimumSpots) return false;
    last_step_pairs_ = 0;
    last_step_workers_ = 1;

    // Split over the workers, every phase that touches the spots takes the
    // same range of the list on each worker, so that a spot stays in one
    // core's caches from the gathering of its position to the writing back
    // of its velocity (and on through the field's movement of it).
    const bool split = workers_.count() > 1 && count >= threaded_minimum_;
    SharedStep step{this, count, kernel_forces(forces), abandon, Task::gather, false};
    Bounds bounds;
    if (split)
        bounds = gather_on_workers(step);
    else
        gather_range(0, count, bounds);
    const Layout layout = plan_cells(bounds, forces);
    if (layout == Layout::unusable) return false;
    listed_count_ = count;
    if (layout == Layout::no_pairs) return true;
    if (split)
        split_step(step);
    else
        step_on_one_thread(count, step.forces, abandon);
    return true;
}

// The part of [0, count) of the list a worker takes in the phases that
// touch the spots; the same in each of them.
std::size_t NeighbourGrid::list_share_start(std::size_t count, int worker, int workers) {
    return count * static_cast<std::size_t>(worker) / static_cast<std::size_t>(workers);
}

VectorWidth NeighbourGrid::use_vector_width(VectorWidth wanted) {
    kernels_ = &pair_kernels(runnable_vector_width(wanted));
    return kernels_->width;
}
