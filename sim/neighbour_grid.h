#pragma once
#include <atomic>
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
// each spot's velocity depends only on the order of its own impulses: first
// those of its earlier partners in list order, then those of its later
// ones. The grid takes the spots in list order and, for each, its earlier
// partners in list order; every pair then meets each of its two spots in
// that spot's own order, and each impulse is computed with the reference
// loop's operations.
//
// For that, each cell keeps the list, in list order, of every spot in the
// square of cells around it; a spot's earlier candidates are the part of
// its own cell's list before itself. The buffers are sized by reserve()
// when the field is prepared; a step allocates nothing.
class NeighbourGrid {
public:
    // Room for a list of up to `spots` spots; none at all when the memory
    // cannot be had (every step then returns false). Steps of at least
    // threaded_minimum spots share their work among `workers` threads
    // (the caller's among them), by strips of columns; the bits are the
    // same for any number.
    void reserve(std::size_t spots, int workers = 1, std::size_t threaded_minimum = kThreadedMinimumSpots);

    // Below this many spots a step is too short to gain from more threads.
    static constexpr std::size_t kThreadedMinimumSpots = 5000;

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
    // The strips the last step was split into (1: it ran on the caller alone).
    int last_step_strips() const { return last_step_strips_; }
    // The interacting pairs the last step found (each once).
    std::size_t last_step_pairs() const { return last_step_pairs_; }

private:
    enum class StripTask { list, sum_pairs };
    struct StripRun {
        NeighbourGrid* grid;
        std::size_t count;
        const PairForces* forces;
        const std::atomic<bool>* abandon;
        int strips;
        StripTask task;
    };

    void reserve_buffers(std::size_t spots);
    void release_buffers();
    int strip_count(std::size_t count) const;
    void cut_strips(int strips);
    void assign_slots_by_strip(std::size_t count, int strips);
    // Spots of another strip, for a worker that sums only its own.
    struct Ownership {
        int32_t first_slot, end_slot;  // the worker's own spots' slots
        int32_t scratch;               // where impulses on other spots go
    };
    static void run_strip(void* context, int worker);
    void prefetch_candidates(std::size_t b) const;
    std::size_t apply_spot_pairs(std::size_t b, const PairKernelForces& forces, int worker, const Ownership* owner);
    void apply_strip(int strip, const StripRun& run);
    bool place_in_cells(std::size_t count, const PairForces& forces);
    template <typename Visit>
    void for_each_cell_around(int32_t cell, Visit&& visit) const;
    void size_neighbourhoods();
    void list_neighbourhoods(std::size_t count);
    void list_strip_neighbourhoods(int strip, std::size_t count);

    std::vector<Spot*> spots_;            // list order
    std::vector<double> x_, y_;           // positions by list index
    std::vector<int32_t> cell_of_;        // cell of each spot; -1 for one that interacts with none
    std::vector<int32_t> column_of_;      // column of each spot's cell
    std::vector<int32_t> slot_of_;        // each spot's place in velocity_ and touched_
    std::vector<int32_t> cell_count_;     // spots in each cell
    std::vector<int32_t> around_start_;   // first entry of each cell's neighbourhood list, then the end
    std::vector<int32_t> around_cursor_;  // next free entry of each list while filling (by column in a split step)
    std::vector<int32_t> around_index_;   // the neighbourhood lists: list indices, increasing in each list
                                          // (slots once a split step has assigned them)
    std::vector<double> around_x_, around_y_;
    std::vector<int32_t> own_entry_;      // where each spot stands in its own cell's list, by slot
    std::vector<int32_t> chunk_index_;    // per worker: packed partners' slots (where their impulses go)
    std::vector<double> chunk_value_;     // per worker: packed partners' x, y, then their impulses (fx, fy)
    std::vector<double> velocity_;        // (vx, vy) by list index while the impulses are summed, then a
                                          // worker's scratch slots
    std::vector<uint8_t> touched_;        // whether a spot has received an impulse this step
    std::vector<int32_t> strip_columns_;  // first column of each worker's strip, then the column count
    std::vector<int32_t> strip_slots_;    // first slot of each strip's spots, then the spot count
    std::vector<double> column_weight_;   // work in each column, for cutting the strips
    std::vector<std::size_t> strip_pairs_;  // pairs each strip's worker found last step
    StepWorkers workers_;
    const PairKernels* kernels_ = &pair_kernels(default_vector_width());
    std::size_t cell_capacity_ = 0;
    std::size_t threaded_minimum_ = kThreadedMinimumSpots;
    int last_step_strips_ = 1;
    std::size_t listed_count_ = 0;
    std::size_t last_step_pairs_ = 0;
    int32_t columns_ = 0, rows_ = 0;
};
