/*
 * Checks what a progress line says and when it is drawn. The drawing tests give it a memory stream
 * and a clock that reads a local variable, so time moves only when the test moves it. The bytes
 * written are then read back, control codes included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tools/sim_cli/progress_line.h"

namespace {

TEST(ProgressText, FramesRateAndTimeLeft) {
    struct Case {
        int64_t done, total;
        double elapsed;
        const char* text;
    };
    // 120 frames in 2 s is 60 fps, so the other 480 take 8 s. 99990 frames at 10 fps take 9999 s,
    // or 2:46:39.
    const Case cases[] = {
        {0, 600, 0.5, "0/600 frames"},
        {120, 600, 2.0, "120/600 frames, 60.0 fps, 0:08 left"},
        {599, 600, 10.0, "599/600 frames, 59.9 fps, 0:00 left"},
        {10, 100000, 1.0, "10/100000 frames, 10.0 fps, 2:46:39 left"},
        {30, 3630, 10.0, "30/3630 frames, 3.0 fps, 20:00 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_text(c.done, c.total, c.elapsed), c.text);
}

// What the line wrote, through a memory stream.
class Captured {
public:
    Captured() : file_(open_memstream(&text_, &size_)) {}
    ~Captured() {
        // Closing may still move the buffer, so text_ is freed only afterwards.
        std::fclose(file_);
        std::free(text_);
    }
    std::FILE* file() { return file_; }
    std::string text() {
        // text_ and size_ are only sure to match the stream after a flush.
        std::fflush(file_);
        return std::string(text_, size_);
    }

private:
    // text_ and size_ must stay above file_: members initialise in this order, and their defaults
    // could otherwise overwrite what open_memstream stores.
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondAndClearsAtTheEnd) {
    Captured out;
    double now = 100.0;
    ProgressLine line(out.file(), true, [&] { return now; });
    // 1000 frames at 256 a second (steps that binary fractions hold exactly):
    // 3.9 s, so at most 39 redraws, each 26 frames after the one before.
    for (int frame = 1; frame <= 1000; ++frame) {
        now += 1.0 / 256;
        line.update(frame, 1000);
    }
    line.finish();
    const std::string text = out.text();
    // 25 frames last 0.0977 s and 26 last 0.1016 s, so redraws fall on multiples of 26: 1000 / 26
    // gives 38.
    EXPECT_EQ(count(text, "frames"), 38);
    EXPECT_EQ(text.find("pellidrift-sim: 26/1000 frames, 256.0 fps, 0:04 left"), 4u) << text;
    EXPECT_NE(text.find("\r\033[Kpellidrift-sim: 52/1000 frames"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
}

TEST(ProgressLine, ShortAndDisabledRendersWriteNothing) {
    Captured out;
    double now = 0.0;
    ProgressLine quick(out.file(), true, [&] { return now; });
    now = 0.05;
    quick.update(5, 5);
    quick.finish();
    ProgressLine off(out.file(), false, [&] { return now; });
    for (int frame = 0; frame < 100; ++frame) {
        now += 1.0;
        off.update(frame, 100);
    }
    off.finish();
    EXPECT_EQ(out.text(), "");
}

}  // namespace
