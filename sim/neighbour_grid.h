#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/pair_impulse.h"
#include "sim/pair_kernels.h"
#include "sim/spot.h"
#include "sim/step_workers.h"

// The pair impulses of a step through a uniform grid of cells, so that each
// spot is tested only against the spots of the cells around its own.
//
// The result has the same bits as the reference loop over every pair. An
// impulse depends only on positions, which this phase does not change, so
// each spot's velocity depends only on the order of its own impulses: those
// of its partners in list order, each computed with the reference loop's
// operations (the earlier spot of the pair as the first).
//
// Each cell keeps the list, in list order, of every spot in the square of
// cells around it: a spot's earlier candidates are the part of its own
// cell's list before itself, its later ones the part after.
//
// On one thread, the spots are taken in list order and each pair once: the
// spot loses the impulse of each earlier partner, and the partner gains it,
// so every spot meets its partners in its own order. Split over threads,
// each spot sums its own impulses along its cell's list: a pair is computed
// by both its spots, and no spot is written by two threads, whatever the
// split. A cell's spots are summed in groups of close neighbours, one a
// vector lane, that walk the candidates near them once, each lane adding
// its own spot's impulses in list order: the sums run side by side instead
// of one after another. Each worker makes the lists of a range of cells and
// sums their spots before it helps with the others', so that the lists stay
// in its caches; the phases that touch the spots give each worker the same
// range of the list in every phase.
//
// The buffers are sized by reserve() when the field is prepared; a step
// allocates nothing.
class NeighbourGrid {
public:
    // Room for a list of up to `spots` spots; none at all when the memory
    // cannot be had (every step then returns false). Steps of at least
    // threaded_minimum spots share their work among `workers` threads (the
    // caller's among them); the bits are the same for any number.
    // Fields of at least shared_minimum spots also share the work of
    // for_listed_ranges.
    void reserve(std::size_t spots, int workers = 1, std::size_t threaded_minimum = kThreadedMinimumSpots,
                 std::size_t shared_minimum = kSharedSpotWorkMinimum);

    // Below this many spots a step is too short to gain from more threads.
    static constexpr std::size_t kThreadedMinimumSpots = 5000;
    // Below this many spots, moving them on several threads gains nothing:
    // the work is too short beside handing it out (measured no faster at
    // 5,000 and 10,000 spots, faster at 20,000 and more).
    static constexpr std::size_t kSharedSpotWorkMinimum = 10000;

    // Applies the impulses of every interacting pair of the list. Returns
    // false, having changed nothing, where the grid cannot help (the list is
    // longer than reserved for, the radii are so large that every spot
    // would meet every other, or the field is too small to gain), and the
    // caller runs the reference loop instead.
    // Gives up, having changed nothing, once *abandon is true (the step is
    // then abandoned).
    bool apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon = nullptr);

    // The vector width of the pair arithmetic: the process's default
    // (default_vector_width) unless told otherwise. Takes `wanted` where the
    // CPU runs it, the widest below it otherwise; returns the one taken.
    // The bits are the same at every width.
    VectorWidth use_vector_width(VectorWidth wanted);
    VectorWidth vector_width() const { return kernels_->width; }

    // Bytes held by the buffers.
    std::size_t buffer_bytes() const;
    // The spots of the list, in list order, as the last call gathered them
    // (count of them) when it returned true; null otherwise. Walking them
    // through this array rather than the list lets their loads overlap.
    Spot* const* listed_spots(std::size_t& count) const {
        count = listed_count_;
        return listed_count_ != 0 ? list_.spots.data() : nullptr;
    }
    // Calls visit(first, last) for ranges of the listed spots that together
    // cover [0, count) of the last call's list, once each, and returns once
    // all are done: on the workers the last step ran on (the caller's among
    // them) where the list holds at least the shared minimum of spots, on
    // the caller alone otherwise. For work on each spot that depends on no
    // other: the caller stays the only thread that touches the spots between
    // two calls.
    template <typename Visit>
    void for_listed_ranges(Visit&& visit) {
        struct Run {
            Visit* visit;
            std::size_t count;
            int workers;
        } run{&visit, listed_count_, last_step_workers_};
        if (run.workers <= 1 || run.count < shared_minimum_) {
            visit(std::size_t{0}, run.count);
            return;
        }
        workers_.run(
            [](void* context, int worker) {
                const Run& r = *static_cast<const Run*>(context);
                if (worker >= r.workers) return;
                (*r.visit)(list_share_start(r.count, worker, r.workers),
                           list_share_start(r.count, worker + 1, r.workers));
            },
            &run);
    }

    // The speeds of the listed spots, in list order, as the last call left
    // them, where it wrote them back on its threads; null otherwise.
    const double* listed_speeds() const { return speeds_listed_ ? split_.speed.data() : nullptr; }

    // The threads the last step ran on (1: the caller alone).
    int last_step_workers() const { return last_step_workers_; }
    // Those threads, for more work of the same frame; null where the last
    // step ran on the caller alone.
    StepWorkers* step_workers() { return last_step_workers_ > 1 ? &workers_ : nullptr; }
    // The interacting pairs the last step found (each once).
    std::size_t last_step_pairs() const { return last_step_pairs_; }

private:
    // The buffers, grouped by the work that uses them: what every step
    // makes (the list of the spots, their cells, the cells' neighbourhood
    // lists), what the one-thread step adds and what the split step adds.
    // for_each_buffer names each buffer once, with its length for a room of
    // so many spots and workers; reserving, releasing and measuring go
    // through it.
    struct Room {
        std::size_t spots = 0, workers = 1;
    };
    template <typename Grid, typename Visit>
    static void for_each_buffer(Grid& grid, const Room& room, Visit&& visit);

    // What every step makes.
    struct ListBuffers {
        std::vector<Spot*> spots;           // list order
        std::vector<double> x, y;           // positions by list index
        std::vector<double> velocity;       // (vx, vy) by list index, as gathered (one thread: as summed)
        std::vector<int32_t> cell_of;       // cell of each spot; -1 for one that interacts with none
        std::vector<int32_t> cell_count;    // spots in each cell
        std::vector<int32_t> around_start;  // first entry of each cell's neighbourhood list, then the end
        std::vector<int32_t> around_index;  // the neighbourhood lists: list indices, increasing in each list
        std::vector<double> around_x, around_y;
        std::vector<int32_t> own_entry;  // where each spot stands in its cell's list (one thread)
        std::vector<int32_t> entries;    // per worker: the packed partners' entries
    };
    // What the one-thread step adds.
    struct OneThreadBuffers {
        std::vector<int32_t> around_cursor;  // next free entry of each list while filling (split: too)
        std::vector<uint8_t> touched;        // whether a spot has received an impulse this step
    };
    // A split step's work: the spots cell by cell, in list order within a
    // cell, each with its position (so that the lists of a cell are merged
    // from its neighbours' members alone); and the velocities the workers
    // sum for them, side by side in that order (so that no two workers
    // write to the same cache line but at the edges of their takes). Where
    // each stands in its cell's list is in own_entry, by place.
    struct Member {
        double x = 0, y = 0;
        int32_t spot = 0;  // list index
    };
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
    // A worker's share of groups while the impulses are summed: the first
    // group no worker has taken, and the end.
    struct alignas(64) MemberTake {
        std::atomic<int32_t> next{0};
        int32_t end = 0;
    };
    // What the split step adds.
    struct SplitBuffers {
        std::vector<int32_t> member_start;  // first of each cell's spots in members, then the end
        std::vector<Member> members;
        std::vector<double> member_velocity;      // (vx, vy) by place in members
        std::vector<uint8_t> member_touched;      // by place in members
        std::vector<int32_t> member_rank;         // each spot's place among its cell's in members
        std::vector<int32_t> member_order;        // each cell's places in members, spot by spot across it
        std::vector<int32_t> group_first;         // first of each group in member_order, then the end
        std::vector<int32_t> worker_cell_counts;  // per worker, while counting: its spots in each cell
        std::vector<double> speed;                // speed of each spot after the impulses
        std::vector<Bounds> worker_bounds;
        std::vector<int32_t> worker_cells;      // first cell of each worker's share, then the cell count
        std::vector<MemberTake> takes;          // by worker
        std::vector<std::size_t> worker_pairs;  // impulses each worker took last step (two a pair)
    };

    // What the grid makes of the positions: it cannot serve them, no pair
    // of them can interact, or the cells are laid out.
    enum class Layout { unusable, no_pairs, cells };

    // Candidates taken at a time: the packed entries stay small (within the
    // first-level cache) however crowded a neighbourhood is.
    static constexpr int32_t kChunk = 256;
    static constexpr std::size_t kChunkRoom = kChunk + kPairKernelSlack;
    // The end of the chunk of [from, end) that starts at from.
    static int32_t chunk_end(int32_t from, int32_t end) { return end - from > kChunk ? from + kChunk : end; }

    // What both steps share (neighbour_grid.cpp).
    void reserve_buffers(std::size_t spots);
    void release_buffers();
    void gather_range(std::size_t first, std::size_t last, Bounds& bounds);
    Layout plan_cells(const Bounds& bounds, const PairForces& forces);
    void assign_cells(std::size_t first, std::size_t last);
    void count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const;
    // The row of a cell, without a division: (cell + 0.5) / columns lies at
    // least 0.5 / columns from a whole number, far beyond the rounding of
    // the product for any grid of fewer than 2^51 cells.
    int32_t row_of(int32_t cell) const { return static_cast<int32_t>((cell + 0.5) * inv_columns_); }
    template <typename Visit>
    void for_each_cell_around(int32_t cell, Visit&& visit) const {
        for_each_cell_around(cell, 0, rows_ - 1, visit);
    }
    template <typename Visit>
    void for_each_cell_around(int32_t cell, int32_t first_row, int32_t last_row, Visit&& visit) const;
    void size_neighbourhoods(bool empty_cells_listed);
    static std::size_t list_share_start(std::size_t count, int worker, int workers);

    // The step on one thread (neighbour_grid_one_thread.cpp).
    void step_on_one_thread(std::size_t count, const PairKernelForces& forces, const std::atomic<bool>* abandon);
    void list_neighbourhoods(std::size_t count);
    void exchange_in_list_order(std::size_t count, const PairKernelForces& forces, const std::atomic<bool>* abandon);
    void prefetch_candidates(std::size_t b) const;

    // The split step (neighbour_grid_split.cpp).
    enum class Task { gather, cells, place, list, sum_impulses, write_back };
    struct SharedStep {
        NeighbourGrid* grid;
        std::size_t count;
        PairKernelForces forces;
        const std::atomic<bool>* abandon;
        Task task;
        bool counts_by_worker;  // each worker counts the cells of its range
    };
    Bounds gather_on_workers(SharedStep& step);
    void split_step(SharedStep& step);
    static void run_worker(void* context, int worker);
    // A worker's count of every cell, while the cells are counted.
    int32_t* worker_counts(int worker) {
        const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
        return split_.worker_cell_counts.data() + static_cast<std::size_t>(worker) * cells;
    }
    void sum_worker_counts();
    void share_out_cells();
    void place_members(std::size_t first, std::size_t last, const int32_t* before);
    // Where listed spot i, which lies in a cell, stands in members.
    std::size_t member_place(std::size_t i) const {
        return static_cast<std::size_t>(split_.member_start[static_cast<std::size_t>(list_.cell_of[i])] +
                                        split_.member_rank[i]);
    }
    void list_cell_range(int worker, std::size_t count);
    void order_members(int32_t cell);
    void sum_members(int worker, SharedStep& step);
    std::size_t sum_group(int32_t group, const PairKernelForces& forces, int32_t* entries);
    void write_back_members(std::size_t first, std::size_t last);

    ListBuffers list_;
    OneThreadBuffers one_thread_;
    SplitBuffers split_;
    StepWorkers workers_;
    const PairKernels* kernels_ = &pair_kernels(default_vector_width());
    std::size_t cell_capacity_ = 0;
    std::size_t threaded_minimum_ = kThreadedMinimumSpots;
    std::size_t shared_minimum_ = kSharedSpotWorkMinimum;
    int last_step_workers_ = 1;
    std::size_t listed_count_ = 0;
    std::size_t last_step_pairs_ = 0;
    bool speeds_listed_ = false;
    int32_t columns_ = 0, rows_ = 0;
    double origin_x_ = 0, origin_y_ = 0;  // the corner of cell 0
    double inv_cell_ = 0, inv_columns_ = 0;
};

// The cells of the 3 x 3 square around a cell, within the grid and the rows
// [first_row, last_row] of it, row by row.
template <typename Visit>
void NeighbourGrid::for_each_cell_around(int32_t cell, int32_t first_row, int32_t last_row, Visit&& visit) const {
    const int32_t cy = row_of(cell), cx = cell - cy * columns_;
    const int32_t x_first = std::max(0, cx - 1), x_last = std::min(columns_ - 1, cx + 1);
    for (int32_t y = std::max(first_row, cy - 1); y <= std::min(last_row, cy + 1); ++y)
        for (int32_t x = x_first; x <= x_last; ++x) visit(y * columns_ + x);
}
