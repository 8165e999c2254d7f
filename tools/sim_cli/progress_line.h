#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// "120/600 frames, 85.3 fps, 0:06 left" for `done` of `total` frames after
// `elapsed` seconds; the rate and time left once a frame is done.
std::string progress_text(int64_t done, int64_t total, double elapsed);

// A progress line for long renders, redrawn in place at most ten times a
// second and cleared at the end. Disabled, it writes nothing.
class ProgressLine {
public:
    using Clock = std::function<double()>;  // seconds on a steady clock

    ProgressLine(std::FILE* out, bool enabled, Clock clock);
    // Enabled only when `out` is a terminal and no CI variable is set.
    static ProgressLine for_terminal(std::FILE* out);

    void update(int64_t done, int64_t total);
    // Clears the line if one was drawn.
    void finish();
    // Whether a line stands on the terminal now.
    bool drawn() const { return drawn_; }

    static constexpr double kRedrawInterval = 0.1;

private:
    std::FILE* out_;
    bool enabled_;
    Clock clock_;
    double start_ = 0;
    double last_draw_ = 0;
    bool drawn_ = false;
};
