#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads that share the work of a step, and of the drawing of its frame:
// a pool its owner (a shell, or the engine on its behalf) makes for the
// field it prepares and hands to each step; asleep between steps. run() splits one task into count() shares, share w
// being task(context, w), and returns once every share has run, each once.
// Each thread takes its own share first (share 0 is the caller's), so that
// the same share of the work stays on the same core from task to task; a
// share whose thread has not come for it is taken by a thread that has
// finished its own, so a thread the system has not run (a processor taken
// by the host, another program's time slice) holds up no task it has not
// begun. Nothing is allocated while a step runs.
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
    using Task = void (*)(void* context, int share);

    StepWorkers() = default;
    ~StepWorkers();
    StepWorkers(const StepWorkers&) = delete;
    StepWorkers& operator=(const StepWorkers&) = delete;

    // Makes the pool hold count - 1 threads beside the caller (at least 0);
    // keeps fewer where threads cannot be made, none where not even room to
    // keep them can be had.
    void resize(int count);
    // The number of shares a task is split into: the threads, the caller's
    // included.
    int count() const { return static_cast<int>(threads_.size()) + 1; }
    // Runs task(context, w) once for every share w, the caller taking share
    // 0 first; then every thread watches for the next task for `watch`.
    void run(Task task, void* context, std::chrono::microseconds watch = kWatchTime);

    static constexpr std::chrono::microseconds kWatchTime{200};
    static constexpr std::chrono::microseconds kWatchWithinStep{1000};

private:
    // The number of the last run whose share this is that a thread took;
    // one to a cache line, since the threads take them at once.
    struct alignas(64) ShareTaken {
        std::atomic<uint64_t> run{0};
    };

    void stop_threads();
    void serve(int thread, uint64_t first_seen);
    void take_shares(uint64_t run, int own, Task task, void* context);
    void finish_share();

    std::vector<std::thread> threads_;
    std::unique_ptr<ShareTaken[]> taken_;  // by share
    std::mutex m_;
    std::condition_variable wake_, done_;
    // The current run's task: written before generation_ moves on, read by
    // the threads after they see it move. A thread that reads them late
    // runs no share with them: every share of the run it saw is then taken.
    std::atomic<Task> task_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<int64_t> watch_us_{kWatchTime.count()};
    std::atomic<uint64_t> generation_{0};  // the number of the current run
    std::atomic<int> unfinished_{0};       // shares of the current run not yet done
    std::atomic<bool> quit_{false};
    int sleepers_ = 0;  // pool threads asleep on wake_, under m_
};
