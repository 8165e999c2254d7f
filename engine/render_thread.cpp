// The frames of a run: the set-up of its display, one frame (timing,
// composition, showing, pacing, the overlay's figures), the render thread's
// loop over them, and the teardown.
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "engine/frame_pacing.h"
#include "engine/saver_engine.h"

namespace {

// A run whose display could not be set up still keeps its clock going at
// about this pace, so that input can end it.
constexpr int32_t kIdleFrameMs = 16;

// A frame that took at least this share of the target frame time, with a
// display that paced it, needs no sleep: the display's rate is the target's,
// a little above it or below (headless sway calls for 62 to 65 frames a
// second; a sleep toward 60 there would make frames miss the display's and
// swing between its rate and half of it). Below it (a target of 30 on a
// display of 60) the sleep paces toward the target as with any display.
constexpr double kDisplayPacedRatio = 0.9;

}  // namespace

bool SaverEngine::set_up_run(RunFigures& figures) {
    // Without a window there is nothing to set a display up for.
    if (render_window_ != 0) presenter_ = platform_.presenters.open(render_window_, placement_);
    if (!presenter_) return false;
    field_run_->prepare(placement_, step_threads_for_run(parent_window_ == 0, platform_.hardware_threads));
    kept_ramp_ = presenter_->keep_ramp(field_run_->field().pens, std::move(kept_ramp_));
    running_ = true;
    last_ticks_ = platform_.clock.ticks();
    elapsed_ms_ = 0.0;
    figures = RunFigures{};
    figures.fps_window.start_ms = elapsed_ms_.load();
    return true;
}

void SaverEngine::tear_down_run() {
    running_ = false;
    stop_requested_ = false;
    frame_started_.store(0);
    presenter_.reset();
}

void SaverEngine::wait_between_frames(int32_t milliseconds) {
    // Sleeps outside the lock; a stop request ends the sleep at once.
    std::unique_lock<std::mutex> held(lock_);
    wake_.wait_for(held, std::chrono::milliseconds(milliseconds), [this] { return stop_requested_.load(); });
}

double SaverEngine::sleep_after_frame(int32_t milliseconds) {
    if (milliseconds == 0) return 0.0;
    if (settings_.showcpu == 0) {
        wait_between_frames(milliseconds);
        return 0.0;
    }
    // The load figure needs the sleep as it really was.
    const int64_t before = platform_.clock.ticks();
    wait_between_frames(milliseconds);
    const int64_t after = platform_.clock.ticks();
    return frame_duration_ms(counter_distance(after, before), seconds_per_tick_);
}

void SaverEngine::run_render_thread() {
    RunFigures figures;
    bool displayed = false;
    {
        std::lock_guard<std::mutex> held(lock_);
        displayed = set_up_run(figures);
    }
    if (displayed) {
        for (bool last_frame = false; !last_frame;) {
            const FrameDone done = frame(figures);
            figures.previous_sleep_ms = sleep_after_frame(done.sleep_ms);
            last_frame = done.last_frame;
        }
    } else {
        keep_time_without_display();
    }
    std::lock_guard<std::mutex> held(lock_);
    tear_down_run();
}

void SaverEngine::keep_time_without_display() {
    // Nothing is drawn, but elapsed_ms_ advances as in a live run, so that
    // the input rule can still end a full-screen run.
    {
        std::lock_guard<std::mutex> held(lock_);
        last_ticks_ = platform_.clock.ticks();
        elapsed_ms_ = 0.0;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> held(lock_);
            if (stop_requested_) return;
            const int64_t now = platform_.clock.ticks();
            elapsed_ms_.store(elapsed_ms_.load() +
                              frame_duration_ms(counter_distance(now, last_ticks_), seconds_per_tick_));
            last_ticks_ = now;
        }
        wait_between_frames(kIdleFrameMs);
    }
}

FrameDone SaverEngine::frame(RunFigures& figures) {
    FrameDone done;
    double frame_ms = 0.0;
    {
        std::lock_guard<std::mutex> held(lock_);
        done.last_frame = stop_requested_;
        const int64_t now = platform_.clock.ticks();
        const uint64_t ticks = counter_distance(now, last_ticks_);
        frame_ms = frame_duration_ms(ticks, seconds_per_tick_);
        // The frame's start is published before the time it adds, so the
        // input rule, which reads them in the other order, may miss this
        // frame's time but never counts it twice.
        frame_started_.store(now != 0 ? now : 1);
        elapsed_ms_.store(elapsed_ms_.load() + frame_ms);
        last_ticks_ = now;
        const double dt = figures.time_step.add(time_step_sample(ticks, seconds_per_tick_));
        const double ratio = pace_ratio(ticks, settings_.targetfps, seconds_per_tick_);
        compose_frame(dt);
        presenter_->show();
        sleep_ms_ = paced_sleep_ms(sleep_ms_, ratio);
        // The display paced this frame and the one before took nearly the
        // target's time or more: a sleep would only add to the display's wait.
        if (ratio >= kDisplayPacedRatio && presenter_->waited_for_display()) sleep_ms_ = 0;
        done.sleep_ms = sleep_ms_;
    }
    form_overlay_text(figures, frame_ms);
    return done;
}

void SaverEngine::form_overlay_text(RunFigures& figures, double frame_ms) {
    // Outside the lock: during a run only the frame's driver uses
    // overlay_text_ and writes elapsed_ms_.
    int32_t fps = 0;
    if (settings_.showfps != 0) {
        std::atomic<int32_t>& shared = platform_.shared.published_fps;
        int32_t published = shared.load(std::memory_order_relaxed);
        fps = count_fps_frame(figures.fps_window, published, elapsed_ms_.load());
        shared.store(published, std::memory_order_relaxed);
    }
    if (settings_.showcpu == 0) {
        format_overlay_text(overlay_text_, sizeof overlay_text_, settings_.showfps != 0, fps, false, 0);
        return;
    }
    // The load of this frame is what the sleep after the previous one left.
    const double load_sum = figures.load.add(load_sample(frame_ms, figures.previous_sleep_ms));
    format_overlay_text(overlay_text_, sizeof overlay_text_, settings_.showfps != 0, fps, true,
                        load_figure(load_sum));
}

bool SaverEngine::begin_frames(WindowHandle parent, const ScreenRect& placement, RunFigures& figures) {
    std::lock_guard<std::mutex> held(lock_);
    elapsed_ms_ = 0.0;
    if (running_ || render_thread_.joinable()) return false;
    open_window(parent, placement);
    return set_up_run(figures);
}

void SaverEngine::end_frames() {
    stop_requested_ = true;
    {
        std::lock_guard<std::mutex> held(lock_);
        tear_down_run();
    }
    close_window_and_notify();
}
