#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Threads that share the work of a step: made when a field is prepared,
// asleep between steps. run() hands one task to the calling thread (worker
// 0) and to every pool thread (workers 1 to count - 1) and returns once all
// have finished it. Nothing is allocated while a step runs.
//
// A thread that has finished a task watches for the next one for a while
// before it sleeps, and so does the caller waiting for the others: the
// tasks of one step follow one another closely, and a sleeping thread takes
// far longer to wake (tens of microseconds, on a virtual machine more).
// The caller says how long: after the last task of a step a short while
// (kWatchTime: long enough for a caller that steps again at once, short
// beside a frame), longer (kWatchWithinStep) where another task of the
// same step follows, so that no thread falls asleep while a slower one
// finishes.
class StepWorkers {
public:
    using Task = void (*)(void* context, int worker);

    StepWorkers() = default;
    ~StepWorkers();
    StepWorkers(const StepWorkers&) = delete;
    StepWorkers& operator=(const StepWorkers&) = delete;

    // Makes the pool hold count - 1 threads beside the caller (at least 0);
    // keeps fewer where threads cannot be made.
    void resize(int count);
    // The number of workers a task runs on, the caller included.
    int count() const { return static_cast<int>(threads_.size()) + 1; }
    // Runs task(context, w) for every worker w, the caller's share as 0;
    // then every thread watches for the next task for `watch`.
    void run(Task task, void* context, std::chrono::microseconds watch = kWatchTime);

    static constexpr std::chrono::microseconds kWatchTime{200};
    static constexpr std::chrono::microseconds kWatchWithinStep{1000};

private:
    void stop_threads();
    void serve(int worker, uint64_t first_seen);
    void finish_task();

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    // The current run's task: written before generation_ moves on, read by
    // the threads after they see it move.
    Task task_ = nullptr;
    void* context_ = nullptr;
    std::chrono::microseconds watch_ = kWatchTime;
    std::atomic<uint64_t> generation_{0};  // one more for every run
    std::atomic<int> running_{0};          // pool threads still at the current run's task
    std::atomic<bool> quit_{false};
    int sleepers_ = 0;  // pool threads asleep on wake_, under m_
};
