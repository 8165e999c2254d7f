#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/neighbour_grid.h"
#include "sim/pair_kernels.h"
#include "sim/step_workers.h"

// The pair impulses of a step split over worker threads, through the
// neighbour grid: each spot sums its own impulses along its cell's list, so
// that a pair is computed by both its spots and no spot is written by two
// threads, whatever the split. A cell's spots are summed in groups of close
// neighbours, one a vector lane, that walk the candidates near them once,
// each lane adding its own spot's impulses in list order. Each worker makes
// the lists of a range of cells and sums their spots before it helps with
// the others', so that the lists stay in its caches; the phases that touch
// the spots give each worker the same range of the list in every phase.
class SplitStep {
public:
    template <typename Step, typename Visit>
    static void for_each_buffer(Step& step, const GridRoom& room, Visit&& visit);
    // Throws where the room cannot be had.
    void reserve(const GridRoom& room) { reserve_grid_buffers(*this, room); }
    void release() { release_grid_buffers(*this); }
    std::size_t buffer_bytes() const { return grid_buffer_bytes(*this); }
    // The most spots a step has room for.
    std::size_t room() const { return members_.size(); }

    // The part of [0, count) of the list a worker takes in the phases that
    // touch the spots; the same in each of them.
    static std::size_t list_share_start(std::size_t count, int worker, int workers) {
        return count * static_cast<std::size_t>(worker) / static_cast<std::size_t>(workers);
    }

    // A step of the grid's `count` listed spots on the first `shares` shares
    // (no more than the room's workers) of the workers' tasks; one share
    // runs on the caller alone, with no workers (null). First each share
    // gathers its range of the list: returns the bounds of all of them.
    NeighbourGrid::Bounds gather(NeighbourGrid& grid, std::size_t count, StepWorkers* workers, int shares);
    // Then, with the cells laid out, the impulses: the velocities and speeds
    // written back to the spots, every spot's speed to speeds() (where
    // written is set) and the pairs found. Stops, having changed no spot,
    // once *abandon is true. The workers keep watching for a next task
    // within the step after the last where `more_follows`.
    struct Result {
        std::size_t pairs = 0;
        bool written = false;
    };
    Result sum_impulses(const PairKernels& kernels, const PairKernelForces& forces, const std::atomic<bool>* abandon,
                        bool more_follows);

    // The speeds of the listed spots after the last step, in list order.
    const double* speeds() const { return speed_.data(); }

private:
    // A step's work: the spots cell by cell, in list order within a cell,
    // each with its position (so that the lists of a cell are merged from
    // its neighbours' members alone); and the velocities the workers sum for
    // them, side by side in that order (so that no two workers write to the
    // same cache line but at the edges of their takes).
    struct Member {
        double x = 0, y = 0;
        int32_t spot = 0;  // list index
    };
    // A worker's share of groups while the impulses are summed: the first
    // group no worker has taken, and the end.
    struct alignas(64) MemberTake {
        std::atomic<int32_t> next{0};
        int32_t end = 0;
    };
    enum class Task { gather, cells, place, list, sum_impulses, write_back };

    static void run_worker(void* context, int worker);
    void run_task(Task task, std::chrono::microseconds watch = StepWorkers::kWatchWithinStep);
    // A worker's count of every cell, while the cells are counted.
    int32_t* worker_counts(int worker) {
        return worker_cell_counts_.data() + static_cast<std::size_t>(worker) * static_cast<std::size_t>(grid_->cells());
    }
    void sum_worker_counts();
    void share_out_cells();
    void place_members(std::size_t first, std::size_t last, const int32_t* before);
    // Where listed spot i, which lies in a cell, stands in members.
    std::size_t member_place(std::size_t i) const {
        return static_cast<std::size_t>(member_start_[static_cast<std::size_t>(grid_->cell_of[i])] + member_rank_[i]);
    }
    void list_cell_range(int worker);
    void list_every_cell();
    void order_members(int32_t cell);
    void sum_members(int worker);
    std::size_t sum_group(int32_t group, int32_t* entries);
    void write_back_members(std::size_t first, std::size_t last);

    // The step in progress: set by the stepping thread before each task,
    // read by the workers during it.
    NeighbourGrid* grid_ = nullptr;
    StepWorkers* workers_ = nullptr;
    int shares_ = 0;
    std::size_t count_ = 0;
    const PairKernels* kernels_ = nullptr;
    PairKernelForces forces_{};
    const std::atomic<bool>* abandon_ = nullptr;
    Task task_ = Task::gather;
    bool counts_by_worker_ = false;  // each worker counts the cells of its range

    std::vector<int32_t> member_start_;        // first of each cell's spots in members, then the end
    std::vector<Member> members_;
    std::vector<double> member_velocity_;      // (vx, vy) by place in members
    std::vector<uint8_t> member_touched_;      // by place in members
    std::vector<int32_t> member_rank_;         // each spot's place among its cell's in members
    std::vector<int32_t> member_order_;        // each cell's places in members, spot by spot across it
    std::vector<int32_t> group_first_;         // first of each group in member_order, then the end
    std::vector<int32_t> worker_cell_counts_;  // per worker, while counting: its spots in each cell
    std::vector<double> speed_;                // speed of each spot after the impulses
    std::vector<NeighbourGrid::Bounds> worker_bounds_;
    std::vector<int32_t> worker_cells_;      // first cell of each worker's share, then the cell count
    std::vector<MemberTake> takes_;          // by worker
    std::vector<std::size_t> worker_pairs_;  // impulses each worker took last step (two a pair)
    std::vector<int32_t> entries_;           // per worker: the packed partners' entries of a chunk
};

template <typename Step, typename Visit>
void SplitStep::for_each_buffer(Step& step, const GridRoom& room, Visit&& visit) {
    const std::size_t workers = room.workers;
    const std::size_t spots = room.spots;
    const std::size_t cells = grid_cells_for(room.spots);
    visit(step.member_start_, cells + 1);
    visit(step.members_, spots);
    visit(step.member_velocity_, 2 * spots);
    visit(step.member_touched_, spots);
    visit(step.member_rank_, spots);
    visit(step.member_order_, spots);
    visit(step.group_first_, spots + 1);
    // Room for each worker's count of every cell where the cells are no
    // more than the spots per worker, as in fields of the defaults (on one
    // share the step's own thread counts).
    visit(step.worker_cell_counts_, workers > 1 ? spots : 0);
    visit(step.speed_, spots);
    visit(step.worker_bounds_, workers);
    visit(step.worker_cells_, workers + 1);
    visit(step.takes_, workers);
    visit(step.worker_pairs_, workers);
    visit(step.entries_, workers * NeighbourGrid::kChunkRoom);
}
