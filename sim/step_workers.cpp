#include "sim/step_workers.h"

#include <system_error>

StepWorkers::~StepWorkers() { stop_threads(); }

void StepWorkers::stop_threads() {
    {
        std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    quit_ = false;
}

void StepWorkers::resize(int count) {
    if (count < 1) count = 1;
    if (count == this->count()) return;
    stop_threads();
    threads_.reserve(static_cast<std::size_t>(count - 1));
    for (int w = 1; w < count; ++w) {
        try {
            threads_.emplace_back(&StepWorkers::serve, this, w, generation_);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the pool keeps those it has
        }
    }
}

void StepWorkers::run(Task task, void* context) {
    if (threads_.empty()) {
        task(context, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        task_ = task;
        context_ = context;
        running_ = static_cast<int>(threads_.size());
        ++generation_;
    }
    wake_.notify_all();
    task(context, 0);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return running_ == 0; });
}

// first_seen: the generation when the thread was made, so that it takes
// only runs that start after.
void StepWorkers::serve(int worker, uint64_t first_seen) {
    uint64_t seen = first_seen;
    for (;;) {
        Task task = nullptr;
        void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            task = task_;
            context = context_;
        }
        task(context, worker);
        {
            std::lock_guard<std::mutex> lock(m_);
            if (--running_ == 0) done_.notify_one();
        }
    }
}
