#include "sim/neighbour_grid_split.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

NeighbourGrid::Bounds SplitStep::gather(NeighbourGrid& grid, std::size_t count, StepWorkers* workers, int shares) {
    grid_ = &grid;
    workers_ = workers;
    shares_ = shares;
    count_ = count;
    run_task(Task::gather);
    NeighbourGrid::Bounds bounds;
    for (int w = 0; w < shares_; ++w) bounds.take_in(worker_bounds_[static_cast<std::size_t>(w)]);
    return bounds;
}

void SplitStep::run_task(Task task, std::chrono::microseconds watch) {
    task_ = task;
    if (shares_ == 1)
        run_worker(this, 0);
    else
        workers_->run(&SplitStep::run_worker, this, watch);
}

SplitStep::Result SplitStep::sum_impulses(const PairKernels& kernels, const PairKernelForces& forces,
                                          const std::atomic<bool>* abandon, bool more_follows) {
    // The workers find the cells of their spots (and count them); this
    // thread sums each cell's count and shares the cells out; the workers
    // rank their spots among their cells' and place their spots cell by
    // cell, merge the lists of their cells, and (once every list is made)
    // sum the spots' impulses, their own cells' first.
    kernels_ = &kernels;
    forces_ = forces;
    abandon_ = abandon;
    NeighbourGrid& grid = *grid_;
    // Where every worker's count of every cell fits its buffer, each counts
    // the spots of its own range, with their ranks among them, and the
    // counts are summed here; otherwise this thread counts.
    const std::size_t cells = static_cast<std::size_t>(grid.cells());
    counts_by_worker_ = shares_ > 1 && static_cast<std::size_t>(shares_) * cells <= worker_cell_counts_.size();
    run_task(Task::cells);
    if (counts_by_worker_)
        sum_worker_counts();
    else
        grid.count_cells(0, count_, grid.cell_count.data(), member_rank_.data());
    grid.size_neighbourhoods(false);
    share_out_cells();
    run_task(Task::place);
    run_task(Task::list);
    run_task(Task::sum_impulses);
    Result result;
    std::size_t impulses = 0;
    for (int w = 0; w < shares_; ++w) impulses += worker_pairs_[static_cast<std::size_t>(w)];
    result.pairs = impulses / 2;
    if (abandon_ != nullptr && abandon_->load(std::memory_order_relaxed)) return result;
    // The field's movement of the spots follows on the same threads where
    // the field is large enough to share it.
    run_task(Task::write_back, more_follows ? StepWorkers::kWatchWithinStep : StepWorkers::kWatchTime);
    result.written = true;
    return result;
}

// The workers' counts summed into each cell's, and each worker's count of a
// cell turned into the spots of that cell in the ranges before its own.
void SplitStep::sum_worker_counts() {
    NeighbourGrid& grid = *grid_;
    const std::size_t cells = static_cast<std::size_t>(grid.cells());
    std::fill(grid.cell_count.begin(), grid.cell_count.begin() + static_cast<std::ptrdiff_t>(cells), 0);
    for (int w = 0; w < shares_; ++w) {
        int32_t* counts = worker_counts(w);
        for (std::size_t c = 0; c < cells; ++c) {
            const int32_t mine = counts[c];
            counts[c] = grid.cell_count[c];
            grid.cell_count[c] += mine;
        }
    }
}

void SplitStep::run_worker(void* context, int worker) {
    SplitStep& step = *static_cast<SplitStep*>(context);
    // Shares past the step's (a pool larger than the room) have no work.
    if (worker >= step.shares_) return;
    NeighbourGrid& grid = *step.grid_;
    const std::size_t first = list_share_start(step.count_, worker, step.shares_);
    const std::size_t last = list_share_start(step.count_, worker + 1, step.shares_);
    switch (step.task_) {
        case Task::gather: {
            NeighbourGrid::Bounds& bounds = step.worker_bounds_[static_cast<std::size_t>(worker)];
            bounds = NeighbourGrid::Bounds{};
            grid.gather_range(first, last, bounds);
            break;
        }
        case Task::cells:
            grid.assign_cells(first, last);
            if (step.counts_by_worker_)
                grid.count_cells(first, last, step.worker_counts(worker), step.member_rank_.data());
            break;
        case Task::place:
            step.place_members(first, last, step.counts_by_worker_ ? step.worker_counts(worker) : nullptr);
            break;
        case Task::list: step.list_cell_range(worker); break;
        case Task::sum_impulses: step.sum_members(worker); break;
        case Task::write_back: step.write_back_members(first, last); break;
    }
}

// The summed velocities of the spots [first, last) of the list, and the
// speeds of the final velocities, back to the spots; every spot's speed to
// speed_.
void SplitStep::write_back_members(std::size_t first, std::size_t last) {
    const NeighbourGrid& grid = *grid_;
    for (std::size_t i = first; i < last; ++i) {
        Spot& spot = *grid.spots[i];
        if (grid.cell_of[i] >= 0) {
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
void SplitStep::share_out_cells() {
    const NeighbourGrid& grid = *grid_;
    const int32_t cells = grid.cells();
    const int workers = shares_;
    int64_t total_work = 0;
    member_start_[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        member_start_[c + 1] = member_start_[c] + grid.cell_count[c];
        total_work += static_cast<int64_t>(grid.cell_count[c]) * (grid.around_start[c + 1] - grid.around_start[c]);
    }
    int64_t work = 0;
    int32_t c = 0;
    for (int w = 0; w < workers; ++w) {
        worker_cells_[static_cast<std::size_t>(w)] = c;
        const int64_t goal = total_work * (w + 1) / workers;
        while (c < cells && (work < goal || w == workers - 1)) {
            work += static_cast<int64_t>(grid.cell_count[c]) * (grid.around_start[c + 1] - grid.around_start[c]);
            ++c;
        }
    }
    worker_cells_[static_cast<std::size_t>(workers)] = cells;
    // Each cell's spots in groups of the kernels' lanes; each worker takes
    // the groups of its cells first.
    const int32_t lanes = static_cast<int32_t>(kernels_->group_lanes);
    int32_t groups = 0;
    for (int w = 0; w < workers; ++w) {
        MemberTake& take = takes_[static_cast<std::size_t>(w)];
        take.next.store(groups, std::memory_order_relaxed);
        for (int32_t cell = worker_cells_[static_cast<std::size_t>(w)];
             cell < worker_cells_[static_cast<std::size_t>(w) + 1]; ++cell)
            for (int32_t first = member_start_[cell]; first < member_start_[cell + 1]; first += lanes)
                group_first_[static_cast<std::size_t>(groups++)] = first;
        take.end = groups;
    }
    group_first_[static_cast<std::size_t>(groups)] = member_start_[cells];
}

// The spots [first, last) of the list, with their positions, to their
// places in members_, and their velocities to the places beside. With
// `before` (a worker's range ranked on its own), each spot's rank first
// counts the spots of its cell that the ranges before hold.
void SplitStep::place_members(std::size_t first, std::size_t last, const int32_t* before) {
    const NeighbourGrid& grid = *grid_;
    for (std::size_t i = first; i < last; ++i) {
        if (grid.cell_of[i] < 0) continue;
        if (before != nullptr) member_rank_[i] += before[grid.cell_of[i]];
        const std::size_t m = member_place(i);
        members_[m] = Member{grid.x[i], grid.y[i], static_cast<int32_t>(i)};
        member_velocity_[2 * m] = grid.velocity[2 * i];
        member_velocity_[2 * m + 1] = grid.velocity[2 * i + 1];
    }
}

// A worker's share of the lists: those of the cells [worker_cells_[w],
// worker_cells_[w + 1]) that hold spots. The worker walks the list
// and adds each spot that lies around one of its cells to that cell's list,
// so each list is in list order; then the cells' own spots are ordered for
// grouping.
void SplitStep::list_cell_range(int worker) {
    if (shares_ == 1) {
        list_every_cell();
        return;
    }
    NeighbourGrid& grid = *grid_;
    const int32_t first = worker_cells_[static_cast<std::size_t>(worker)];
    const int32_t last = worker_cells_[static_cast<std::size_t>(worker) + 1];
    if (first == last) return;
    int32_t* cursor = grid.around_cursor.data();
    std::copy(grid.around_start.begin() + first, grid.around_start.begin() + last, cursor + first);
    const int32_t* cell_of = grid.cell_of.data();
    const int32_t* cell_count = grid.cell_count.data();
    const double* xs = grid.x.data();
    const double* ys = grid.y.data();
    int32_t* around_index = grid.around_index.data();
    double* around_x = grid.around_x.data();
    double* around_y = grid.around_y.data();
    // A spot's square of cells meets the range only where its own cell lies
    // within a row and a cell of it; of the range's rows, only those.
    const int32_t near_first = first - grid.columns() - 1;
    const uint32_t near_span = static_cast<uint32_t>(last + grid.columns() + 1 - near_first);
    const int32_t first_row = grid.row_of(first), last_row = grid.row_of(last - 1);
    // The list a block at a time: first the block's spots near the range,
    // picked without a branch (which spots they are is close to random in
    // list order), then their entries.
    constexpr std::size_t kBlock = 512;
    int32_t near[kBlock];
    for (std::size_t block = 0; block < count_; block += kBlock) {
        const std::size_t block_end = std::min(count_, block + kBlock);
        std::size_t picked = 0;
        for (std::size_t i = block; i < block_end; ++i) {
            const int32_t home = cell_of[i];
            near[picked] = static_cast<int32_t>(i);
            picked += static_cast<std::size_t>((home >= 0) & (static_cast<uint32_t>(home - near_first) < near_span));
        }
        for (std::size_t k = 0; k < picked; ++k) {
            const int32_t i = near[k];
            grid.for_each_cell_around(cell_of[i], first_row, last_row, [&](int32_t c) {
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

// On one thread, every cell's list: each spot joins the lists of the cells
// around its own that hold spots, taking the spots in list order; only its
// list index, so that the scattered writes stay within the caches. The
// positions follow in one sequential pass.
void SplitStep::list_every_cell() {
    NeighbourGrid& grid = *grid_;
    const int32_t cells = grid.cells();
    int32_t* cursor = grid.around_cursor.data();
    std::copy(grid.around_start.begin(), grid.around_start.begin() + cells, cursor);
    const int32_t* cell_of = grid.cell_of.data();
    const int32_t* cell_count = grid.cell_count.data();
    int32_t* around_index = grid.around_index.data();
    for (std::size_t i = 0; i < count_; ++i) {
        const int32_t home = cell_of[i];
        if (home < 0) continue;
        grid.for_each_cell_around(home, [&](int32_t c) {
            if (cell_count[c] != 0) around_index[cursor[c]++] = static_cast<int32_t>(i);
        });
    }
    const double* xs = grid.x.data();
    const double* ys = grid.y.data();
    double* around_x = grid.around_x.data();
    double* around_y = grid.around_y.data();
    const int32_t entries = grid.around_start[cells];
    for (int32_t entry = 0; entry < entries; ++entry) {
        const int32_t i = around_index[entry];
        around_x[entry] = xs[i];
        around_y[entry] = ys[i];
    }
    for (int32_t c = 0; c < cells; ++c) {
        if (cell_count[c] == 0) continue;
        order_members(c);
    }
}

// The places of a cell's members in member_order, along the Hilbert curve
// across the cell (by counting them into its squares).
void SplitStep::order_members(int32_t cell) {
    const NeighbourGrid& grid = *grid_;
    constexpr int kSquares = kOrderSide * kOrderSide;
    int32_t before[kSquares + 1] = {};
    const int32_t first = member_start_[cell], last = member_start_[cell + 1];
    const int32_t cy = grid.row_of(cell), cx = cell - cy * grid.columns();
    // The curve's rank of a member's square; outside the cell (rounding,
    // or the last row and column, which reach to the far edge) the
    // nearest square.
    const auto rank_of = [&](const Member& m) {
        const double scale = grid.inv_cell() * kOrderSide;
        const double fx = (m.x - grid.origin_x()) * scale - cx * kOrderSide;
        const double fy = (m.y - grid.origin_y()) * scale - cy * kOrderSide;
        const int x = static_cast<int>(std::clamp(fx, 0.0, kOrderSide - 1.0));
        const int y = static_cast<int>(std::clamp(fy, 0.0, kOrderSide - 1.0));
        return kHilbert.rank[y * kOrderSide + x];
    };
    for (int32_t m = first; m < last; ++m) ++before[rank_of(members_[static_cast<std::size_t>(m)]) + 1];
    for (int k = 0; k < kSquares; ++k) before[k + 1] += before[k];
    for (int32_t m = first; m < last; ++m)
        member_order_[static_cast<std::size_t>(first + before[rank_of(members_[static_cast<std::size_t>(m)])]++)] = m;
}

// Groups a few at a time, cell by cell, from the worker's own share, then
// from the others' until none is left: each spot sums its own impulses into
// its own velocity.
void SplitStep::sum_members(int worker) {
    const int workers = shares_;
    int32_t* entries = entries_.data() + static_cast<std::size_t>(worker) * NeighbourGrid::kChunkRoom;
    std::size_t impulses = 0;  // each pair's twice, once by each spot
    for (int k = 0; k < workers; ++k) {
        MemberTake& take = takes_[static_cast<std::size_t>((worker + k) % workers)];
        for (;;) {
            if (abandon_ != nullptr && abandon_->load(std::memory_order_relaxed)) {
                worker_pairs_[static_cast<std::size_t>(worker)] = impulses;
                return;
            }
            const int32_t first = take.next.fetch_add(kGroupsPerTake, std::memory_order_relaxed);
            if (first >= take.end) break;
            const int32_t last = std::min(take.end, first + kGroupsPerTake);
            for (int32_t g = first; g < last; ++g) impulses += sum_group(g, entries);
        }
    }
    worker_pairs_[static_cast<std::size_t>(worker)] = impulses;
}

// The spots of a group, one a lane, take the impulses of their partners
// among their cell's list, in its order: each spot's earlier partners, then
// its later ones, each part in list order. Returns the impulses taken.
std::size_t SplitStep::sum_group(int32_t group, int32_t* entries) {
    const NeighbourGrid& grid = *grid_;
    const std::size_t lanes = kernels_->group_lanes;
    const int32_t first = group_first_[static_cast<std::size_t>(group)];
    const std::size_t used =
        std::min(lanes, static_cast<std::size_t>(group_first_[static_cast<std::size_t>(group) + 1] - first));
    alignas(64) double gx[kGroupLanes], gy[kGroupLanes], gi[kGroupLanes], gvx[kGroupLanes], gvy[kGroupLanes];
    std::size_t places[kGroupLanes];
    for (std::size_t j = 0; j < lanes; ++j) {
        if (j >= used) {
            gx[j] = gy[j] = NAN;  // meets no partner
            gi[j] = 0;
            gvx[j] = gvy[j] = 0.0;
            continue;
        }
        const std::size_t m = static_cast<std::size_t>(member_order_[static_cast<std::size_t>(first) + j]);
        places[j] = m;
        gx[j] = members_[m].x;
        gy[j] = members_[m].y;
        gi[j] = members_[m].spot;
        gvx[j] = member_velocity_[2 * m];
        gvy[j] = member_velocity_[2 * m + 1];
    }
    const int32_t cell = grid.cell_of[static_cast<std::size_t>(members_[places[0]].spot)];
    const double* xs = grid.around_x.data();
    const double* ys = grid.around_y.data();
    const int32_t* targets = grid.around_index.data();
    std::size_t impulses = 0;
    unsigned touched = 0;
    for (int32_t from = grid.around_start[cell], end = grid.around_start[cell + 1]; from < end;
         from += NeighbourGrid::kChunk)
        impulses += kernels_->sum_group(xs, ys, targets, from, NeighbourGrid::chunk_end(from, end), gx, gy, gi, used,
                                        forces_, gvx, gvy, &touched, entries);
    for (std::size_t j = 0; j < used; ++j) {
        const std::size_t m = places[j];
        member_velocity_[2 * m] = gvx[j];
        member_velocity_[2 * m + 1] = gvy[j];
        member_touched_[m] = (touched >> j & 1u) != 0;
    }
    return impulses;
}
