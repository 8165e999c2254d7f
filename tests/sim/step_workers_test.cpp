// The step's thread pool: every share of every task runs once, the caller
// sees all their writes when run() returns, whether the threads were
// watching for the task or asleep, and a share that another thread takes
// runs no sooner and no later than its own run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sim/step_workers.h"

namespace {

struct Tally {
    std::vector<int> runs;  // by worker: tasks run
    int round = 0;
    std::vector<int> rounds_seen;  // by worker: the round of its last task
};

void count_run(void* context, int worker) {
    Tally& t = *static_cast<Tally*>(context);
    ++t.runs[static_cast<std::size_t>(worker)];
    t.rounds_seen[static_cast<std::size_t>(worker)] = t.round;
}

struct PauseCase {
    const char* name;
    std::chrono::microseconds watch;
    std::chrono::microseconds pause_between_runs;  // longer than the watch: the threads sleep
};

TEST(StepWorkers, EveryWorkerRunsEveryTaskOnceAndTheCallerSeesItsWrites) {
    const PauseCase cases[] = {
        {"back to back, brief watch", StepWorkers::kWatchTime, std::chrono::microseconds{0}},
        {"back to back, watch within a step", StepWorkers::kWatchWithinStep, std::chrono::microseconds{0}},
        {"asleep between runs", StepWorkers::kWatchTime, std::chrono::microseconds{3000}},
        {"asleep after a long watch", StepWorkers::kWatchWithinStep, std::chrono::microseconds{3000}},
    };
    for (const PauseCase& c : cases) {
        for (int count : {1, 2, 7}) {
            StepWorkers workers;
            workers.resize(count);
            ASSERT_EQ(workers.count(), count) << c.name;
            Tally tally{std::vector<int>(static_cast<std::size_t>(count), 0), 0,
                        std::vector<int>(static_cast<std::size_t>(count), -1)};
            const int rounds = c.pause_between_runs.count() == 0 ? 200 : 12;
            for (int round = 0; round < rounds; ++round) {
                tally.round = round;
                workers.run(&count_run, &tally, c.watch);
                for (int w = 0; w < count; ++w) {
                    ASSERT_EQ(tally.runs[static_cast<std::size_t>(w)], round + 1)
                        << c.name << ", " << count << " workers, worker " << w;
                    ASSERT_EQ(tally.rounds_seen[static_cast<std::size_t>(w)], round) << c.name;
                }
                std::this_thread::sleep_for(c.pause_between_runs);
            }
        }
    }
}

TEST(StepWorkers, ResizingKeepsEveryWorkerRunning) {
    StepWorkers workers;
    for (int count : {3, 1, 5, 5, 2}) {
        workers.resize(count);
        ASSERT_EQ(workers.count(), count);
        Tally tally{std::vector<int>(static_cast<std::size_t>(count), 0), 0,
                    std::vector<int>(static_cast<std::size_t>(count), -1)};
        workers.run(&count_run, &tally, StepWorkers::kWatchWithinStep);
        workers.run(&count_run, &tally);
        for (int w = 0; w < count; ++w) EXPECT_EQ(tally.runs[static_cast<std::size_t>(w)], 2) << count;
    }
}

// Shares of uneven length, longest first in one run and last in the next,
// so that threads finish at other times and take one another's shares.
struct UnevenShares {
    static constexpr int kShares = 4;
    std::atomic<int> in_flight[kShares] = {};
    std::atomic<int> runs[kShares] = {};
    std::atomic<int> rounds_seen[kShares] = {};
    std::atomic<int> overlaps{0};
    int round = 0;
};

void run_uneven_share(void* context, int share) {
    UnevenShares& u = *static_cast<UnevenShares*>(context);
    if (u.in_flight[share].fetch_add(1) != 0) ++u.overlaps;
    const int length = u.round % 2 == 0 ? share : UnevenShares::kShares - 1 - share;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds{30 * length};
    while (std::chrono::steady_clock::now() < until) {
    }
    u.rounds_seen[share].store(u.round);
    u.runs[share].fetch_add(1);
    u.in_flight[share].fetch_sub(1);
}

TEST(StepWorkers, EachShareRunsOnceWithinItsRunWhicheverThreadTakesIt) {
    StepWorkers workers;
    workers.resize(UnevenShares::kShares);
    ASSERT_EQ(workers.count(), UnevenShares::kShares);
    UnevenShares shares;
    constexpr int kRounds = 400;
    for (int round = 0; round < kRounds; ++round) {
        shares.round = round;
        // Now and then the threads fall asleep between runs.
        const auto watch = round % 50 == 49 ? std::chrono::microseconds{1} : StepWorkers::kWatchWithinStep;
        workers.run(&run_uneven_share, &shares, watch);
        for (int s = 0; s < UnevenShares::kShares; ++s) {
            ASSERT_EQ(shares.runs[s].load(), round + 1) << "share " << s << ", run " << round;
            ASSERT_EQ(shares.rounds_seen[s].load(), round) << "share " << s;
            ASSERT_EQ(shares.in_flight[s].load(), 0) << "share " << s << " still runs after its run";
        }
        if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    EXPECT_EQ(shares.overlaps.load(), 0) << "a share ran on two threads at once";
    // No thread that came late runs a share of a finished run.
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    for (int s = 0; s < UnevenShares::kShares; ++s) EXPECT_EQ(shares.runs[s].load(), kRounds) << "share " << s;
}

}  // namespace
