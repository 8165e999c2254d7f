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
// each spot sums its own impulses, from both parts of its list in turn: a
// pair is computed by both its spots, and no spot is written by two
// threads, whatever the split. Each worker makes the lists of a range of
// cells and sums their spots before it helps with the others', so that the
// lists stay in its caches; the phases that touch the spots give each
// worker the same range of the list in every phase.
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
        return listed_count_ != 0 ? spots_.data() : nullptr;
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
    const double* listed_speeds() const { return speeds_listed_ ? speed_.data() : nullptr; }

    // The threads the last step ran on (1: the caller alone).
    int last_step_workers() const { return last_step_workers_; }
    // The interacting pairs the last step found (each once).
    std::size_t last_step_pairs() const { return last_step_pairs_; }

private:
    enum class Task { gather, cells, place, list, sum_impulses, write_back };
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
    struct SharedStep {
        NeighbourGrid* grid;
        std::size_t count;
        PairKernelForces forces;
        const std::atomic<bool>* abandon;
        Task task;
        bool counts_by_worker;  // each worker counts the cells of its range
    };
    // A worker's share of members_ while the impulses are summed: the first
    // place no worker has taken, and the end.
    struct alignas(64) MemberTake {
        std::atomic<int32_t> next{0};
        int32_t end = 0;
    };

    void reserve_buffers(std::size_t spots);
    void release_buffers();
    void gather_range(std::size_t first, std::size_t last, Bounds& bounds);
    Layout plan_cells(const Bounds& bounds, const PairForces& forces);
    void assign_cells(std::size_t first, std::size_t last);
    void count_cells(std::size_t first, std::size_t last, int32_t* counts, int32_t* ranks) const;
    // A worker's count of every cell, while the cells are counted.
    int32_t* worker_counts(int worker) {
        const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
        return worker_cell_counts_.data() + static_cast<std::size_t>(worker) * cells;
    }
    void sum_worker_counts();
    template <typename Visit>
    void for_each_cell_around(int32_t cell, Visit&& visit) const;
    void size_neighbourhoods(bool empty_cells_listed);
    void list_neighbourhoods(std::size_t count);
    void exchange_in_list_order(std::size_t count, const PairKernelForces& forces, const std::atomic<bool>* abandon);
    void prefetch_candidates(std::size_t b) const;
    static std::size_t list_share_start(std::size_t count, int worker, int workers);
    static void run_worker(void* context, int worker);
    void write_back_members(std::size_t first, std::size_t last);
    void place_members(std::size_t first, std::size_t last, const int32_t* before);
    // Where listed spot i, which lies in a cell, stands in members_.
    std::size_t member_place(std::size_t i) const {
        return static_cast<std::size_t>(member_start_[static_cast<std::size_t>(cell_of_[i])] + member_rank_[i]);
    }
    void list_cell_range(int worker);
    void share_out_cells();
    void sum_members(int worker, SharedStep& step);
    std::size_t sum_own_impulses(std::size_t m, const PairKernelForces& forces, int32_t* entries);

    std::vector<Spot*> spots_;            // list order
    std::vector<double> x_, y_;           // positions by list index
    std::vector<int32_t> cell_of_;        // cell of each spot; -1 for one that interacts with none
    std::vector<int32_t> cell_count_;     // spots in each cell
    std::vector<int32_t> around_start_;   // first entry of each cell's neighbourhood list, then the end
    std::vector<int32_t> around_cursor_;  // next free entry of each list while filling (each worker's
                                          // cells a cache line from another's)
    std::vector<int32_t> around_index_;   // the neighbourhood lists: list indices, increasing in each list
    std::vector<double> around_x_, around_y_;
    std::vector<int32_t> own_entry_;      // where each spot (split: each member) stands in its cell's list
    // A split step's work: the spots cell by cell, in list order within a
    // cell, each with its position (so that the lists of a cell are merged
    // from its neighbours' members alone); and the velocities the workers
    // sum for them, side by side in that order (so that no two workers
    // write to the same cache line but at the edges of their takes). Where
    // each stands in its cell's list is in own_entry_, by place.
    struct Member {
        double x = 0, y = 0;
        int32_t spot = 0;  // list index
    };
    std::vector<int32_t> member_start_;   // first of each cell's spots in members_, then the end
    std::vector<Member> members_;
    std::vector<double> member_velocity_;   // (vx, vy) by place in members_
    std::vector<uint8_t> member_touched_;   // by place in members_
    std::vector<int32_t> member_rank_;      // each spot's place among its cell's in members_
    std::vector<int32_t> worker_cell_counts_;  // per worker, while counting: its spots in each cell
    std::vector<double> speed_;             // speed of each spot after a split step's impulses
    std::vector<Bounds> worker_bounds_;
    std::vector<int32_t> entries_;        // per worker: the packed partners' entries
    std::vector<double> velocity_;        // (vx, vy) by list index while the impulses are summed
    std::vector<uint8_t> touched_;        // whether a spot has received an impulse this step
    std::vector<int32_t> worker_cells_;   // first cell of each worker's share, then the cell count
    std::vector<MemberTake> takes_;       // by worker
    std::vector<std::size_t> worker_pairs_;  // pairs each worker found last step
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
