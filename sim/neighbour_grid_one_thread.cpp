#include "sim/neighbour_grid_one_thread.h"

#include <algorithm>

namespace {

// How far ahead of the spot being summed its successors' candidates are
// fetched into the caches.
constexpr std::size_t kPrefetchAhead = 2;

}  // namespace

std::size_t OneThreadStep::run(NeighbourGrid& grid, std::size_t count, const PairKernels& kernels,
                               const PairKernelForces& forces, const std::atomic<bool>* abandon) {
    grid.assign_cells(0, count);
    grid.count_cells(0, count, grid.cell_count.data(), nullptr);
    list_neighbourhoods(grid, count);
    std::fill(touched_.begin(), touched_.begin() + static_cast<std::ptrdiff_t>(count), 0);
    const std::size_t pairs = exchange_in_list_order(grid, count, kernels, forces, abandon);
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return pairs;
    // Only the last of the speeds the reference loop computes after each
    // impulse remains: the speed of the final velocity.
    for (std::size_t i = 0; i < count; ++i) {
        if (!touched_[i]) continue;
        Spot& spot = *grid.spots[i];
        spot.vx = grid.velocity[2 * i];
        spot.vy = grid.velocity[2 * i + 1];
        spot.speed = speed_of(spot);
    }
    return pairs;
}

void OneThreadStep::list_neighbourhoods(NeighbourGrid& grid, std::size_t count) {
    grid.size_neighbourhoods(true);
    std::copy(grid.around_start.begin(), grid.around_start.begin() + grid.cells(), grid.around_cursor.begin());
    // Filled by taking the spots in list order, each list is in list order.
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t home = grid.cell_of[i];
        if (home < 0) continue;
        grid.for_each_cell_around(home, [&](int32_t c) {
            const int32_t entry = grid.around_cursor[c]++;
            grid.around_index[entry] = static_cast<int32_t>(i);
            if (c == home) own_entry_[i] = entry;
        });
    }
    // The positions follow in a second, sequential pass: scattering the
    // small indices first keeps the first pass within the cache.
    const int32_t entries = grid.around_start[grid.cells()];
    for (int32_t entry = 0; entry < entries; ++entry) {
        const int32_t i = grid.around_index[entry];
        grid.around_x[entry] = grid.x[i];
        grid.around_y[entry] = grid.y[i];
    }
}

// Each spot in list order with its earlier partners: the spot loses each
// impulse and the partner gains it.
std::size_t OneThreadStep::exchange_in_list_order(NeighbourGrid& grid, std::size_t count, const PairKernels& kernels,
                                                  const PairKernelForces& forces, const std::atomic<bool>* abandon) {
    const double* xs = grid.around_x.data();
    const double* ys = grid.around_y.data();
    const int32_t* targets = grid.around_index.data();
    double* velocities = grid.velocity.data();
    uint8_t* touched = touched_.data();
    int32_t* entries = entries_.data();
    std::size_t pairs = 0;
    for (std::size_t b = 0; b < count; ++b) {
        if ((b & 255) == 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed)) return 0;
        if (b + kPrefetchAhead < count) prefetch_candidates(grid, b + kPrefetchAhead);
        const int32_t home = grid.cell_of[b];
        if (home < 0) continue;
        const double bx = grid.x[b], by = grid.y[b];
        const int32_t end = own_entry_[b];
        for (int32_t from = grid.around_start[home]; from < end; from += NeighbourGrid::kChunk) {
            const int32_t to = NeighbourGrid::chunk_end(from, end);
            const std::size_t n = kernels.collect(xs, ys, from, to, bx, by, forces, entries);
            pairs += n;
            kernels.exchange(xs, ys, targets, entries, n, bx, by, forces, velocities, static_cast<int32_t>(b),
                             touched);
        }
    }
    return pairs;
}

// Asks the caches for the candidates of spot b, a few spots ahead of the
// one being summed: spots come in list order, which is no order in space, so
// each spot's candidates lie far from the last one's.
void OneThreadStep::prefetch_candidates(const NeighbourGrid& grid, std::size_t b) const {
    const int32_t home = grid.cell_of[b];
    if (home < 0) return;
    const int32_t begin = grid.around_start[home], end = own_entry_[b];
    for (int32_t e = begin; e < end; e += 8) {
        __builtin_prefetch(grid.around_x.data() + e);
        __builtin_prefetch(grid.around_y.data() + e);
    }
    for (int32_t e = begin; e < end; e += 16) __builtin_prefetch(grid.around_index.data() + e);
}
