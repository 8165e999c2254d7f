#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>
#include <exception>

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

// How far ahead of the spot being summed its successors' candidates are
// fetched into the caches.
constexpr std::size_t kPrefetchAhead = 2;

// Candidates taken at a time: the packed entries stay small (within the
// first-level cache) however crowded a neighbourhood is.
constexpr int32_t kChunk = 256;
constexpr std::size_t kChunkRoom = kChunk + kPairKernelSlack;

// The end of the chunk of [from, end) that starts at from.
inline int32_t chunk_end(int32_t from, int32_t end) { return end - from > kChunk ? from + kChunk : end; }

// Spots a worker takes at a time while summing: enough that taking them
// costs nothing beside their work, few enough that the last ones even out
// the workers' shares however crowded a cell is. Taken cell by cell, so
// that a cell's list stays in the worker's caches.
constexpr int32_t kSpotsPerTake = 16;

bool finite_position(const Spot& s) { return std::isfinite(s.pos_x) && std::isfinite(s.pos_y); }

}  // namespace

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

void NeighbourGrid::release_buffers() {
    NeighbourGrid empty;
    spots_.swap(empty.spots_);
    x_.swap(empty.x_);
    y_.swap(empty.y_);
    cell_of_.swap(empty.cell_of_);
    cell_count_.swap(empty.cell_count_);
    around_start_.swap(empty.around_start_);
    around_cursor_.swap(empty.around_cursor_);
    around_index_.swap(empty.around_index_);
    around_x_.swap(empty.around_x_);
    around_y_.swap(empty.around_y_);
    own_entry_.swap(empty.own_entry_);
    member_start_.swap(empty.member_start_);
    members_.swap(empty.members_);
    member_velocity_.swap(empty.member_velocity_);
    member_touched_.swap(empty.member_touched_);
    member_rank_.swap(empty.member_rank_);
    worker_cell_counts_.swap(empty.worker_cell_counts_);
    speed_.swap(empty.speed_);
    worker_bounds_.swap(empty.worker_bounds_);
    entries_.swap(empty.entries_);
    velocity_.swap(empty.velocity_);
    touched_.swap(empty.touched_);
    worker_cells_.swap(empty.worker_cells_);
    takes_.swap(empty.takes_);
    worker_pairs_.swap(empty.worker_pairs_);
    cell_capacity_ = 0;
    columns_ = rows_ = 0;
}

void NeighbourGrid::reserve_buffers(std::size_t spots) {
    const std::size_t workers = static_cast<std::size_t>(workers_.count());
    spots_.assign(spots, nullptr);
    x_.assign(spots, 0.0);
    y_.assign(spots, 0.0);
    cell_of_.assign(spots, -1);
    // Twice as many cells as spots, and a few more for a small field.
    cell_capacity_ = 2 * spots + 16;
    cell_count_.assign(cell_capacity_, 0);
    around_start_.assign(cell_capacity_ + 1, 0);
    around_cursor_.assign(cell_capacity_, 0);
    const std::size_t entries = kNeighbourhoodsPerSpot * spots;
    around_index_.assign(entries, 0);
    around_x_.assign(entries, 0.0);
    around_y_.assign(entries, 0.0);
    own_entry_.assign(spots, 0);
    member_start_.assign(cell_capacity_ + 1, 0);
    members_.assign(workers > 1 ? spots : 0, Member{});
    member_velocity_.assign(workers > 1 ? 2 * spots : 0, 0.0);
    member_touched_.assign(workers > 1 ? spots : 0, 0);
    member_rank_.assign(workers > 1 ? spots : 0, 0);
    // Room for each worker's count of every cell where the cells are no
    // more than the spots per worker, as in fields of the defaults.
    worker_cell_counts_.assign(workers > 1 ? spots : 0, 0);
    speed_.assign(workers > 1 ? spots : 0, 0.0);
    worker_bounds_.assign(workers, Bounds{});
    entries_.assign(workers * kChunkRoom, 0);
    velocity_.assign(2 * spots, 0.0);
    touched_.assign(spots, 0);
    worker_cells_.assign(workers + 1, 0);
    std::vector<MemberTake>(workers).swap(takes_);
    worker_pairs_.assign(workers, 0);
}

std::size_t NeighbourGrid::buffer_bytes() const {
    const std::size_t doubles = x_.capacity() + y_.capacity() + around_x_.capacity() + around_y_.capacity() +
                                velocity_.capacity() + member_velocity_.capacity() + speed_.capacity();
    const std::size_t ints = cell_of_.capacity() + cell_count_.capacity() + around_start_.capacity() +
                             around_cursor_.capacity() + around_index_.capacity() + own_entry_.capacity() +
                             member_start_.capacity() + member_rank_.capacity() + worker_cell_counts_.capacity() +
                             entries_.capacity() + worker_cells_.capacity();
    return spots_.capacity() * sizeof(Spot*) + members_.capacity() * sizeof(Member) + doubles * sizeof(double) +
           ints * sizeof(int32_t) +
           touched_.capacity() + member_touched_.capacity() + worker_pairs_.capacity() * sizeof(std::size_t) +
           worker_bounds_.capacity() * sizeof(Bounds) + takes_.capacity() * sizeof(MemberTake);
}

// Copies the positions and velocities of the spots [first, last) of the list
// and widens `bounds` to take in their finite positions.
void NeighbourGrid::gather_range(std::size_t first, std::size_t last, Bounds& bounds) {
    for (std::size_t i = first; i < last; ++i) {
        const Spot& s = *spots_[i];
        x_[i] = s.pos_x;
        y_[i] = s.pos_y;
        velocity_[2 * i] = s.vx;
        velocity_[2 * i + 1] = s.vy;
        touched_[i] = 0;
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
        if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) {
            cell_of_[i] = -1;
            continue;
        }
        const int32_t cx = std::min(columns_ - 1, static_cast<int32_t>((x_[i] - origin_x_) * inv_cell_));
        const int32_t cy = std::min(rows_ - 1, static_cast<int32_t>((y_[i] - origin_y_) * inv_cell_));
        cell_of_[i] = cy * columns_ + cx;
    }
}

// The spots of [first, last) of the list in each cell, to counts; with
// `ranks`, each spot's place among those of its cell in that range, in list
// order.
void NeighbourGrid::count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const {
    std::fill(counts, counts + columns_ * rows_, 0);
    for (std::size_t i = first; i < last; ++i) {
        const int32_t cell = cell_of_[i];
        if (cell < 0) continue;
        const int32_t rank = counts[cell]++;
        if (ranks != nullptr) ranks[i] = rank;
    }
}

// The workers' counts summed into each cell's, and each worker's count of a
// cell turned into the spots of that cell in the ranges before its own.
void NeighbourGrid::sum_worker_counts() {
    const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
    std::fill(cell_count_.begin(), cell_count_.begin() + static_cast<std::ptrdiff_t>(cells), 0);
    for (int w = 0; w < workers_.count(); ++w) {
        int32_t* counts = worker_counts(w);
        for (std::size_t c = 0; c < cells; ++c) {
            const int32_t mine = counts[c];
            counts[c] = cell_count_[c];
            cell_count_[c] += mine;
        }
    }
}

// The cells of the 3 x 3 square around a cell, within the grid.
template <typename Visit>
void NeighbourGrid::for_each_cell_around(int32_t cell, Visit&& visit) const {
    // The row without a division: (cell + 0.5) / columns lies at least
    // 0.5 / columns from a whole number, far beyond the rounding of the
    // product for any grid of fewer than 2^51 cells.
    const int32_t cy = static_cast<int32_t>((cell + 0.5) * inv_columns_), cx = cell - cy * columns_;
    for (int32_t y = std::max(0, cy - 1); y <= std::min(rows_ - 1, cy + 1); ++y)
        for (int32_t x = std::max(0, cx - 1); x <= std::min(columns_ - 1, cx + 1); ++x) visit(y * columns_ + x);
}

void NeighbourGrid::size_neighbourhoods(bool empty_cells_listed) {
    // Each cell's list holds the spots of the 3 x 3 cells around it: its
    // length is the sum of their counts. Only the lists of cells that hold
    // spots are read.
    const int32_t cells = columns_ * rows_;
    around_start_[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        int32_t around = 0;
        if (!empty_cells_listed && cell_count_[c] == 0) {
            around_start_[c + 1] = around_start_[c];
            continue;
        }
        for_each_cell_around(c, [&](int32_t near) { around += cell_count_[near]; });
        around_start_[c + 1] = around_start_[c] + around;
    }
}

void NeighbourGrid::list_neighbourhoods(std::size_t count) {
    size_neighbourhoods(true);
    std::copy(around_start_.begin(), around_start_.begin() + columns_ * rows_, around_cursor_.begin());
    // Filled by taking the spots in list order, each list is in list order.
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t home = cell_of_[i];
        if (home < 0) continue;
        for_each_cell_around(home, [&](int32_t c) {
            const int32_t entry = around_cursor_[c]++;
            around_index_[entry] = static_cast<int32_t>(i);
            if (c == home) own_entry_[i] = entry;
        });
    }
    // The positions follow in a second, sequential pass: scattering the
    // small indices first keeps the first pass within the cache.
    const int32_t entries = around_start_[columns_ * rows_];
    for (int32_t entry = 0; entry < entries; ++entry) {
        const int32_t i = around_index_[entry];
        around_x_[entry] = x_[i];
        around_y_[entry] = y_[i];
    }
}

bool NeighbourGrid::apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon) {
    listed_count_ = 0;
    speeds_listed_ = false;
    // Room for fewer spots than the grid serves: the list is not walked.
    if (spots_.size() < kGridMinimumSpots) return false;
    std::size_t count = 0;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        if (count >= spots_.size()) return false;
        spots_[count++] = s;
    }
    if (count < kGridMinimumSpots) return false;
    last_step_pairs_ = 0;
    last_step_workers_ = 1;

    // Split over the workers, every phase that touches the spots takes the
    // same range of the list on each worker, so that a spot stays in one
    // core's caches from the gathering of its position to the writing back
    // of its velocity (and on through the field's movement of it).
    const bool split = workers_.count() > 1 && count >= threaded_minimum_;
    SharedStep step{this,
                    count,
                    kernel_forces(forces),
                    abandon,
                    Task::gather,
                    false};
    Bounds bounds;
    if (split) {
        workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
        for (int w = 0; w < workers_.count(); ++w) bounds.take_in(worker_bounds_[static_cast<std::size_t>(w)]);
    } else {
        gather_range(0, count, bounds);
    }
    const Layout layout = plan_cells(bounds, forces);
    if (layout == Layout::unusable) return false;
    listed_count_ = count;
    if (layout == Layout::no_pairs) return true;

    if (split) {
        // The workers find the cells of their spots (and count them); this
        // thread sums each cell's count and shares the cells out; the
        // workers rank their spots among their cells' and place their
        // spots cell by cell, merge the lists of their cells, and (once
        // every list is made) sum the spots' impulses, their own cells'
        // first.
        last_step_workers_ = workers_.count();
        // Where every worker's count of every cell fits its buffer, each
        // counts the spots of its own range, with their ranks among them,
        // and the counts are summed here; otherwise this thread counts.
        const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
        step.counts_by_worker = static_cast<std::size_t>(workers_.count()) * cells <= worker_cell_counts_.size();
        step.task = Task::cells;
        workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
        if (step.counts_by_worker)
            sum_worker_counts();
        else
            count_cells(0, count, cell_count_.data(), member_rank_.data());
        size_neighbourhoods(false);
        share_out_cells();
        step.task = Task::place;
        workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
        step.task = Task::list;
        workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
        step.task = Task::sum_impulses;
        workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
        for (int w = 0; w < last_step_workers_; ++w) last_step_pairs_ += worker_pairs_[static_cast<std::size_t>(w)];
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return true;
        // The field's movement of the spots follows on the same threads
        // where the field is large enough to share it.
        step.task = Task::write_back;
        workers_.run(&NeighbourGrid::run_worker, &step,
                     count >= shared_minimum_ ? StepWorkers::kWatchWithinStep : StepWorkers::kWatchTime);
        speeds_listed_ = true;
        return true;
    }

    assign_cells(0, count);
    count_cells(0, count, cell_count_.data(), nullptr);
    list_neighbourhoods(count);
    exchange_in_list_order(count, step.forces, abandon);
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return true;
    // Only the last of the speeds the reference loop computes after each
    // impulse remains: the speed of the final velocity.
    for (std::size_t i = 0; i < count; ++i) {
        if (!touched_[i]) continue;
        Spot& spot = *spots_[i];
        spot.vx = velocity_[2 * i];
        spot.vy = velocity_[2 * i + 1];
        spot.speed = speed_of(spot);
    }
    return true;
}

// Each spot in list order with its earlier partners: the spot loses each
// impulse and the partner gains it.
void NeighbourGrid::exchange_in_list_order(std::size_t count, const PairKernelForces& forces,
                                           const std::atomic<bool>* abandon) {
    int32_t* entries = entries_.data();
    std::size_t pairs = 0;
    for (std::size_t b = 0; b < count; ++b) {
        if ((b & 255) == 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed)) return;
        if (b + kPrefetchAhead < count) prefetch_candidates(b + kPrefetchAhead);
        const int32_t home = cell_of_[b];
        if (home < 0) continue;
        const double bx = x_[b], by = y_[b];
        const int32_t end = own_entry_[b];
        for (int32_t from = around_start_[home]; from < end; from += kChunk) {
            const int32_t to = chunk_end(from, end);
            const std::size_t n =
                kernels_->collect(around_x_.data(), around_y_.data(), from, to, bx, by, forces, entries);
            pairs += n;
            kernels_->exchange(around_x_.data(), around_y_.data(), around_index_.data(), entries, n, bx, by, forces,
                               velocity_.data(), static_cast<int32_t>(b), touched_.data());
        }
    }
    last_step_pairs_ = pairs;
}

// The part of [0, count) of the list a worker takes in the phases that
// touch the spots; the same in each of them.
std::size_t NeighbourGrid::list_share_start(std::size_t count, int worker, int workers) {
    return count * static_cast<std::size_t>(worker) / static_cast<std::size_t>(workers);
}

void NeighbourGrid::run_worker(void* context, int worker) {
    SharedStep& step = *static_cast<SharedStep*>(context);
    NeighbourGrid& grid = *step.grid;
    const int workers = grid.workers_.count();
    const std::size_t first = list_share_start(step.count, worker, workers);
    const std::size_t last = list_share_start(step.count, worker + 1, workers);
    switch (step.task) {
        case Task::gather: {
            Bounds& bounds = grid.worker_bounds_[static_cast<std::size_t>(worker)];
            bounds = Bounds{};
            grid.gather_range(first, last, bounds);
            break;
        }
        case Task::cells:
            grid.assign_cells(first, last);
            if (step.counts_by_worker)
                grid.count_cells(first, last, grid.worker_counts(worker), grid.member_rank_.data());
            break;
        case Task::place:
            grid.place_members(first, last, step.counts_by_worker ? grid.worker_counts(worker) : nullptr);
            break;
        case Task::list: grid.list_cell_range(worker); break;
        case Task::sum_impulses: grid.sum_members(worker, step); break;
        case Task::write_back: grid.write_back_members(first, last); break;
    }
}

// The summed velocities of the spots [first, last) of the list, and the
// speeds of the final velocities, back to the spots; every spot's speed to
// speed_.
void NeighbourGrid::write_back_members(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        Spot& spot = *spots_[i];
        if (cell_of_[i] >= 0) {
            const std::size_t m = member_place(i);
            if (member_touched_[m]) {
                spot.vx = member_velocity_[2 * m];
                spot.vy = member_velocity_[2 * m + 1];
                spot.speed = speed_of(spot);
            }
        }
        speed_[i] = spot.speed;
    }
}

// Where each cell's spots begin in members_, and each worker's share of the
// cells: a range of about as much pair work as every other's (a cell's
// spots times the length of its list), whose lists it makes and whose spots
// it sums first, so that the lists stay in its caches.
void NeighbourGrid::share_out_cells() {
    const int32_t cells = columns_ * rows_;
    const int workers = workers_.count();
    int64_t total_work = 0;
    member_start_[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        member_start_[c + 1] = member_start_[c] + cell_count_[c];
        total_work += static_cast<int64_t>(cell_count_[c]) * (around_start_[c + 1] - around_start_[c]);
    }
    int64_t work = 0;
    int32_t c = 0;
    for (int w = 0; w < workers; ++w) {
        worker_cells_[static_cast<std::size_t>(w)] = c;
        const int64_t goal = total_work * (w + 1) / workers;
        while (c < cells && (work < goal || w == workers - 1)) {
            work += static_cast<int64_t>(cell_count_[c]) * (around_start_[c + 1] - around_start_[c]);
            ++c;
        }
    }
    worker_cells_[static_cast<std::size_t>(workers)] = cells;
    for (int w = 0; w < workers; ++w) {
        MemberTake& take = takes_[static_cast<std::size_t>(w)];
        take.next.store(member_start_[worker_cells_[static_cast<std::size_t>(w)]], std::memory_order_relaxed);
        take.end = member_start_[worker_cells_[static_cast<std::size_t>(w) + 1]];
    }
}

// The spots [first, last) of the list, with their positions, to their
// places in members_, and their velocities to the places beside. With
// `before` (a worker's range ranked on its own), each spot's rank first
// counts the spots of its cell that the ranges before hold.
void NeighbourGrid::place_members(std::size_t first, std::size_t last, const int32_t* before) {
    for (std::size_t i = first; i < last; ++i) {
        if (cell_of_[i] < 0) continue;
        if (before != nullptr) member_rank_[i] += before[cell_of_[i]];
        const std::size_t m = member_place(i);
        members_[m] = Member{x_[i], y_[i], static_cast<int32_t>(i)};
        member_velocity_[2 * m] = velocity_[2 * i];
        member_velocity_[2 * m + 1] = velocity_[2 * i + 1];
    }
}

// A worker's share of the lists: those of the cells [worker_cells_[w],
// worker_cells_[w + 1]) that hold spots. A cell's list merges the spots of
// the cells around it, each cell's in list order in members_, into one list
// in list order; the cell's own spots learn where they stand in it.
void NeighbourGrid::list_cell_range(int worker) {
    const int32_t first = worker_cells_[static_cast<std::size_t>(worker)];
    const int32_t last = worker_cells_[static_cast<std::size_t>(worker) + 1];
    constexpr int kMostRuns = 9;
    int32_t next[kMostRuns], end[kMostRuns], head[kMostRuns];
    for (int32_t c = first; c < last; ++c) {
        if (cell_count_[c] == 0) continue;
        int runs = 0, own_run = 0;
        for_each_cell_around(c, [&](int32_t near) {
            if (cell_count_[near] == 0) return;
            if (near == c) own_run = runs;
            next[runs] = member_start_[near];
            end[runs] = member_start_[near + 1];
            ++runs;
        });
        for (int r = 0; r < runs; ++r) head[r] = members_[static_cast<std::size_t>(next[r])].spot;
        // The members of the cell, where it stands in the list.
        int32_t* own = own_entry_.data() + member_start_[c];
        for (int32_t entry = around_start_[c], stop = around_start_[c + 1]; entry < stop; ++entry) {
            // The run whose next spot comes first in the list; an
            // exhausted run's head is past every list index.
            int r = 0;
            for (int k = 1; k < runs; ++k) r = head[k] < head[r] ? k : r;
            const Member& taken = members_[static_cast<std::size_t>(next[r]++)];
            around_index_[entry] = taken.spot;
            around_x_[entry] = taken.x;
            around_y_[entry] = taken.y;
            if (r == own_run) *own++ = entry;
            head[r] = next[r] < end[r] ? members_[static_cast<std::size_t>(next[r])].spot : INT32_MAX;
        }
    }
}

// Spots a few at a time, cell by cell, from the worker's own share, then
// from the others' until none is left: each sums its own impulses into its
// own velocity.
void NeighbourGrid::sum_members(int worker, SharedStep& step) {
    const int workers = workers_.count();
    int32_t* entries = entries_.data() + static_cast<std::size_t>(worker) * kChunkRoom;
    std::size_t pairs = 0;  // with earlier partners, so that every pair counts once
    for (int k = 0; k < workers; ++k) {
        MemberTake& take = takes_[static_cast<std::size_t>((worker + k) % workers)];
        for (;;) {
            if (step.abandon != nullptr && step.abandon->load(std::memory_order_relaxed)) {
                worker_pairs_[static_cast<std::size_t>(worker)] = pairs;
                return;
            }
            const int32_t first = take.next.fetch_add(kSpotsPerTake, std::memory_order_relaxed);
            if (first >= take.end) break;
            const int32_t last = std::min(take.end, first + kSpotsPerTake);
            for (int32_t m = first; m < last; ++m)
                pairs += sum_own_impulses(static_cast<std::size_t>(m), step.forces, entries);
        }
    }
    worker_pairs_[static_cast<std::size_t>(worker)] = pairs;
}

// The spot at members_[m] takes the impulses of its earlier partners, then
// of its later ones, each part in list order: the partners before its own
// entry in its cell's list are earlier, those after it later. Returns the
// earlier partners.
std::size_t NeighbourGrid::sum_own_impulses(std::size_t m, const PairKernelForces& forces, int32_t* entries) {
    const Member& member = members_[m];
    const int32_t own_entry = own_entry_[m];
    const int32_t cell = cell_of_[static_cast<std::size_t>(member.spot)];
    const double* xs = around_x_.data();
    const double* ys = around_y_.data();
    const double sx = member.x, sy = member.y;
    double* v = member_velocity_.data() + 2 * m;
    const auto take_part = [&](int32_t begin, int32_t end, bool from_later) {
        std::size_t partners = 0;
        for (int32_t from = begin; from < end; from += kChunk) {
            const int32_t to = chunk_end(from, end);
            const std::size_t n = kernels_->collect(xs, ys, from, to, sx, sy, forces, entries);
            kernels_->take(xs, ys, entries, n, sx, sy, forces, from_later, v);
            partners += n;
        }
        return partners;
    };
    const std::size_t earlier = take_part(around_start_[cell], own_entry, false);
    const std::size_t later = take_part(own_entry + 1, around_start_[cell + 1], true);
    member_touched_[m] = earlier + later != 0;
    return earlier;
}

// Asks the caches for the candidates of spot b, a few spots ahead of the
// one being summed: spots come in list order, which is no order in space, so
// each spot's candidates lie far from the last one's.
void NeighbourGrid::prefetch_candidates(std::size_t b) const {
    const int32_t home = cell_of_[b];
    if (home < 0) return;
    const int32_t begin = around_start_[home], end = own_entry_[b];
    for (int32_t e = begin; e < end; e += 8) {
        __builtin_prefetch(around_x_.data() + e);
        __builtin_prefetch(around_y_.data() + e);
    }
    for (int32_t e = begin; e < end; e += 16) __builtin_prefetch(around_index_.data() + e);
}

VectorWidth NeighbourGrid::use_vector_width(VectorWidth wanted) {
    kernels_ = &pair_kernels(runnable_vector_width(wanted));
    return kernels_->width;
}
