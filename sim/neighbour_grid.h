#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/pair_impulse.h"
#include "sim/spot.h"

// The pair impulses of a step through a uniform grid of cells at least as
// wide as the larger interaction radius, so each spot meets only the spots
// of its own and the eight surrounding cells. Each spot still receives its
// impulses in list order of its partners, each computed by the same
// apply_pair_impulse with the earlier spot as a, so the result has the same
// bits as the reference loop.
//
// The buffers are sized by reserve() when the field is prepared; a step
// allocates nothing.
class NeighbourGrid {
public:
    // Room for a list of up to `spots` spots.
    void reserve(std::size_t spots);

    // Applies the impulses of every interacting pair of the list. Returns
    // false, having changed nothing, where the grid cannot help (the list is
    // longer than reserved for, the radii are so large that every spot
    // would meet every other, or the field is too small to gain), and the
    // caller runs the reference loop instead.
    bool apply_pair_impulses(Spot* spots, const PairForces& forces);

    // Bytes held by the buffers.
    std::size_t buffer_bytes() const;

private:
    std::vector<Spot*> spots_;           // list order
    std::vector<int32_t> cell_of_;       // cell of each spot, -1 for one that cannot interact
    std::vector<int32_t> cell_start_;    // first slot of each cell in the sorted arrays, one past the last cell
    std::vector<int32_t> cell_cursor_;   // next free slot of each cell while sorting
    std::vector<int32_t> sorted_index_;  // list indices by cell, increasing within a cell
    std::vector<double> sorted_x_;
    std::vector<double> sorted_y_;
    std::vector<int32_t> partners_;      // interacting later partners of one spot
    std::size_t cell_capacity_ = 0;
};
