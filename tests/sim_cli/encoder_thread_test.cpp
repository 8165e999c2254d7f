// The encoder's own thread, with an encoder that records what it gets.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "tools/sim_cli/encoder_thread.h"

namespace {

// Keeps the first pixel of each frame it accepts, so a test can compare both order and count. The
// mutex guards seen_, because add_frame is called from the encoder's thread while the test's
// thread may call seen().
class RecordingEncoder : public VideoEncoder {
public:
    // fail_at is the zero-based index of the frame to refuse: with 5, frames 0 to 4 are kept and
    // the sixth fails. The default of -1 equals no size, so no frame fails.
    explicit RecordingEncoder(int fail_at = -1, bool fail_finish = false)
        : fail_at_(fail_at), fail_finish_(fail_finish) {}
    bool open(int, const std::string&, const VideoSpec&, std::string&) override { return true; }
    bool add_frame(const IndexedFrame& frame, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The size before the push is this frame's index. A refused frame is not pushed, so the
        // size stays put and a further call would fail as well.
        if (static_cast<int>(seen_.size()) == fail_at_) {
            error = "disk full";
            return false;
        }
        // An empty frame is recorded as -1, a value no 8-bit pixel can give.
        seen_.push_back(frame.pixels.empty() ? -1 : frame.pixels[0]);
        return true;
    }
    bool finish(std::string& error) override {
        ++finishes_;
        if (fail_finish_) error = "trailer not written";
        return !fail_finish_;
    }
    std::vector<int> seen() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::atomic<int> finishes_{0};

private:
    const int fail_at_;
    const bool fail_finish_;
    mutable std::mutex mutex_;
    std::vector<int> seen_;
};

// Draws into a buffer taken from the thread, so the submit loops go through its reuse of buffers
// too. The number is cut to 8 bits: 256 would be recorded as 0.
IndexedFrame numbered(EncoderThread& thread, int number) {
    IndexedFrame frame = thread.take_buffer();
    frame.width = 1;
    frame.height = 1;
    frame.pixels.assign(1, static_cast<uint8_t>(number));
    return frame;
}

const auto keep_waiting = [](int64_t) { return true; };

TEST(EncoderThread, EncodesEveryFrameInOrderThenFinishesOnce) {
    RecordingEncoder encoder;
    {
        EncoderThread thread(encoder, 2);
        // 200 stays below 256, so each frame has its own value and a lost, doubled or swapped one
        // shows.
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(thread.submit(numbered(thread, i)));
        EXPECT_TRUE(thread.finish(keep_waiting, 0.01));
        EXPECT_EQ(thread.frames_encoded(), 200);
        EXPECT_EQ(thread.error(), "");
    }
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(encoder.seen(), expected);
    EXPECT_EQ(encoder.finishes_, 1);
}

TEST(EncoderThread, AFailedFrameStopsTheSubmitsAndIsReported) {
    RecordingEncoder encoder(5);
    EncoderThread thread(encoder, 2);
    int submitted = 0;
    while (submitted < 1000 && thread.submit(numbered(thread, submitted))) ++submitted;
    // How many submits pass depends on how the two threads interleave, so only the bound is
    // checked.
    EXPECT_LT(submitted, 1000);  // the queue fills and the failure shows
    EXPECT_FALSE(thread.finish(keep_waiting, 0.01));
    EXPECT_EQ(thread.error(), "disk full");
    EXPECT_EQ(encoder.seen().size(), 5u);
    EXPECT_EQ(encoder.finishes_, 0);
}

TEST(EncoderThread, AFailedFinishIsReported) {
    RecordingEncoder encoder(-1, true);
    EncoderThread thread(encoder, 4);
    ASSERT_TRUE(thread.submit(numbered(thread, 1)));
    EXPECT_FALSE(thread.finish(keep_waiting, 0.01));
    EXPECT_EQ(thread.error(), "trailer not written");
}

TEST(EncoderThread, AnAbandonedRunNeverFinishesTheFile) {
    RecordingEncoder encoder;
    {
        EncoderThread thread(encoder, 3);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(thread.submit(numbered(thread, i)));
        // Some of the three frames may be encoded before this call and some not, so the test
        // checks no frame count.
        thread.abandon();
        EXPECT_FALSE(thread.finish(keep_waiting, 0.01));
    }
    {
        EncoderThread dropped(encoder, 3);
        ASSERT_TRUE(dropped.submit(numbered(dropped, 0)));
    }  // destroyed without finish
    EXPECT_EQ(encoder.finishes_, 0);
}

TEST(EncoderThread, WaitingCanAbandonTheFinish) {
    // An encoder that holds each frame until released, so that finish() has to wait.
    class HeldEncoder : public RecordingEncoder {
    public:
        bool add_frame(const IndexedFrame& frame, std::string& error) override {
            while (!released.load()) std::this_thread::yield();
            return RecordingEncoder::add_frame(frame, error);
        }
        std::atomic<bool> released{false};
    } encoder;
    // Declared after the encoder, so it is destroyed first, while the encoder it refers to still
    // exists.
    EncoderThread thread(encoder, 4);
    ASSERT_TRUE(thread.submit(numbered(thread, 0)));
    int calls = 0;
    const bool finished = thread.finish(
        [&](int64_t encoded) {
            EXPECT_EQ(encoded, 0);
            // The frame is held until this line, so the count passed in must be 0. Without the
            // release, add_frame would spin for ever.
            encoder.released = true;
            // The first call makes this 1 < 1, which is false and gives up the wait at once.
            return ++calls < 1;
        },
        0.001);
    EXPECT_FALSE(finished);
    EXPECT_EQ(thread.error(), "");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(encoder.finishes_, 0);
}

TEST(EncoderThread, BuffersComeBackToBeDrawnInto) {
    RecordingEncoder encoder;
    EncoderThread thread(encoder, 1);
    IndexedFrame big = thread.take_buffer();
    big.pixels.assign(4096, 7);
    // Moving a vector hands over its heap block, so the address survives each move; a copy on the
    // way would change it.
    const uint8_t* storage = big.pixels.data();
    ASSERT_TRUE(thread.submit(std::move(big)));
    ASSERT_TRUE(thread.finish(keep_waiting, 0.01));
    EXPECT_EQ(thread.take_buffer().pixels.data(), storage);
}

}  // namespace
