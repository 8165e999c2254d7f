#include "tools/sim_cli/encoder_thread.h"

#include <chrono>

EncoderThread::EncoderThread(VideoEncoder& encoder, std::size_t depth)
    : encoder_(encoder), depth_(depth < 1 ? 1 : depth), thread_([this] { run(); }) {}

EncoderThread::~EncoderThread() {
    abandon();
    if (thread_.joinable()) thread_.join();
}

IndexedFrame EncoderThread::take_buffer() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return IndexedFrame{};
    IndexedFrame frame = std::move(spare_.back());
    spare_.pop_back();
    return frame;
}

bool EncoderThread::submit(IndexedFrame&& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_.size() < depth_ || done_; });
    if (done_) return false;
    queued_.push_back(std::move(frame));
    changed_.notify_all();
    return true;
}

bool EncoderThread::finish(const std::function<bool(int64_t)>& waiting, double interval) {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    const auto step = std::chrono::duration<double>(interval);
    while (!changed_.wait_for(lock, step, [this] { return done_; })) {
        const int64_t encoded = encoded_;
        lock.unlock();
        const bool go_on = waiting(encoded);
        lock.lock();
        if (!go_on) {
            abandoned_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return done_; });
            return false;
        }
    }
    return !failed_ && !abandoned_;
}

void EncoderThread::abandon() {
    const std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    queued_.clear();
    changed_.notify_all();
}

int64_t EncoderThread::frames_encoded() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return encoded_;
}

std::string EncoderThread::error() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void EncoderThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queued_.empty() || closing_ || abandoned_; });
        if (abandoned_) break;
        std::string error;
        if (queued_.empty()) {  // closing, and every frame is in
            lock.unlock();
            const bool finished = encoder_.finish(error);
            lock.lock();
            if (!finished) {
                failed_ = true;
                error_ = error;
            }
            break;
        }
        IndexedFrame frame = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();  // room for the next frame
        lock.unlock();
        const bool added = encoder_.add_frame(frame, error);
        lock.lock();
        if (!added) {
            failed_ = true;
            error_ = error;
            break;
        }
        ++encoded_;
        spare_.push_back(std::move(frame));
    }
    queued_.clear();
    done_ = true;
    changed_.notify_all();
}
