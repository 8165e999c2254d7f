#include "sim/neighbour_grid.h"

#include <algorithm>

// The split step: each spot sums its own impulses, from both parts of its
// cell's list in turn, so that a pair is computed by both its spots and no
// spot is written by two threads, whatever the split. Each worker makes the
// lists of a range of cells and sums their spots before it helps with the
// others', so that the lists stay in its caches.

namespace {

// Spots a worker takes at a time while summing: enough that taking them
// costs nothing beside their work, few enough that the last ones even out
// the workers' shares however crowded a cell is. Taken cell by cell, so
// that a cell's list stays in the worker's caches.
constexpr int32_t kSpotsPerTake = 16;

}  // namespace

// Each worker gathers its range of the list; the bounds of all of them.
NeighbourGrid::Bounds NeighbourGrid::gather_on_workers(SharedStep& step) {
    step.task = Task::gather;
    workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
    Bounds bounds;
    for (int w = 0; w < workers_.count(); ++w) bounds.take_in(split_.worker_bounds[static_cast<std::size_t>(w)]);
    return bounds;
}

void NeighbourGrid::split_step(SharedStep& step) {
    // The workers find the cells of their spots (and count them); this
    // thread sums each cell's count and shares the cells out; the workers
    // rank their spots among their cells' and place their spots cell by
    // cell, merge the lists of their cells, and (once every list is made)
    // sum the spots' impulses, their own cells' first.
    const std::size_t count = step.count;
    last_step_workers_ = workers_.count();
    // Where every worker's count of every cell fits its buffer, each counts
    // the spots of its own range, with their ranks among them, and the
    // counts are summed here; otherwise this thread counts.
    const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
    step.counts_by_worker = static_cast<std::size_t>(workers_.count()) * cells <= split_.worker_cell_counts.size();
    step.task = Task::cells;
    workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
    if (step.counts_by_worker)
        sum_worker_counts();
    else
        count_cells(0, count, list_.cell_count.data(), split_.member_rank.data());
    size_neighbourhoods(false);
    share_out_cells();
    step.task = Task::place;
    workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
    step.task = Task::list;
    workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
    step.task = Task::sum_impulses;
    workers_.run(&NeighbourGrid::run_worker, &step, StepWorkers::kWatchWithinStep);
    for (int w = 0; w < last_step_workers_; ++w) last_step_pairs_ += split_.worker_pairs[static_cast<std::size_t>(w)];
    if (step.abandon != nullptr && step.abandon->load(std::memory_order_relaxed)) return;
    // The field's movement of the spots follows on the same threads where
    // the field is large enough to share it.
    step.task = Task::write_back;
    workers_.run(&NeighbourGrid::run_worker, &step,
                 count >= shared_minimum_ ? StepWorkers::kWatchWithinStep : StepWorkers::kWatchTime);
    speeds_listed_ = true;
}

// The workers' counts summed into each cell's, and each worker's count of a
// cell turned into the spots of that cell in the ranges before its own.
void NeighbourGrid::sum_worker_counts() {
    const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
    std::fill(list_.cell_count.begin(), list_.cell_count.begin() + static_cast<std::ptrdiff_t>(cells), 0);
    for (int w = 0; w < workers_.count(); ++w) {
        int32_t* counts = worker_counts(w);
        for (std::size_t c = 0; c < cells; ++c) {
            const int32_t mine = counts[c];
            counts[c] = list_.cell_count[c];
            list_.cell_count[c] += mine;
        }
    }
}

void NeighbourGrid::run_worker(void* context, int worker) {
    SharedStep& step = *static_cast<SharedStep*>(context);
    NeighbourGrid& grid = *step.grid;
    const int workers = grid.workers_.count();
    const std::size_t first = list_share_start(step.count, worker, workers);
    const std::size_t last = list_share_start(step.count, worker + 1, workers);
    switch (step.task) {
        case Task::gather: {
            Bounds& bounds = grid.split_.worker_bounds[static_cast<std::size_t>(worker)];
            bounds = Bounds{};
            grid.gather_range(first, last, bounds);
            break;
        }
        case Task::cells:
            grid.assign_cells(first, last);
            if (step.counts_by_worker)
                grid.count_cells(first, last, grid.worker_counts(worker), grid.split_.member_rank.data());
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
// split_.speed.
void NeighbourGrid::write_back_members(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        Spot& spot = *list_.spots[i];
        if (list_.cell_of[i] >= 0) {
            const std::size_t m = member_place(i);
            if (split_.member_touched[m]) {
                spot.vx = split_.member_velocity[2 * m];
                spot.vy = split_.member_velocity[2 * m + 1];
                spot.speed = speed_of(spot);
            }
        }
        split_.speed[i] = spot.speed;
    }
}

// Where each cell's spots begin in split_.members, and each worker's share of the
// cells: a range of about as much pair work as every other's (a cell's
// spots times the length of its list), whose lists it makes and whose spots
// it sums first, so that the lists stay in its caches.
void NeighbourGrid::share_out_cells() {
    const int32_t cells = columns_ * rows_;
    const int workers = workers_.count();
    int64_t total_work = 0;
    split_.member_start[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        split_.member_start[c + 1] = split_.member_start[c] + list_.cell_count[c];
        total_work += static_cast<int64_t>(list_.cell_count[c]) * (list_.around_start[c + 1] - list_.around_start[c]);
    }
    int64_t work = 0;
    int32_t c = 0;
    for (int w = 0; w < workers; ++w) {
        split_.worker_cells[static_cast<std::size_t>(w)] = c;
        const int64_t goal = total_work * (w + 1) / workers;
        while (c < cells && (work < goal || w == workers - 1)) {
            work += static_cast<int64_t>(list_.cell_count[c]) * (list_.around_start[c + 1] - list_.around_start[c]);
            ++c;
        }
    }
    split_.worker_cells[static_cast<std::size_t>(workers)] = cells;
    for (int w = 0; w < workers; ++w) {
        MemberTake& take = split_.takes[static_cast<std::size_t>(w)];
        take.next.store(split_.member_start[split_.worker_cells[static_cast<std::size_t>(w)]],
                        std::memory_order_relaxed);
        take.end = split_.member_start[split_.worker_cells[static_cast<std::size_t>(w) + 1]];
    }
}

// The spots [first, last) of the list, with their positions, to their
// places in split_.members, and their velocities to the places beside. With
// `before` (a worker's range ranked on its own), each spot's rank first
// counts the spots of its cell that the ranges before hold.
void NeighbourGrid::place_members(std::size_t first, std::size_t last, const int32_t* before) {
    for (std::size_t i = first; i < last; ++i) {
        if (list_.cell_of[i] < 0) continue;
        if (before != nullptr) split_.member_rank[i] += before[list_.cell_of[i]];
        const std::size_t m = member_place(i);
        split_.members[m] = Member{list_.x[i], list_.y[i], static_cast<int32_t>(i)};
        split_.member_velocity[2 * m] = list_.velocity[2 * i];
        split_.member_velocity[2 * m + 1] = list_.velocity[2 * i + 1];
    }
}

// A worker's share of the lists: those of the cells [split_.worker_cells[w],
// split_.worker_cells[w + 1]) that hold spots. A cell's list merges the spots of
// the cells around it, each cell's in list order in split_.members, into one list
// in list order; the cell's own spots learn where they stand in it.
void NeighbourGrid::list_cell_range(int worker) {
    const int32_t first = split_.worker_cells[static_cast<std::size_t>(worker)];
    const int32_t last = split_.worker_cells[static_cast<std::size_t>(worker) + 1];
    constexpr int kMostRuns = 9;
    int32_t next[kMostRuns], end[kMostRuns], head[kMostRuns];
    for (int32_t c = first; c < last; ++c) {
        if (list_.cell_count[c] == 0) continue;
        int runs = 0, own_run = 0;
        for_each_cell_around(c, [&](int32_t near) {
            if (list_.cell_count[near] == 0) return;
            if (near == c) own_run = runs;
            next[runs] = split_.member_start[near];
            end[runs] = split_.member_start[near + 1];
            ++runs;
        });
        for (int r = 0; r < runs; ++r) head[r] = split_.members[static_cast<std::size_t>(next[r])].spot;
        // The members of the cell, where it stands in the list.
        int32_t* own = list_.own_entry.data() + split_.member_start[c];
        for (int32_t entry = list_.around_start[c], stop = list_.around_start[c + 1]; entry < stop; ++entry) {
            // The run whose next spot comes first in the list; an
            // exhausted run's head is past every list index.
            int r = 0;
            for (int k = 1; k < runs; ++k) r = head[k] < head[r] ? k : r;
            const Member& taken = split_.members[static_cast<std::size_t>(next[r]++)];
            list_.around_index[entry] = taken.spot;
            list_.around_x[entry] = taken.x;
            list_.around_y[entry] = taken.y;
            if (r == own_run) *own++ = entry;
            head[r] = next[r] < end[r] ? split_.members[static_cast<std::size_t>(next[r])].spot : INT32_MAX;
        }
    }
}

// Spots a few at a time, cell by cell, from the worker's own share, then
// from the others' until none is left: each sums its own impulses into its
// own velocity.
void NeighbourGrid::sum_members(int worker, SharedStep& step) {
    const int workers = workers_.count();
    int32_t* entries = list_.entries.data() + static_cast<std::size_t>(worker) * kChunkRoom;
    std::size_t pairs = 0;  // with earlier partners, so that every pair counts once
    for (int k = 0; k < workers; ++k) {
        MemberTake& take = split_.takes[static_cast<std::size_t>((worker + k) % workers)];
        for (;;) {
            if (step.abandon != nullptr && step.abandon->load(std::memory_order_relaxed)) {
                split_.worker_pairs[static_cast<std::size_t>(worker)] = pairs;
                return;
            }
            const int32_t first = take.next.fetch_add(kSpotsPerTake, std::memory_order_relaxed);
            if (first >= take.end) break;
            const int32_t last = std::min(take.end, first + kSpotsPerTake);
            for (int32_t m = first; m < last; ++m)
                pairs += sum_own_impulses(static_cast<std::size_t>(m), step.forces, entries);
        }
    }
    split_.worker_pairs[static_cast<std::size_t>(worker)] = pairs;
}

// The spot at split_.members[m] takes the impulses of its earlier partners, then
// of its later ones, each part in list order: the partners before its own
// entry in its cell's list are earlier, those after it later. Returns the
// earlier partners.
std::size_t NeighbourGrid::sum_own_impulses(std::size_t m, const PairKernelForces& forces, int32_t* entries) {
    const Member& member = split_.members[m];
    const int32_t own_entry = list_.own_entry[m];
    const int32_t cell = list_.cell_of[static_cast<std::size_t>(member.spot)];
    const double* xs = list_.around_x.data();
    const double* ys = list_.around_y.data();
    const double sx = member.x, sy = member.y;
    double* v = split_.member_velocity.data() + 2 * m;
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
    const std::size_t earlier = take_part(list_.around_start[cell], own_entry, false);
    const std::size_t later = take_part(own_entry + 1, list_.around_start[cell + 1], true);
    split_.member_touched[m] = earlier + later != 0;
    return earlier;
}
