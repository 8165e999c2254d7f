#include "sim/step_workers.h"

#include <new>
#include <system_error>
#include <thread>

namespace {

inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Whether done() turns true within `watch`, asked again and again. After
// the first few looks the watcher yields its core between looks: where
// there are more threads than cores, the thread it waits for may need it.
template <typename Done>
bool watch_for(std::chrono::microseconds watch, Done&& done) {
    constexpr unsigned kLooksBeforeYielding = 256;
    const auto give_up = std::chrono::steady_clock::now() + watch;
    for (unsigned look = 1;; ++look) {
        if (done()) return true;
        if (look < kLooksBeforeYielding) {
            pause_briefly();
            continue;
        }
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= give_up) return done();
    }
}

}  // namespace

StepWorkers::~StepWorkers() { stop_threads(); }

void StepWorkers::stop_threads() {
    {
        std::lock_guard<std::mutex> lock(m_);
        quit_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    quit_.store(false, std::memory_order_relaxed);
}

void StepWorkers::resize(int count) {
    if (count < 1) count = 1;
    if (count == this->count() && taken_ != nullptr) return;
    stop_threads();
    try {
        // Every share untaken: the next run's number is above any kept here.
        taken_.reset(new ShareTaken[static_cast<std::size_t>(count)]);
        threads_.reserve(static_cast<std::size_t>(count - 1));
    } catch (const std::bad_alloc&) {
        taken_.reset();  // no room even to keep them: the caller's thread alone
        return;
    }
    for (int w = 1; w < count; ++w) {
        try {
            threads_.emplace_back(&StepWorkers::serve, this, w, generation_.load(std::memory_order_relaxed));
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the pool keeps those it has
        }
    }
}

void StepWorkers::run(Task task, void* context, std::chrono::microseconds watch) {
    if (threads_.empty()) {
        task(context, 0);
        return;
    }
    // The task is published by the move of the generation: the threads read
    // it only after they see the new generation, and the next run begins
    // only once every share of this one is done.
    task_.store(task, std::memory_order_relaxed);
    context_.store(context, std::memory_order_relaxed);
    watch_us_.store(watch.count(), std::memory_order_relaxed);
    unfinished_.store(count(), std::memory_order_relaxed);
    uint64_t run_number;
    {
        // Under the lock, so that a thread between its last look and its
        // sleep cannot miss the move.
        std::lock_guard<std::mutex> lock(m_);
        run_number = generation_.fetch_add(1, std::memory_order_release) + 1;
        if (sleepers_ > 0) wake_.notify_all();
    }
    take_shares(run_number, 0, task, context);
    const auto all_done = [this] { return unfinished_.load(std::memory_order_acquire) == 0; };
    if (watch_for(watch, all_done)) return;
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, all_done);
}

// The shares of run `run` not yet taken, the thread's own first. A share is
// taken by moving its run number up to this run's, which succeeds only
// while the run is not done: a thread that saw an earlier run finds every
// one of its shares taken, and runs nothing.
void StepWorkers::take_shares(uint64_t run, int own, Task task, void* context) {
    const int shares = count();
    for (int k = 0; k < shares; ++k) {
        const int share = own + k < shares ? own + k : own + k - shares;
        std::atomic<uint64_t>& taken = taken_[static_cast<std::size_t>(share)].run;
        uint64_t before = taken.load(std::memory_order_relaxed);
        if (before >= run || !taken.compare_exchange_strong(before, run, std::memory_order_acq_rel)) continue;
        task(context, share);
        finish_share();
    }
}

void StepWorkers::finish_share() {
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Under the lock, so that a caller between its last look and its wait
    // cannot miss this.
    std::lock_guard<std::mutex> lock(m_);
    done_.notify_one();
}

// first_seen: the generation when the thread was made, so that it takes
// only runs that start after.
void StepWorkers::serve(int thread, uint64_t first_seen) {
    uint64_t seen = first_seen;
    std::chrono::microseconds watch = kWatchTime;
    const auto called = [&] {
        return quit_.load(std::memory_order_acquire) || generation_.load(std::memory_order_acquire) != seen;
    };
    for (;;) {
        if (!watch_for(watch, called)) {
            std::unique_lock<std::mutex> lock(m_);
            ++sleepers_;
            wake_.wait(lock, called);
            --sleepers_;
        }
        if (quit_.load(std::memory_order_acquire)) return;
        seen = generation_.load(std::memory_order_acquire);
        const Task task = task_.load(std::memory_order_relaxed);
        void* const context = context_.load(std::memory_order_relaxed);
        watch = std::chrono::microseconds{watch_us_.load(std::memory_order_relaxed)};
        take_shares(seen, thread, task, context);
    }
}
