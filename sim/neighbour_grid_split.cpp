#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The split step: each spot sums its own impulses along its cell's list, so
// that a pair is computed by both its spots and no spot is written by two
// threads, whatever the split. A cell's spots are summed a group at a time,
// one a vector lane, the group's spots close together. Each worker makes
// the lists of a range of cells and sums their spots before it helps with
// the others', so that the lists stay in its caches.

namespace {

// Groups a worker takes at a time while summing: enough that taking them
// costs nothing beside their work, few enough that the last ones even out
// the workers' shares however crowded a cell is. Taken cell by cell, so
// that a cell's list stays in the worker's caches.
constexpr int32_t kGroupsPerTake = 2;

// A cell's spots are grouped in the order of a Hilbert curve over an 8 x 8
// grid of squares across the cell, so that the spots of a group lie close
// together and most candidates near one of them are partners of most.
constexpr int kOrderSide = 8;
struct HilbertOrder {
    uint8_t rank[kOrderSide * kOrderSide];  // by square, y * side + x
};
constexpr HilbertOrder make_hilbert_order() {
    HilbertOrder order{};
    for (int y = 0; y < kOrderSide; ++y)
        for (int x = 0; x < kOrderSide; ++x) {
            int rx = 0, ry = 0, d = 0, px = x, py = y;
            for (int s = kOrderSide / 2; s > 0; s /= 2) {
                rx = (px & s) > 0;
                ry = (py & s) > 0;
                d += s * s * ((3 * rx) ^ ry);
                if (ry == 0) {
                    if (rx == 1) {
                        px = s - 1 - px;
                        py = s - 1 - py;
                    }
                    const int t = px;
                    px = py;
                    py = t;
                }
            }
            order.rank[y * kOrderSide + x] = static_cast<uint8_t>(d);
        }
    return order;
}
constexpr HilbertOrder kHilbert = make_hilbert_order();

// Asks for the cache line `ahead` bytes past `at`, to be written; the
// address is only a hint, so it may lie past the end of the array.
inline void prefetch_for_writing(const void* at, std::uintptr_t ahead) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + ahead), 1);
}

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
    std::size_t impulses = 0;
    for (int w = 0; w < last_step_workers_; ++w) impulses += split_.worker_pairs[static_cast<std::size_t>(w)];
    last_step_pairs_ = impulses / 2;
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
        case Task::list: grid.list_cell_range(worker, step.count); break;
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
    // Each cell's spots in groups of the kernels' lanes; each worker takes
    // the groups of its cells first.
    const int32_t lanes = static_cast<int32_t>(kernels_->group_lanes);
    int32_t groups = 0;
    for (int w = 0; w < workers; ++w) {
        MemberTake& take = split_.takes[static_cast<std::size_t>(w)];
        take.next.store(groups, std::memory_order_relaxed);
        for (int32_t cell = split_.worker_cells[static_cast<std::size_t>(w)];
             cell < split_.worker_cells[static_cast<std::size_t>(w) + 1]; ++cell)
            for (int32_t first = split_.member_start[cell]; first < split_.member_start[cell + 1]; first += lanes)
                split_.group_first[static_cast<std::size_t>(groups++)] = first;
        take.end = groups;
    }
    split_.group_first[static_cast<std::size_t>(groups)] = split_.member_start[cells];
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
// split_.worker_cells[w + 1]) that hold spots. The worker walks the list
// and adds each spot that lies around one of its cells to that cell's list,
// so each list is in list order; then the cells' own spots are ordered for
// grouping.
void NeighbourGrid::list_cell_range(int worker, std::size_t count) {
    const int32_t first = split_.worker_cells[static_cast<std::size_t>(worker)];
    const int32_t last = split_.worker_cells[static_cast<std::size_t>(worker) + 1];
    if (first == last) return;
    int32_t* cursor = one_thread_.around_cursor.data();
    std::copy(list_.around_start.begin() + first, list_.around_start.begin() + last, cursor + first);
    const int32_t* cell_of = list_.cell_of.data();
    const int32_t* cell_count = list_.cell_count.data();
    const double* xs = list_.x.data();
    const double* ys = list_.y.data();
    int32_t* around_index = list_.around_index.data();
    double* around_x = list_.around_x.data();
    double* around_y = list_.around_y.data();
    // A spot's square of cells meets the range only where its own cell lies
    // within a row and a cell of it; of the range's rows, only those.
    const int32_t near_first = first - columns_ - 1;
    const uint32_t near_span = static_cast<uint32_t>(last + columns_ + 1 - near_first);
    const int32_t first_row = row_of(first), last_row = row_of(last - 1);
    // The list a block at a time: first the block's spots near the range,
    // picked without a branch (which spots they are is close to random in
    // list order), then their entries.
    constexpr std::size_t kBlock = 512;
    int32_t near[kBlock];
    for (std::size_t block = 0; block < count; block += kBlock) {
        const std::size_t block_end = std::min(count, block + kBlock);
        std::size_t picked = 0;
        for (std::size_t i = block; i < block_end; ++i) {
            const int32_t home = cell_of[i];
            near[picked] = static_cast<int32_t>(i);
            picked += static_cast<std::size_t>((home >= 0) & (static_cast<uint32_t>(home - near_first) < near_span));
        }
        for (std::size_t k = 0; k < picked; ++k) {
            const int32_t i = near[k];
            for_each_cell_around(cell_of[i], first_row, last_row, [&](int32_t c) {
                if (c < first || c >= last || cell_count[c] == 0) return;
                const int32_t entry = cursor[c]++;
                // The lists are written at many places at once, too many for
                // the processor to foresee: the lines a few entries on are
                // asked for ahead.
                prefetch_for_writing(around_x + entry, 128);
                prefetch_for_writing(around_y + entry, 128);
                prefetch_for_writing(around_index + entry, 128);
                around_index[entry] = i;
                around_x[entry] = xs[i];
                around_y[entry] = ys[i];
            });
        }
    }
    for (int32_t c = first; c < last; ++c) {
        if (cell_count[c] == 0) continue;
        order_members(c);
    }
}

// The places of a cell's members in member_order, along the Hilbert curve
// across the cell (by counting them into its squares).
void NeighbourGrid::order_members(int32_t cell) {
    constexpr int kSquares = kOrderSide * kOrderSide;
    int32_t before[kSquares + 1] = {};
    const int32_t first = split_.member_start[cell], last = split_.member_start[cell + 1];
    const int32_t cy = row_of(cell), cx = cell - cy * columns_;
    // The curve's rank of a member's square; outside the cell (rounding,
    // or the last row and column, which reach to the far edge) the
    // nearest square.
    const auto rank_of = [&](const Member& m) {
        const double scale = inv_cell_ * kOrderSide;
        const double fx = (m.x - origin_x_) * scale - cx * kOrderSide, fy = (m.y - origin_y_) * scale - cy * kOrderSide;
        const int x = static_cast<int>(std::clamp(fx, 0.0, kOrderSide - 1.0));
        const int y = static_cast<int>(std::clamp(fy, 0.0, kOrderSide - 1.0));
        return kHilbert.rank[y * kOrderSide + x];
    };
    for (int32_t m = first; m < last; ++m) ++before[rank_of(split_.members[static_cast<std::size_t>(m)]) + 1];
    for (int k = 0; k < kSquares; ++k) before[k + 1] += before[k];
    for (int32_t m = first; m < last; ++m)
        split_.member_order[static_cast<std::size_t>(first + before[rank_of(split_.members[static_cast<std::size_t>(m)])]++)] = m;
}

// Groups a few at a time, cell by cell, from the worker's own share, then
// from the others' until none is left: each spot sums its own impulses into
// its own velocity.
void NeighbourGrid::sum_members(int worker, SharedStep& step) {
    const int workers = workers_.count();
    int32_t* entries = list_.entries.data() + static_cast<std::size_t>(worker) * kChunkRoom;
    std::size_t impulses = 0;  // each pair's twice, once by each spot
    for (int k = 0; k < workers; ++k) {
        MemberTake& take = split_.takes[static_cast<std::size_t>((worker + k) % workers)];
        for (;;) {
            if (step.abandon != nullptr && step.abandon->load(std::memory_order_relaxed)) {
                split_.worker_pairs[static_cast<std::size_t>(worker)] = impulses;
                return;
            }
            const int32_t first = take.next.fetch_add(kGroupsPerTake, std::memory_order_relaxed);
            if (first >= take.end) break;
            const int32_t last = std::min(take.end, first + kGroupsPerTake);
            for (int32_t g = first; g < last; ++g) impulses += sum_group(g, step.forces, entries);
        }
    }
    split_.worker_pairs[static_cast<std::size_t>(worker)] = impulses;
}

// The spots of a group, one a lane, take the impulses of their partners
// among their cell's list, in its order: each spot's earlier partners, then
// its later ones, each part in list order. Returns the impulses taken.
std::size_t NeighbourGrid::sum_group(int32_t group, const PairKernelForces& forces, int32_t* entries) {
    const std::size_t lanes = kernels_->group_lanes;
    const int32_t first = split_.group_first[static_cast<std::size_t>(group)];
    const std::size_t used =
        std::min(lanes, static_cast<std::size_t>(split_.group_first[static_cast<std::size_t>(group) + 1] - first));
    alignas(64) double gx[kGroupLanes], gy[kGroupLanes], gi[kGroupLanes], gvx[kGroupLanes], gvy[kGroupLanes];
    std::size_t places[kGroupLanes];
    for (std::size_t j = 0; j < lanes; ++j) {
        if (j >= used) {
            gx[j] = gy[j] = NAN;  // meets no partner
            gi[j] = 0;
            gvx[j] = gvy[j] = 0.0;
            continue;
        }
        const std::size_t m = static_cast<std::size_t>(split_.member_order[static_cast<std::size_t>(first) + j]);
        places[j] = m;
        gx[j] = split_.members[m].x;
        gy[j] = split_.members[m].y;
        gi[j] = split_.members[m].spot;
        gvx[j] = split_.member_velocity[2 * m];
        gvy[j] = split_.member_velocity[2 * m + 1];
    }
    const int32_t cell = list_.cell_of[static_cast<std::size_t>(split_.members[places[0]].spot)];
    const double* xs = list_.around_x.data();
    const double* ys = list_.around_y.data();
    const int32_t* targets = list_.around_index.data();
    std::size_t impulses = 0;
    unsigned touched = 0;
    for (int32_t from = list_.around_start[cell], end = list_.around_start[cell + 1]; from < end; from += kChunk)
        impulses += kernels_->sum_group(xs, ys, targets, from, chunk_end(from, end), gx, gy, gi, used, forces, gvx,
                                        gvy, &touched, entries);
    for (std::size_t j = 0; j < used; ++j) {
        const std::size_t m = places[j];
        split_.member_velocity[2 * m] = gvx[j];
        split_.member_velocity[2 * m + 1] = gvy[j];
        split_.member_touched[m] = (touched >> j & 1u) != 0;
    }
    return impulses;
}
