#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "software/software_canvas.h"
#include "tools/sim_cli/video_encoder.h"

// Runs an opened encoder on a thread of its own, beside the simulation: the
// caller hands it frames in order, at most `depth` waiting, and takes
// finished frames' buffers back to draw into.
class EncoderThread {
public:
    EncoderThread(VideoEncoder& encoder, std::size_t depth);
    // Abandons what is left and joins the thread.
    ~EncoderThread();
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    // A buffer to draw the next frame into: one the encoder is done with,
    // or a new one.
    IndexedFrame take_buffer();
    // Queues the frame, waiting while `depth` frames wait; false once the
    // encoder has failed (see error()).
    bool submit(IndexedFrame&& frame);
    // Encodes what is queued and finishes the file. While it waits it calls
    // `waiting` (every `interval` seconds or so) with the frames encoded;
    // when `waiting` returns false, the rest is abandoned and finish() returns
    // false with an empty error. True when the file is complete.
    bool finish(const std::function<bool(int64_t)>& waiting, double interval);
    // Drops the queued frames and stops without finishing the file.
    void abandon();

    int64_t frames_encoded() const;
    std::string error() const;

private:
    void run();

    VideoEncoder& encoder_;
    const std::size_t depth_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<IndexedFrame> queued_;
    std::vector<IndexedFrame> spare_;
    bool closing_ = false;     // no more frames; finish the file
    bool abandoned_ = false;   // stop at once, without finishing
    bool done_ = false;        // the thread has nothing left to do
    bool failed_ = false;
    std::string error_;
    int64_t encoded_ = 0;
    std::thread thread_;
};
