// The step's thread pool: every worker runs every task once, the caller sees
// all their writes when run() returns, whether the threads were watching
// for the task or asleep.
#include <gtest/gtest.h>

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

}  // namespace
