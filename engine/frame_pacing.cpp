#include "engine/frame_pacing.h"

#include <cmath>
#include <cstdio>

#include "sim/truncate.h"

double RunningMean32::add(double sample) {
    sum -= slots[index];
    slots[index] = sample;
    sum += sample;
    index = (index + 1) & (kSlots - 1);
    return sum;
}

uint64_t counter_distance(int64_t current, int64_t last) {
    // Unsigned subtraction of the larger from the smaller is exact for every
    // pair of 64-bit readings.
    const uint64_t a = static_cast<uint64_t>(current);
    const uint64_t b = static_cast<uint64_t>(last);
    return current > last ? a - b : b - a;
}

double time_step_sample(uint64_t ticks, double seconds_per_tick) {
    return static_cast<double>(ticks) * 60.0 * seconds_per_tick * 0.03125;
}

double frame_duration_ms(uint64_t ticks, double seconds_per_tick) {
    return static_cast<double>(ticks) * 1000.0 * seconds_per_tick;
}

double pace_ratio(uint64_t ticks, int32_t targetfps, double seconds_per_tick) {
    // In doubles: the product of ticks and targetfps cannot overflow.
    return static_cast<double>(ticks) * static_cast<double>(targetfps) * seconds_per_tick;
}

int32_t paced_sleep_ms(int32_t sleep_ms, double ratio) {
    int32_t next = sleep_ms;
    if (ratio < 1.0) {
        if (next < INT32_MAX) ++next;
    } else if (ratio > 1.0) {
        if (next > INT32_MIN) --next;
    }
    return next < 0 ? 0 : next;
}

double load_sample(double frame_ms, double previous_sleep_ms) {
    constexpr double kFullyBusy = 100.0 * 0.03125;
    if (frame_ms == 0.0) return kFullyBusy;
    const double sample = (frame_ms - previous_sleep_ms) * 100.0 / frame_ms * 0.03125;
    return std::isfinite(sample) ? sample : kFullyBusy;
}

int32_t count_fps_frame(FpsWindow& window, int32_t& published_fps, double elapsed_ms) {
    if (elapsed_ms - window.start_ms > 1000.0) {
        window.start_ms = elapsed_ms;
        published_fps = window.frames;
        window.frames = 0;
    }
    // A clock that stops (or is not a number) never closes the window; hold
    // the count at the top rather than overflow.
    if (window.frames < INT32_MAX) ++window.frames;
    return published_fps;
}

void format_overlay_text(char* text, std::size_t capacity, bool show_fps, int32_t fps, bool show_cpu,
                         uint32_t cpu) {
    if (capacity == 0) return;
    const int fps_value = static_cast<int>(fps);
    const unsigned cpu_value = static_cast<unsigned>(cpu);
    if (show_fps && show_cpu) {
        std::snprintf(text, capacity, "FPS: %i / CPU: %u", fps_value, cpu_value);
    } else if (show_fps) {
        std::snprintf(text, capacity, "FPS: %i", fps_value);
    } else if (show_cpu) {
        std::snprintf(text, capacity, "CPU: %u", cpu_value);
    } else {
        text[0] = '\0';
    }
}

uint32_t load_figure(double load_sum) { return static_cast<uint32_t>(truncate_to_int32(load_sum)); }

int step_threads_for_run(bool full_screen, unsigned hardware_threads) {
    if (!full_screen || hardware_threads < 2) return 1;
    return static_cast<int>(hardware_threads > 65 ? 64 : hardware_threads - 1);
}

