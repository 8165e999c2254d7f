#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/neighbour_grid.h"
#include "sim/pair_kernels.h"

// The pair impulses of a step on one thread, through the neighbour grid:
// the spots in list order, each pair once. A spot loses the impulse of each
// earlier partner and the partner gains it, so every spot meets its
// partners in its own order.
class OneThreadStep {
public:
    template <typename Step, typename Visit>
    static void for_each_buffer(Step& step, const GridRoom& room, Visit&& visit) {
        visit(step.own_entry_, room.spots);
        visit(step.touched_, room.spots);
        visit(step.entries_, NeighbourGrid::kChunkRoom);
    }
    // Throws where the room cannot be had.
    void reserve(const GridRoom& room) { reserve_grid_buffers(*this, room); }
    void release() { release_grid_buffers(*this); }
    std::size_t buffer_bytes() const { return grid_buffer_bytes(*this); }

    // Applies the impulses of every interacting pair of the grid's `count`
    // listed spots, gathered and with the cells laid out, and writes the
    // velocities and speeds back to the spots; returns the pairs found
    // (none where the pairs' walk was cut short). Gives up, having changed
    // no spot, once *abandon is true.
    std::size_t run(NeighbourGrid& grid, std::size_t count, const PairKernels& kernels,
                    const PairKernelForces& forces, const std::atomic<bool>* abandon);

private:
    void list_neighbourhoods(NeighbourGrid& grid, std::size_t count);
    std::size_t exchange_in_list_order(NeighbourGrid& grid, std::size_t count, const PairKernels& kernels,
                                       const PairKernelForces& forces, const std::atomic<bool>* abandon);
    void prefetch_candidates(const NeighbourGrid& grid, std::size_t b) const;

    std::vector<int32_t> own_entry_;  // where each spot stands in its cell's list, by list index
    std::vector<uint8_t> touched_;    // whether a spot has received an impulse this step
    std::vector<int32_t> entries_;    // the packed partners' entries of a chunk
};
