#include "sim/neighbour_grid.h"

#include <algorithm>
#include <cmath>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Below this many spots the reference loop is as fast.
constexpr std::size_t kGridMinimumSpots = 64;

// A spot is listed in the neighbourhoods of the 3 x 3 cells around its own.
constexpr std::size_t kNeighbourhoodsPerSpot = 9;

// The distance within which a pair can interact, or a negative value when no
// pair can (both squared radii 0 or NaN), or infinity when every pair can.
double reach_of(const PairForces& f) {
    double reach = -1.0;
    for (double r2 : {f.attraction_r2, f.repulsion_r2}) {
        if (!(r2 > 0)) continue;  // d2 < r2 never holds
        // d2 < r2, and d2 >= dx * dx rounded, give |dx| < sqrt(r2), rounded up.
        reach = std::max(reach, std::nextafter(std::sqrt(r2), INFINITY));
    }
    return reach;
}

// How far ahead of the spot being summed its successors' candidates are
// fetched into the caches.
constexpr std::size_t kPrefetchAhead = 2;

// Candidates taken at a time: the packed buffers stay small (within the
// first-level cache) however crowded a neighbourhood is.
constexpr int32_t kChunk = 256;
constexpr std::size_t kChunkRoom = kChunk + kPairKernelSlack;

// Each worker's scratch slots, past the spots' slots: one for a later spot
// of another strip, one for each packed partner of another strip, so that
// impulses nobody keeps form no chain of additions; a whole number of cache
// lines.
constexpr int32_t kScratchSlots = static_cast<int32_t>(kChunkRoom) + 8;

// Adds the n impulses, in order, to the velocities: the k-th partner, the
// first of its pair, gains it (v + f) at slot targets[k]; the later spot
// b, the second of every pair, loses it (v - f). Each spot's impulses are
// summed in its own order, as in the reference loop.
void add_impulses(double* __restrict velocities, int32_t b, const int32_t* __restrict targets,
                  const double* __restrict impulses, std::size_t n, uint8_t* __restrict touched) {
#if defined(__SSE2__)
    __m128d vb = _mm_loadu_pd(velocities + 2 * b);
    for (std::size_t k = 0; k < n; ++k) {
        const int32_t a = targets[k];
        const __m128d f = _mm_loadu_pd(impulses + 2 * k);
        vb = _mm_sub_pd(vb, f);
        _mm_storeu_pd(velocities + 2 * a, _mm_add_pd(_mm_loadu_pd(velocities + 2 * a), f));
        touched[a] = 1;
    }
    _mm_storeu_pd(velocities + 2 * b, vb);
#else
    double vx = velocities[2 * b], vy = velocities[2 * b + 1];
    for (std::size_t k = 0; k < n; ++k) {
        const int32_t a = targets[k];
        vx = vx - impulses[2 * k];
        vy = vy - impulses[2 * k + 1];
        velocities[2 * a] = velocities[2 * a] + impulses[2 * k];
        velocities[2 * a + 1] = velocities[2 * a + 1] + impulses[2 * k + 1];
        touched[a] = 1;
    }
    velocities[2 * b] = vx;
    velocities[2 * b + 1] = vy;
#endif
    touched[b] = 1;
}

bool finite_position(const Spot& s) { return std::isfinite(s.pos_x) && std::isfinite(s.pos_y); }

}  // namespace

void NeighbourGrid::reserve(std::size_t spots, int workers, std::size_t threaded_minimum) {
    threaded_minimum_ = std::max<std::size_t>(threaded_minimum, kGridMinimumSpots);
    try {
        workers_.resize(spots >= threaded_minimum_ ? workers : 1);
        reserve_buffers(spots);
    } catch (const std::exception&) {
        // No room (bad_alloc, or length_error past what a vector can hold):
        // the grid reserves nothing and every step takes the reference
        // loop, which needs no memory of its own.
        release_buffers();
    }
}

void NeighbourGrid::release_buffers() {
    NeighbourGrid empty;
    spots_.swap(empty.spots_);
    x_.swap(empty.x_);
    y_.swap(empty.y_);
    cell_of_.swap(empty.cell_of_);
    column_of_.swap(empty.column_of_);
    slot_of_.swap(empty.slot_of_);
    cell_count_.swap(empty.cell_count_);
    around_start_.swap(empty.around_start_);
    around_cursor_.swap(empty.around_cursor_);
    around_index_.swap(empty.around_index_);
    around_x_.swap(empty.around_x_);
    around_y_.swap(empty.around_y_);
    own_entry_.swap(empty.own_entry_);
    chunk_index_.swap(empty.chunk_index_);
    chunk_value_.swap(empty.chunk_value_);
    velocity_.swap(empty.velocity_);
    touched_.swap(empty.touched_);
    strip_columns_.swap(empty.strip_columns_);
    strip_pairs_.swap(empty.strip_pairs_);
    strip_slots_.swap(empty.strip_slots_);
    column_weight_.swap(empty.column_weight_);
    cell_capacity_ = 0;
    columns_ = rows_ = 0;
}

void NeighbourGrid::reserve_buffers(std::size_t spots) {
    const std::size_t workers = static_cast<std::size_t>(workers_.count());
    spots_.assign(spots, nullptr);
    x_.assign(spots, 0.0);
    y_.assign(spots, 0.0);
    cell_of_.assign(spots, -1);
    // Twice as many cells as spots, and a few more for a small field.
    cell_capacity_ = 2 * spots + 16;
    cell_count_.assign(cell_capacity_, 0);
    around_start_.assign(cell_capacity_ + 1, 0);
    around_cursor_.assign(cell_capacity_, 0);
    const std::size_t entries = kNeighbourhoodsPerSpot * spots;
    around_index_.assign(entries, 0);
    around_x_.assign(entries, 0.0);
    around_y_.assign(entries, 0.0);
    own_entry_.assign(spots, 0);
    column_of_.assign(spots, 0);
    // Each worker's packed partners; a slot past the spots for each
    // worker's impulses on spots it does not own.
    chunk_index_.assign(workers * kChunkRoom, 0);
    chunk_value_.assign(workers * 4 * kChunkRoom, 0.0);
    velocity_.assign(2 * (spots + kScratchSlots * workers), 0.0);
    touched_.assign(spots + kScratchSlots * workers, 0);
    slot_of_.assign(spots, 0);
    strip_columns_.assign(workers + 1, 0);
    strip_pairs_.assign(workers, 0);
    strip_slots_.assign(workers + 1, 0);
    column_weight_.assign(cell_capacity_, 0.0);
}

std::size_t NeighbourGrid::buffer_bytes() const {
    const std::size_t doubles = x_.capacity() + y_.capacity() + around_x_.capacity() + around_y_.capacity() +
                                velocity_.capacity() + column_weight_.capacity() + chunk_value_.capacity();
    const std::size_t ints = cell_of_.capacity() + column_of_.capacity() + slot_of_.capacity() + cell_count_.capacity() +
                             around_start_.capacity() + around_cursor_.capacity() + around_index_.capacity() +
                             own_entry_.capacity() + chunk_index_.capacity() + strip_columns_.capacity() +
                             strip_slots_.capacity();
    return spots_.capacity() * sizeof(Spot*) + doubles * sizeof(double) + ints * sizeof(int32_t) +
           touched_.capacity();
}

bool NeighbourGrid::place_in_cells(std::size_t count, const PairForces& forces) {
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
        const Spot& s = *spots_[i];
        x_[i] = s.pos_x;
        y_[i] = s.pos_y;
        if (s.pos_z != 0.0) return false;  // never so in a field; the reference loop covers it
        // A spot at a non-finite position is at an infinite or NaN distance
        // from every other, so it interacts with none.
        if (!finite_position(s)) continue;
        min_x = std::min(min_x, s.pos_x);
        max_x = std::max(max_x, s.pos_x);
        min_y = std::min(min_y, s.pos_y);
        max_y = std::max(max_y, s.pos_y);
    }
    const double reach = reach_of(forces);
    if (!std::isfinite(reach)) return false;
    if (reach < 0 || !(min_x <= max_x)) {  // no pair can interact
        columns_ = rows_ = 0;
        return true;
    }

    // Cells as wide as the reach, wider where the positions spread over more
    // cells than there is room for. The reach is taken a little long so that
    // rounding in the cell of a position cannot move a spot within reach
    // out of the 3 x 3 cells around another's.
    const double long_reach = reach * (1.0 + 0x1p-20);
    double cell = long_reach;
    double columns = 0, rows = 0;
    for (int attempt = 0;; ++attempt) {
        columns = std::floor((max_x - min_x) / cell) + 1;
        rows = std::floor((max_y - min_y) / cell) + 1;
        if (columns * rows <= static_cast<double>(cell_capacity_)) break;
        if (attempt == 8 || !std::isfinite(columns * rows)) return false;
        cell *= std::sqrt(columns * rows / static_cast<double>(cell_capacity_)) * 1.01;
    }
    // Cells at least as wide as the reach: a spot's partners lie in the
    // 3 x 3 cells around its own. Where that square covers the whole grid,
    // the grid gains nothing.
    if (columns <= 3 && rows <= 3) return false;
    columns_ = static_cast<int32_t>(columns);
    rows_ = static_cast<int32_t>(rows);
    const double inv_cell = 1.0 / cell;

    const int32_t cells = columns_ * rows_;
    std::fill(cell_count_.begin(), cell_count_.begin() + cells, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (!finite_position(*spots_[i])) {
            cell_of_[i] = -1;
            continue;
        }
        const int32_t cx = std::min(columns_ - 1, static_cast<int32_t>((x_[i] - min_x) * inv_cell));
        const int32_t cy = std::min(rows_ - 1, static_cast<int32_t>((y_[i] - min_y) * inv_cell));
        cell_of_[i] = cy * columns_ + cx;
        column_of_[i] = cx;
        ++cell_count_[cell_of_[i]];
    }
    return true;
}

// The cells of the 3 x 3 square around a cell, within the grid.
template <typename Visit>
void NeighbourGrid::for_each_cell_around(int32_t cell, Visit&& visit) const {
    const int32_t cx = cell % columns_, cy = cell / columns_;
    for (int32_t y = std::max(0, cy - 1); y <= std::min(rows_ - 1, cy + 1); ++y)
        for (int32_t x = std::max(0, cx - 1); x <= std::min(columns_ - 1, cx + 1); ++x) visit(y * columns_ + x);
}

void NeighbourGrid::size_neighbourhoods() {
    // Each cell's list holds the spots of the 3 x 3 cells around it: its
    // length is the sum of their counts.
    const int32_t cells = columns_ * rows_;
    around_start_[0] = 0;
    for (int32_t c = 0; c < cells; ++c) {
        int32_t around = 0;
        for_each_cell_around(c, [&](int32_t near) { around += cell_count_[near]; });
        around_start_[c + 1] = around_start_[c] + around;
    }
}

void NeighbourGrid::list_neighbourhoods(std::size_t count) {
    size_neighbourhoods();
    std::copy(around_start_.begin(), around_start_.begin() + columns_ * rows_, around_cursor_.begin());
    // Filled by taking the spots in list order, each list is in list order.
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t home = cell_of_[i];
        if (home < 0) continue;
        for_each_cell_around(home, [&](int32_t c) {
            const int32_t entry = around_cursor_[c]++;
            around_index_[entry] = static_cast<int32_t>(i);
            if (c == home) own_entry_[i] = entry;
        });
    }
    // The positions follow in a second, sequential pass: scattering the
    // small indices first keeps the first pass within the cache.
    const int32_t entries = around_start_[columns_ * rows_];
    for (int32_t entry = 0; entry < entries; ++entry) {
        const int32_t i = around_index_[entry];
        around_x_[entry] = x_[i];
        around_y_[entry] = y_[i];
    }
}

// A strip's share of the lists, on its worker: the lists of the cells in its
// columns, naming spots by slot. Every spot near the strip is taken in list
// order, so each list is in list order.
void NeighbourGrid::list_strip_neighbourhoods(int strip, std::size_t count) {
    const int32_t first = strip_columns_[strip], last = strip_columns_[strip + 1];
    // The cursors column by column, so that each worker's lie together.
    int32_t* cursor = around_cursor_.data();
    for (int32_t cx = first; cx < last; ++cx)
        for (int32_t cy = 0; cy < rows_; ++cy) cursor[cx * rows_ + cy] = around_start_[cy * columns_ + cx];
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t home = cell_of_[i];
        const int32_t slot = slot_of_[i];
        if (home < 0) continue;
        const int32_t column = column_of_[i];
        if (column < first - 1 || column > last) continue;
        const int32_t row = home / columns_;
        const int32_t x_begin = std::max(first, column - 1), x_end = std::min(last - 1, column + 1);
        const int32_t y_begin = std::max(0, row - 1), y_end = std::min(rows_ - 1, row + 1);
        for (int32_t cx = x_begin; cx <= x_end; ++cx) {
            for (int32_t cy = y_begin; cy <= y_end; ++cy) {
                const int32_t entry = cursor[cx * rows_ + cy]++;
                around_index_[entry] = slot;
                around_x_[entry] = x_[i];
                around_y_[entry] = y_[i];
                if (cx == column && cy == row) own_entry_[slot] = entry;
            }
        }
    }
}

bool NeighbourGrid::apply_pair_impulses(Spot* spots, const PairForces& forces, const std::atomic<bool>* abandon) {
    listed_count_ = 0;
    // Room for fewer spots than the grid serves: the list is not walked.
    if (spots_.size() < kGridMinimumSpots) return false;
    std::size_t count = 0;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        if (count >= spots_.size()) return false;
        spots_[count++] = s;
    }
    if (count < kGridMinimumSpots) return false;
    if (!place_in_cells(count, forces)) return false;
    listed_count_ = count;
    if (columns_ == 0) return true;

    // The velocities are summed in one compact array, (vx, vy) side by
    // side, rather than in the scattered spots, and written back at the end;
    // each spot has its slot there. Split over strips, the slots of a
    // strip's spots are contiguous, so that no two workers write to the same
    // cache lines, and the lists name spots by slot. Each worker lists its
    // strip's cells, then (once every list is made) sums its strip's pairs.
    // Only this thread touches the spots themselves.
    const int strips = strip_count(count);
    last_step_strips_ = strips;
    last_step_pairs_ = 0;
    if (strips > 1) {
        size_neighbourhoods();
        cut_strips(strips);
        assign_slots_by_strip(count, strips);
    } else {
        for (std::size_t i = 0; i < count; ++i) slot_of_[i] = static_cast<int32_t>(i);
    }
    double* velocities = velocity_.data();
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t slot = slot_of_[i];
        velocities[2 * slot] = spots_[i]->vx;
        velocities[2 * slot + 1] = spots_[i]->vy;
        touched_[slot] = 0;
    }
    if (strips > 1) {
        StripRun run{this, count, &forces, abandon, strips, StripTask::list};
        workers_.run(&NeighbourGrid::run_strip, &run);
        run.task = StripTask::sum_pairs;
        workers_.run(&NeighbourGrid::run_strip, &run);
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return true;
        for (int s = 0; s < strips; ++s) last_step_pairs_ += strip_pairs_[static_cast<std::size_t>(s)];
    } else {
        list_neighbourhoods(count);
        const PairKernelForces kernel_forces{forces.attraction_r2, forces.repulsion_r2, forces.spri, forces.sott};
        for (std::size_t b = 0; b < count; ++b) {
            if ((b & 255) == 0 && abandon != nullptr && abandon->load(std::memory_order_relaxed)) return true;
            if (b + kPrefetchAhead < count) prefetch_candidates(b + kPrefetchAhead);
            if (cell_of_[b] < 0) continue;
            last_step_pairs_ += apply_spot_pairs(b, kernel_forces, 0, nullptr);
        }
    }

    // Only the last of the speeds the reference loop computes after each
    // impulse remains: the speed of the final velocity.
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t slot = slot_of_[i];
        if (!touched_[slot]) continue;
        Spot& spot = *spots_[i];
        spot.vx = velocities[2 * slot];
        spot.vy = velocities[2 * slot + 1];
        spot.speed = speed_of(spot);
    }
    return true;
}

int NeighbourGrid::strip_count(std::size_t count) const {
    if (workers_.count() < 2 || count < threaded_minimum_) return 1;
    // Each strip at least two columns wide, so that most pairs lie within one.
    return std::max(1, std::min(workers_.count(), columns_ / 2));
}

void NeighbourGrid::cut_strips(int strips) {
    // A column's work: for each of its cells, the spots there times the
    // candidates around them.
    std::fill(column_weight_.begin(), column_weight_.begin() + columns_, 0.0);
    const int32_t cells = columns_ * rows_;
    double total = 0.0;
    for (int32_t c = 0; c < cells; ++c) {
        const double work = static_cast<double>(cell_count_[c]) * (around_start_[c + 1] - around_start_[c]);
        column_weight_[c % columns_] += work;
        total += work;
    }
    // Strips of about equal work, each at least one column wide.
    strip_columns_[0] = 0;
    double sum = 0.0;
    int32_t column = 0;
    for (int s = 1; s < strips; ++s) {
        const double goal = total * s / strips;
        while (column < columns_ - (strips - s) && (column < strip_columns_[s - 1] + 1 || sum < goal))
            sum += column_weight_[column++];
        strip_columns_[s] = column;
    }
    strip_columns_[strips] = columns_;
}

void NeighbourGrid::assign_slots_by_strip(std::size_t count, int strips) {
    // The strip of each column, then each strip's first slot, then the
    // slots in list order within each strip; a spot in no cell is in the
    // first strip's range (it receives no impulse).
    std::fill(strip_pairs_.begin(), strip_pairs_.begin() + strips, 0);
    for (int s = 0; s < strips; ++s)
        for (int32_t c = strip_columns_[s]; c < strip_columns_[s + 1]; ++c) column_weight_[c] = s;
    std::vector<std::size_t>& next = strip_pairs_;  // used as each strip's next slot until the step counts pairs
    for (std::size_t i = 0; i < count; ++i) {
        const int strip = cell_of_[i] < 0 ? 0 : static_cast<int>(column_weight_[column_of_[i]]);
        ++next[static_cast<std::size_t>(strip)];
    }
    std::size_t base = 0;
    for (int s = 0; s < strips; ++s) {
        const std::size_t size = next[static_cast<std::size_t>(s)];
        next[static_cast<std::size_t>(s)] = base;
        strip_slots_[s] = static_cast<int32_t>(base);
        base += size;
    }
    strip_slots_[strips] = static_cast<int32_t>(base);
    for (std::size_t i = 0; i < count; ++i) {
        const int strip = cell_of_[i] < 0 ? 0 : static_cast<int>(column_weight_[column_of_[i]]);
        slot_of_[i] = static_cast<int32_t>(next[static_cast<std::size_t>(strip)]++);
    }
}

void NeighbourGrid::run_strip(void* context, int worker) {
    const StripRun& run = *static_cast<const StripRun*>(context);
    if (worker >= run.strips) return;
    switch (run.task) {
        case StripTask::list: run.grid->list_strip_neighbourhoods(worker, run.count); break;
        case StripTask::sum_pairs: run.grid->apply_strip(worker, run); break;
    }
}

// The impulses on the spots of one strip of columns. The worker takes, in
// list order, every spot of the strip and of the column on each side of it
// (where its partners can be), and for each its earlier partners: every
// impulse on a spot of the strip is then summed in that spot's own order.
// Impulses on spots of other strips go to the worker's scratch slots; the
// workers of those strips compute them again for their own spots.
void NeighbourGrid::apply_strip(int strip, const StripRun& run) {
    const int32_t first = strip_columns_[strip], last = strip_columns_[strip + 1];  // owns [first, last)
    // The strip's spots hold the slots [first_slot, end_slot); the lists
    // name spots by slot. The scratch slots are the worker's own, a cache
    // line from any other's.
    const Ownership owner{strip_slots_[strip], strip_slots_[strip + 1],
                          static_cast<int32_t>(run.count) + kScratchSlots * strip};
    const PairKernelForces forces{run.forces->attraction_r2, run.forces->repulsion_r2, run.forces->spri,
                                  run.forces->sott};
    const int32_t* columns = column_of_.data();
    std::size_t pairs = 0;  // of the strip's own later spots, so that every pair counts once
    // The strip takes about one spot in (columns / its columns and their
    // neighbours); its successors' candidates are fetched as far ahead.
    const std::size_t ahead =
        kPrefetchAhead * static_cast<std::size_t>(columns_) / static_cast<std::size_t>(last - first + 2) + 1;
    for (std::size_t b = 0; b < run.count; ++b) {
        if ((b & 255) == 0 && run.abandon != nullptr && run.abandon->load(std::memory_order_relaxed)) break;
        if (b + ahead < run.count && columns[b + ahead] >= first - 1 && columns[b + ahead] <= last)
            prefetch_candidates(b + ahead);
        const int32_t column = columns[b];
        if (cell_of_[b] < 0 || column < first - 1 || column > last) continue;
        // Every spot around an inner column is the strip's own.
        const bool inner = column > first && column < last - 1;
        pairs += apply_spot_pairs(b, forces, strip, inner ? nullptr : &owner);
    }
    strip_pairs_[static_cast<std::size_t>(strip)] = pairs;
}

// The impulses of spot b (a list index) with its earlier partners, the
// candidates before it in its cell's neighbourhood list, a chunk at a time,
// on the worker's buffers. With an owner, only the pairs that touch one of
// the owner's spots are summed, and the impulses on other spots go to the
// scratch slots. Returns the pairs found where b is summed (all of them
// without an owner).
std::size_t NeighbourGrid::apply_spot_pairs(std::size_t b, const PairKernelForces& forces, int worker,
                                            const Ownership* owner) {
    const int32_t home = cell_of_[b];
    const int32_t* slot_in_list = around_index_.data();
    int32_t* targets = chunk_index_.data() + static_cast<std::size_t>(worker) * kChunkRoom;
    double* ax = chunk_value_.data() + static_cast<std::size_t>(worker) * 4 * kChunkRoom;
    double* ay = ax + kChunkRoom;
    double* impulses = ay + kChunkRoom;
    double* velocities = velocity_.data();
    const double bx = x_[b], by = y_[b];
    const int32_t b_slot = slot_of_[b];
    const bool b_owned = owner == nullptr || (b_slot >= owner->first_slot && b_slot < owner->end_slot);
    std::size_t pairs = 0;
    const int32_t end = own_entry_[b_slot];
    for (int32_t from = around_start_[home]; from < end; from += kChunk) {
        const int32_t to = end - from > kChunk ? from + kChunk : end;
        std::size_t n = kernels_->collect(around_x_.data(), around_y_.data(), slot_in_list, from, to, bx, by, forces,
                                          targets, ax, ay);
        if (n == 0) continue;
        if (b_owned) pairs += n;
        if (owner != nullptr) {
            // Every partner is written, and kept where the pair touches an
            // own spot: no branch on an outcome that is close to random.
            std::size_t kept = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const int32_t a = targets[k];
                const bool a_owned = a >= owner->first_slot && a < owner->end_slot;
                targets[kept] = a_owned ? a : owner->scratch + 1 + static_cast<int32_t>(kept);
                ax[kept] = ax[k];
                ay[kept] = ay[k];
                kept += static_cast<std::size_t>(b_owned | a_owned);
            }
            n = kept;
            if (n == 0) continue;
        }
        kernels_->impulses(ax, ay, n, bx, by, forces, impulses);
        add_impulses(velocities, b_owned ? b_slot : owner->scratch, targets, impulses, n, touched_.data());
    }
    return pairs;
}

// Asks the caches for the candidates of spot b, a few spots ahead of the
// one being summed: spots come in list order, which is no order in space, so
// each spot's candidates lie far from the last one's.
void NeighbourGrid::prefetch_candidates(std::size_t b) const {
    const int32_t home = cell_of_[b];
    if (home < 0) return;
    const int32_t begin = around_start_[home], end = own_entry_[slot_of_[b]];
    for (int32_t e = begin; e < end; e += 8) {
        __builtin_prefetch(around_x_.data() + e);
        __builtin_prefetch(around_y_.data() + e);
    }
    for (int32_t e = begin; e < end; e += 16) __builtin_prefetch(around_index_.data() + e);
}

VectorWidth NeighbourGrid::use_vector_width(VectorWidth wanted) {
    kernels_ = &pair_kernels(runnable_vector_width(wanted));
    return kernels_->width;
}
