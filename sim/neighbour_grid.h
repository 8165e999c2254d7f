#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/pair_impulse.h"
#include "sim/spot.h"

// The pair impulses of a step through a uniform grid of cells, so that each
// spot is tested only against the spots of the few cells around its own.
//
// The result has the same bits as the reference loop over every pair. That
// loop applies the pairs in order of (earlier spot, later spot), and since an
// impulse depends only on positions, which this phase does not change, each
// spot's velocity depends only on the order of its own pairs. The grid lists
// the interacting pairs in order of the later spot, then sorts them stably by
// the earlier one (a counting sort), which restores exactly that order, and
// applies each pair with the same operations as the reference loop.
//
// The buffers are sized by reserve() when the field is prepared; a step
// allocates nothing. Where more pairs interact than the pair buffer holds,
// they are applied in several batches of later spots, which keeps every
// spot's own order.
class NeighbourGrid {
public:
    // Room for a list of up to `spots` spots.
    void reserve(std::size_t spots);

    // Applies the impulses of every interacting pair of the list. Returns
    // false, having changed nothing, where the grid cannot help (the list is
    // longer than reserved for, the radii are so large that every spot
    // would meet every other, or the field is too small to gain), and the
    // caller runs the reference loop instead.
    // Gives up part way once *abandon is true (the step is then abandoned).
    bool apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon = nullptr);

    // Bytes held by the buffers.
    std::size_t buffer_bytes() const;

private:
    struct Pair {
        int32_t earlier;
        int32_t later;
    };

    bool place_in_cells(std::size_t count, const PairForces& forces);
    void apply_batch(std::size_t pairs, int32_t last_later, const PairForces& forces);

    std::vector<Spot*> spots_;           // list order
    std::vector<double> x_, y_;          // positions by list index
    std::vector<int32_t> cell_of_;       // cell of each spot; -1 for one that interacts with none
    std::vector<int32_t> cell_start_;    // first slot of each cell in the sorted arrays, then the end
    std::vector<int32_t> cell_cursor_;   // next free slot of each cell while sorting
    std::vector<int32_t> sorted_index_;  // list indices by cell, increasing within a cell
    std::vector<double> sorted_x_, sorted_y_;
    std::vector<Pair> pairs_;            // interacting pairs of a batch, by later spot
    std::vector<int32_t> by_earlier_;    // the later spots of the batch's pairs, by earlier spot
    std::vector<double> later_x_, later_y_;  // positions of one spot's later partners
    std::vector<int32_t> earlier_start_; // first entry of each earlier spot in by_earlier_, then the end
    std::vector<double> force_x_, force_y_;  // impulses of one spot's pairs
    std::vector<double> vx_, vy_;        // velocities by list index while the impulses are summed
    std::vector<uint8_t> touched_;       // whether a spot has received an impulse this step
    std::size_t cell_capacity_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    int32_t reach_cells_ = 0;
};
