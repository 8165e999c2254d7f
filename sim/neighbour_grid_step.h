#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sim/neighbour_grid.h"
#include "sim/neighbour_grid_one_thread.h"
#include "sim/neighbour_grid_split.h"
#include "sim/pair_impulse.h"
#include "sim/pair_kernels.h"
#include "sim/spot.h"
#include "sim/step_workers.h"

// The pair impulses of a step through the neighbour grid, on one thread or
// split over the workers the caller hands in (GridStep makes no thread).
//
// The result has the same bits as the reference loop over every pair. An
// impulse depends only on positions, which this phase does not change, so
// each spot's velocity depends only on the order of its own impulses: those
// of its partners in list order, each computed with the reference loop's
// operations (the earlier spot of the pair as the first). On one thread
// (OneThreadStep) each pair is taken once, in list order; split
// (SplitStep) each spot sums its own, whatever the split. A long list on
// one thread takes the split step's way on a single share where the vector
// width makes that the faster.
//
// The buffers are sized by reserve() when the field is prepared; a step
// allocates nothing.
class GridStep {
public:
    // Room for a list of up to `spots` spots; none at all when the memory
    // cannot be had (every step then returns false). Steps of at least
    // threaded_minimum spots are split among `workers` threads (the
    // caller's among them), which the caller hands to each step; the bits
    // are the same for any number. Fields of at least shared_minimum spots
    // also share the work of for_listed_ranges.
    void reserve(std::size_t spots, int workers = 1, std::size_t threaded_minimum = kThreadedMinimumSpots,
                 std::size_t shared_minimum = kSharedSpotWorkMinimum);

    // Below this many spots a step is too short to gain from more threads.
    static constexpr std::size_t kThreadedMinimumSpots = 5000;
    // The fewest lanes of a group that make the group-at-a-time step the
    // faster on one thread: with eight (AVX-512F) it beats the step in list
    // order from the threaded minimum on, with four or two it is slower
    // (docs/performance.md).
    static constexpr std::size_t kOneThreadGroupLanes = 8;
    // Below this many spots, moving them on several threads gains nothing:
    // the work is too short beside handing it out (measured no faster at
    // 5,000 and 10,000 spots, faster at 20,000 and more).
    static constexpr std::size_t kSharedSpotWorkMinimum = 10000;

    // The threads a step shares its work among, the caller's included, as
    // reserved: 1 for a list shorter than the threaded minimum.
    int workers_wanted() const { return workers_wanted_; }

    // Applies the impulses of every interacting pair of the list, split
    // among the first workers_wanted() shares of `workers` where it is long
    // enough (on the caller alone where `workers` is null). Returns false,
    // having changed nothing, where the grid cannot help (the list is longer
    // than reserved for, the radii are so large that every spot would meet
    // every other, or the field is too small to gain), and the caller runs
    // the reference loop instead. Gives up, having changed nothing, once
    // *abandon is true (the step is then abandoned).
    bool apply_pair_impulses(Spot* spots, const PairForces& forces, StepWorkers* workers = nullptr,
                             const std::atomic<bool>* abandon = nullptr);

    // The vector width of the pair arithmetic: the process's default
    // (default_vector_width) unless told otherwise. Takes `wanted` where the
    // CPU runs it, the widest below it otherwise; returns the one taken.
    // The bits are the same at every width.
    VectorWidth use_vector_width(VectorWidth wanted);
    VectorWidth vector_width() const { return kernels_->width; }

    // Bytes held by the buffers.
    std::size_t buffer_bytes() const {
        return grid_.buffer_bytes() + one_thread_.buffer_bytes() + split_.buffer_bytes();
    }
    // The spots of the list, in list order, as the last call gathered them
    // (count of them) when it returned true; null otherwise. Walking them
    // through this array rather than the list lets their loads overlap.
    Spot* const* listed_spots(std::size_t& count) const {
        count = listed_count_;
        return listed_count_ != 0 ? grid_.spots.data() : nullptr;
    }
    // Calls visit(first, last) for ranges of the listed spots that together
    // cover [0, count) of the last call's list, once each, and returns once
    // all are done: on the workers the last step ran on (the caller's among
    // them; `workers` the same as that step's) where the list holds at least
    // the shared minimum of spots, on the caller alone otherwise. For work on
    // each spot that depends on no other: the caller stays the only thread
    // that touches the spots between two calls.
    template <typename Visit>
    void for_listed_ranges(StepWorkers* workers, Visit&& visit) {
        struct Run {
            Visit* visit;
            std::size_t count;
            int workers;
        } run{&visit, listed_count_, last_step_workers_};
        if (workers == nullptr || run.workers <= 1 || run.count < shared_minimum_) {
            visit(std::size_t{0}, run.count);
            return;
        }
        workers->run(
            [](void* context, int worker) {
                const Run& r = *static_cast<const Run*>(context);
                if (worker >= r.workers) return;
                (*r.visit)(SplitStep::list_share_start(r.count, worker, r.workers),
                           SplitStep::list_share_start(r.count, worker + 1, r.workers));
            },
            &run);
    }

    // The speeds of the listed spots, in list order, as the last call left
    // them, where it wrote them back on its threads; null otherwise.
    const double* listed_speeds() const { return speeds_listed_ ? split_.speeds() : nullptr; }

    // The threads the last step ran on (1: the caller alone).
    int last_step_workers() const { return last_step_workers_; }
    // The interacting pairs the last step found (each once).
    std::size_t last_step_pairs() const { return last_step_pairs_; }

private:
    void release_buffers();

    NeighbourGrid grid_;
    OneThreadStep one_thread_;
    SplitStep split_;
    const PairKernels* kernels_ = &pair_kernels(default_vector_width());
    int workers_wanted_ = 1;
    std::size_t threaded_minimum_ = kThreadedMinimumSpots;
    std::size_t shared_minimum_ = kSharedSpotWorkMinimum;
    int last_step_workers_ = 1;
    std::size_t listed_count_ = 0;
    std::size_t last_step_pairs_ = 0;
    bool speeds_listed_ = false;
};
