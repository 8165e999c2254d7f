#pragma once
#include <cstddef>
#include <cstdint>

// The arithmetic of the render thread's frame loop: tick deltas, the
// time-step and load averages, the adaptive sleep, the FPS window and the
// overlay text. Formulas are evaluated in the order written here, since
// another order gives other bits.

// A ring of 32 samples with a running sum, updated by one subtraction and
// one addition per sample and never recomputed from the ring. Slots not yet
// written count as 0, so the sum is the mean of the last 32 values only when
// each sample is a value divided by 32.
struct RunningMean32 {
    static constexpr uint32_t kSlots = 32;
    double slots[kSlots] = {};
    double sum = 0.0;
    uint32_t index = 0;  // the slot written next

    // Replaces the oldest sample by this one; returns the new sum.
    double add(double sample);
};

// The larger minus the smaller of two readings of the tick clock, at their
// full 64-bit width: a clock that runs backwards never gives a negative
// duration, and no pair of readings overflows.
uint64_t counter_distance(int64_t current, int64_t last);

// One frame's slot in the time-step ring: its duration in units of 1/60 s,
// divided by 32: ticks * 60 * seconds_per_tick * 0.03125.
double time_step_sample(uint64_t ticks, double seconds_per_tick);

// Milliseconds: ticks * 1000 * seconds_per_tick.
double frame_duration_ms(uint64_t ticks, double seconds_per_tick);

// The frame's duration over the target frame duration 1/targetfps:
// ticks * targetfps * seconds_per_tick.
double pace_ratio(uint64_t ticks, int32_t targetfps, double seconds_per_tick);

// The sleep after a frame, moved 1 ms toward the target: one more below a
// ratio of 1.0, one less above it, unchanged at exactly 1.0 (and for NaN);
// never below 0, and held at INT32_MAX instead of overflowing.
int32_t paced_sleep_ms(int32_t sleep_ms, double ratio);

// One load-ring slot: the percentage of the frame not spent in the sleep
// measured at the end of the previous frame, divided by 32:
// (frame_ms - previous_sleep_ms) * 100.0 / frame_ms * 0.03125. A frame of
// zero length, or any input that gives no finite value, counts as fully
// busy (100).
double load_sample(double frame_ms, double previous_sleep_ms);

// The frame-rate window: its start (elapsed_ms) and the frames counted in it.
struct FpsWindow {
    double start_ms = 0.0;
    int32_t frames = 0;
};

// Counts one frame at elapsed_ms. When more than 1000 ms have passed since
// the window's start, the window closes first: its frame count goes into
// published_fps and a new window starts at elapsed_ms, so the closing frame
// is the first of the next window. Returns the figure to show, published_fps.
int32_t count_fps_frame(FpsWindow& window, int32_t& published_fps, double elapsed_ms);

// The overlay: "" with both figures off, "FPS: %i", "FPS: %i / CPU: %u" or
// "CPU: %u". Writes at most capacity bytes, the NUL included, cutting the
// text if it must; a capacity of 0 writes nothing.
void format_overlay_text(char* text, std::size_t capacity, bool show_fps, int32_t fps, bool show_cpu,
                         uint32_t cpu);

// The load figure shown: the ring's sum truncated toward zero, as the 32-bit
// pattern "%u" prints. A sum with no 32-bit integer gives 2147483648.
uint32_t load_figure(double load_sum);

// The threads a run's steps may use: one in a window of the host's or of the
// Setup dialog (a preview beside other work); full screen, all but one of
// the machine's hardware threads (0: unknown), so that the desktop keeps a
// core. The field itself uses one thread for fields too small to gain.
int step_threads_for_run(bool full_screen, unsigned hardware_threads);

