#include "sim/neighbour_grid.h"

#include <algorithm>

// The step on one thread: the spots in list order, each pair once. A spot
// loses the impulse of each earlier partner and the partner gains it, so
// every spot meets its partners in its own order.

namespace {

// How far ahead of the spot being summed its successors' candidates are
// fetched into the caches.
constexpr std::size_t kPrefetchAhead = 2;

}  // namespace

void NeighbourGrid::step_on_one_thread(std::size_t count, const PairKernelForces& forces,
                                       const std::atomic<bool>* abandon) {
    assign_cells(0, count);
    count_cells(0, count, list_.cell_count.data(), nullptr);
    list_neighbourhoods(count);
    std::fill(one_thread_.touched.begin(), one_thread_.touched.begin() + static_cast<std::ptrdiff_t>(count), 0);
    exchange_in_list_order(count, forces, abandon);
    if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return;
    // Only the last of the speeds the reference loop computes after each
    // impulse remains: the speed of the final velocity.
    for (std::size_t i = 0; i < count; ++i) {
        if (!one_thread_.touched[i]) continue;
        Spot& spot = *list_.spots[i];
        spot.vx = list_.velocity[2 * i];
        spot.vy = list_.velocity[2 * i + 1];
        spot.speed = speed_of(spot);
    }
}

void NeighbourGrid::list_neighbourhoods(std::size_t count) {
    size_neighbourhoods(true);
    std::copy(list_.around_start.begin(), list_.around_start.begin() + columns_ * rows_,
              one_thread_.around_cursor.begin());
    // Filled by taking the spots in list order, each list is in list order.
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t home = list_.cell_of[i];
        if (home < 0) continue;
        for_each_cell_around(home, [&](int32_t c) {
            const int32_t entry = one_thread_.around_cursor[c]++;
            list_.around_index[entry] = static_cast<int32_t>(i);
            if (c == home) list_.own_entry[i] = entry;
        });
    }
    // The positions follow in a second, sequential pass: scattering the
    // small indices first keeps the first pass within the cache.
    const int32_t entries = list_.around_start[columns_ * rows_];
    for (int32_t entry = 0; entry < entries; ++entry) {
        const int32_t i = list_.around_index[entry];
        list_.around_x[entry] = list_.x[i];
        list_.around_y[entry] = list_.y[i];
    }
}

// Each spot in list order with its earlier partners: the spot loses each
// impulse and the partner gains it.
void NeighbourGrid::exchange_in_list_order(std::size_t count, const PairKernelForces& forces,
                                           const std::atomic<bool>* abandon) {
    const double* xs = list_.around_x.data();
    const double* ys = list_.around_y.data();
    const int32_t* targets = list_.around_index.data();
    double* velocities = list_.velocity.data();
    uint8_t* touched = one_thread_.touched.data();
    int32_t* entries = list_.entries.data();
    std::size_t pairs = 0;
    for (std::size_t b = 0; b < count; ++b) {
        if ((b & 255) == 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed)) return;
        if (b + kPrefetchAhead < count) prefetch_candidates(b + kPrefetchAhead);
        const int32_t home = list_.cell_of[b];
        if (home < 0) continue;
        const double bx = list_.x[b], by = list_.y[b];
        const int32_t end = list_.own_entry[b];
        for (int32_t from = list_.around_start[home]; from < end; from += kChunk) {
            const int32_t to = chunk_end(from, end);
            const std::size_t n = kernels_->collect(xs, ys, from, to, bx, by, forces, entries);
            pairs += n;
            kernels_->exchange(xs, ys, targets, entries, n, bx, by, forces, velocities, static_cast<int32_t>(b),
                               touched);
        }
    }
    last_step_pairs_ = pairs;
}

// Asks the caches for the candidates of spot b, a few spots ahead of the
// one being summed: spots come in list order, which is no order in space, so
// each spot's candidates lie far from the last one's.
void NeighbourGrid::prefetch_candidates(std::size_t b) const {
    const int32_t home = list_.cell_of[b];
    if (home < 0) return;
    const int32_t begin = list_.around_start[home], end = list_.own_entry[b];
    for (int32_t e = begin; e < end; e += 8) {
        __builtin_prefetch(list_.around_x.data() + e);
        __builtin_prefetch(list_.around_y.data() + e);
    }
    for (int32_t e = begin; e < end; e += 16) __builtin_prefetch(list_.around_index.data() + e);
}
