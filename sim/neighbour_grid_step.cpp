#include "sim/neighbour_grid_step.h"

#include <algorithm>
#include <exception>

void GridStep::reserve(std::size_t spots, int workers, std::size_t threaded_minimum, std::size_t shared_minimum) {
    threaded_minimum_ = std::max<std::size_t>(threaded_minimum, NeighbourGrid::kMinimumSpots);
    shared_minimum_ = shared_minimum;
    workers_wanted_ = spots >= threaded_minimum_ ? std::max(workers, 1) : 1;
    const GridRoom room{spots, static_cast<std::size_t>(workers_wanted_)};
    try {
        grid_.reserve(room);
        one_thread_.reserve(room);
        // The split step serves every list of the threaded minimum or more,
        // on one thread as well.
        split_.reserve(spots >= threaded_minimum_ ? room : GridRoom{});
    } catch (const std::exception&) {
        // No room (bad_alloc, or length_error past what a vector can hold):
        // the grid reserves nothing and every step takes the reference
        // loop, which needs no memory of its own.
        release_buffers();
    }
}

void GridStep::release_buffers() {
    grid_.release();
    one_thread_.release();
    split_.release();
}

bool GridStep::apply_pair_impulses(Spot* spots, const PairForces& forces, StepWorkers* workers,
                                   const std::atomic<bool>* abandon) {
    listed_count_ = 0;
    speeds_listed_ = false;
    // Room for fewer spots than the grid serves: the list is not walked.
    if (grid_.spots.size() < NeighbourGrid::kMinimumSpots) return false;
    std::size_t count = 0;
    if (!grid_.list_spots(spots, count)) return false;
    if (count < NeighbourGrid::kMinimumSpots) return false;
    last_step_pairs_ = 0;
    last_step_workers_ = 1;

    // Split over the workers, every phase that touches the spots takes the
    // same range of the list on each worker, so that a spot stays in one
    // core's caches from the gathering of its position to the writing back
    // of its velocity (and on through the field's movement of it).
    const int shares = workers != nullptr ? std::min(workers->count(), workers_wanted_) : 1;
    const bool split = shares > 1 && count >= threaded_minimum_;
    // On one thread, a long list is summed a group at a time where the
    // width's vectors hold groups wide enough to pay for every pair being
    // computed twice.
    const bool grouped = split || (count >= threaded_minimum_ && count <= split_.room() &&
                                   kernels_->group_lanes >= kOneThreadGroupLanes);
    NeighbourGrid::Bounds bounds;
    if (grouped)
        bounds = split_.gather(grid_, count, split ? workers : nullptr, split ? shares : 1);
    else
        grid_.gather_range(0, count, bounds);
    const NeighbourGrid::Layout layout = grid_.plan_cells(bounds, forces);
    if (layout == NeighbourGrid::Layout::unusable) return false;
    listed_count_ = count;
    if (layout == NeighbourGrid::Layout::no_pairs) return true;
    const PairKernelForces kernel = kernel_forces(forces);
    if (grouped) {
        last_step_workers_ = split ? shares : 1;
        const SplitStep::Result result = split_.sum_impulses(*kernels_, kernel, abandon, count >= shared_minimum_);
        last_step_pairs_ = result.pairs;
        speeds_listed_ = result.written;
    } else {
        last_step_pairs_ = one_thread_.run(grid_, count, *kernels_, kernel, abandon);
    }
    return true;
}

VectorWidth GridStep::use_vector_width(VectorWidth wanted) {
    kernels_ = &pair_kernels(runnable_vector_width(wanted));
    return kernels_->width;
}
