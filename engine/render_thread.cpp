// The render thread of a run: DirectDraw set-up, the frame loop with its
// timing and pacing, and the teardown.
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/frame_pacing.h"
#include "engine/saver_engine.h"

namespace {

// The frame count of the last closed FPS window, shared by every run.
std::atomic<int32_t> published_fps{0};

// A run whose display could not be set up still keeps its clock going at
// about this pace, so that input can end it.
constexpr int32_t kIdleFrameMs = 16;

}  // namespace

bool SaverEngine::set_up_display() {
    if (render_window == 0) return false;
    if (platform.display.create_direct_draw(direct_draw) != kDisplayOk) {
        direct_draw = 0;
        return false;
    }
    platform.display.set_cooperative_level(direct_draw, render_window);
    if (platform.display.create_primary_surface(direct_draw, primary_surface) != kDisplayOk) {
        primary_surface = 0;
        return false;
    }
    if (platform.display.create_clipper(direct_draw, ddraw_clipper) != kDisplayOk) {
        ddraw_clipper = 0;
        return false;
    }
    if (platform.display.set_clipper(primary_surface, ddraw_clipper) != kDisplayOk) return false;
    platform.display.set_clipper_window(ddraw_clipper, render_window);
    create_back_surface();
    spot_field->step_threads = step_threads_for_run(parent_window == 0, std::thread::hardware_concurrency());
    spot_field->prepare(placement);
    return true;
}

void SaverEngine::release_display() {
    if (direct_draw == 0) return;
    if (primary_surface != 0) platform.display.release_surface(primary_surface);
    if (ddraw_clipper != 0) platform.display.release_clipper(ddraw_clipper);
    if (back_surface != 0) platform.display.release_surface(back_surface);
    platform.display.release_direct_draw(direct_draw);
    primary_surface = 0;
    ddraw_clipper = 0;
    back_surface = 0;
    direct_draw = 0;
}

void SaverEngine::wait_between_frames(int32_t milliseconds) {
    // Sleeps outside the lock; a stop request ends the sleep at once.
    std::unique_lock<std::mutex> held(lock);
    wake_.wait_for(held, std::chrono::milliseconds(milliseconds), [this] { return stop_requested.load(); });
}

void SaverEngine::run_render_thread() {
    bool displayed = false;
    {
        std::lock_guard<std::mutex> held(lock);
        displayed = set_up_display();
        if (displayed) {
            running = true;
            last_counter = platform.clock.counter();
            elapsed_ms = 0.0;
        } else {
            release_display();
        }
    }
    if (displayed)
        run_frames();
    else
        keep_time_without_display();

    std::lock_guard<std::mutex> held(lock);
    running = false;
    stop_requested = false;
    frame_started_.store(0);
    release_display();
}

void SaverEngine::keep_time_without_display() {
    // Nothing is drawn, but elapsed_ms advances as in a live run, so that
    // the input rule can still end a full-screen run.
    {
        std::lock_guard<std::mutex> held(lock);
        last_counter = platform.clock.counter();
        elapsed_ms = 0.0;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (stop_requested) return;
            const int64_t now = platform.clock.counter();
            elapsed_ms.store(elapsed_ms.load() + frame_duration_ms(counter_distance(now, last_counter), seconds_per_tick));
            last_counter = now;
        }
        wait_between_frames(kIdleFrameMs);
    }
}

void SaverEngine::run_frames() {
    RunningMean32 time_step;
    RunningMean32 load;
    FpsWindow fps_window;
    fps_window.start_ms = elapsed_ms.load();
    double previous_sleep_ms = 0.0;
    bool last_frame = false;

    while (!last_frame) {
        double frame_ms = 0.0;
        int32_t sleep_this_frame = 0;
        {
            std::lock_guard<std::mutex> held(lock);
            last_frame = stop_requested;
            const int64_t now = platform.clock.counter();
            const uint64_t ticks = counter_distance(now, last_counter);
            frame_ms = frame_duration_ms(ticks, seconds_per_tick);
            // The frame's start is published before the time it adds, so the
            // input rule, which reads them in the other order, may miss this
            // frame's time but never counts it twice.
            frame_started_.store(now != 0 ? now : 1);
            elapsed_ms.store(elapsed_ms.load() + frame_ms);
            last_counter = now;
            const double dt = time_step.add(time_step_sample(ticks, seconds_per_tick));
            const double ratio = pace_ratio(ticks, settings.targetfps, seconds_per_tick);
            compose_frame(dt);
            copy_to_screen();
            sleep_ms = paced_sleep_ms(sleep_ms, ratio);
            sleep_this_frame = sleep_ms;
        }

        // Overlay text and sleep, outside the lock. Only this thread uses
        // overlay_text and writes elapsed_ms during a run.
        int32_t fps = 0;
        if (settings.showfps != 0) {
            int32_t published = published_fps.load(std::memory_order_relaxed);
            fps = count_fps_frame(fps_window, published, elapsed_ms.load());
            published_fps.store(published, std::memory_order_relaxed);
        }
        if (settings.showcpu == 0) {
            format_overlay_text(overlay_text, sizeof overlay_text, settings.showfps != 0, fps, false, 0);
            if (sleep_this_frame != 0) wait_between_frames(sleep_this_frame);
            continue;
        }
        double measured_sleep_ms = 0.0;
        if (sleep_this_frame != 0) {
            const int64_t before = platform.clock.counter();
            wait_between_frames(sleep_this_frame);
            const int64_t after = platform.clock.counter();
            measured_sleep_ms = frame_duration_ms(counter_distance(after, before), seconds_per_tick);
        }
        const double load_sum = load.add(load_sample(frame_ms, previous_sleep_ms));
        format_overlay_text(overlay_text, sizeof overlay_text, settings.showfps != 0, fps, true,
                            load_figure(load_sum));
        previous_sleep_ms = measured_sleep_ms;
    }
}
