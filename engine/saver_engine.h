#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_platform.h"
#include "engine/engine_settings.h"
#include "engine/frame_pacing.h"
#include "engine/input_rule.h"
#include "engine/setting_values.h"
#include "settings/setting_visitor.h"
#include "sim/field_run.h"

// Called at the end of every stop, on the thread that called stop; it
// carries whatever it needs of its owner.
using FinishNotice = std::function<void()>;

// A frame longer than this is taken to be in progress by the input rule.
constexpr double kLongFrameMs = 500.0;

// Longest text of the frame-rate and load overlay, with its NUL.
constexpr std::size_t kOverlayTextSize = 260;

// The figures one run keeps from frame to frame: the time-step and load
// averages, the frame-rate window, and the sleep after the last frame.
struct RunFigures {
    RunningMean32 time_step;
    RunningMean32 load;
    FpsWindow fps_window;
    double previous_sleep_ms = 0.0;  // measured, and only while the load is shown
};

// What one frame leaves to its driver: the sleep before the next frame,
// and whether it was the run's last (a stop had been asked for).
struct FrameDone {
    int32_t sleep_ms = 0;
    bool last_frame = false;
};

// One run host of the saver: the simulation, the display settings, the
// window, the render thread and the presenter of a run. Constructed idle;
// started and stopped any number of times on the main thread; destruction
// stops it first.
class SaverEngine {
public:
    explicit SaverEngine(EnginePlatform& platform);
    ~SaverEngine();
    SaverEngine(const SaverEngine&) = delete;
    SaverEngine& operator=(const SaverEngine&) = delete;

    // Settings: only while no run is live.
    void set_setting(const char* name, const char* text);
    void visit_settings(SettingVisitor visitor, void* context) const;
    void apply_area_defaults(const ScreenRect& area);
    // The same as values: one setting, all thirteen, and what they are now.
    void set_value(const SettingValue& value);
    void take_settings(const SettingValues& values);
    SettingValues settings() const;

    // Called at the end of every stop from now on; an empty one, never.
    void set_finish_notice(FinishNotice notice);

    // Begins a run: a window (inside parent, or full screen when parent is
    // 0) over placement, and the render thread.
    void start(WindowHandle parent, const ScreenRect& placement);
    // Ends a run: waits for the render thread, closes the window, then
    // gives the finish notice. Safe on an idle engine.
    void stop();
    // Ends the run without its notice, lets while_idle change what it
    // needs while no run is live (settings, the window), then starts a new
    // run that gives notice when it ends.
    void restart(WindowHandle parent, const ScreenRect& placement, FinishNotice notice,
                 const std::function<void()>& while_idle = nullptr);

    // The current run's window, 0 between runs (main thread).
    WindowHandle window() const { return render_window_; }

    // What the run's window asks of the engine, on the main thread.
    // Its picture was lost (uncovered, exposed): the last frame is shown
    // again; false when nothing was shown (no live display, or a frame in
    // progress, which shows itself).
    bool repaint();
    // A key pressed or the pointer moved over the window.
    void on_input();
    // The run's window is gone; true when that was not the engine's doing
    // (a host closed it), and the shell must end the run.
    bool window_gone();

    // A run driven without the engine's thread, by a caller that keeps its
    // own pace: begin_frames opens the window and sets up the display (false:
    // nothing will be shown, as a start whose set-up fails), frame makes one
    // frame and says how long to wait before the next, end_frames ends the
    // run as stop does. The render thread's loop is made of the same parts.
    bool begin_frames(WindowHandle parent, const ScreenRect& placement, RunFigures& figures);
    FrameDone frame(RunFigures& figures);
    void end_frames();

private:
    friend class SaverEngineProbe;  // tests look inside

    void open_window(WindowHandle parent, const ScreenRect& placement);
    bool set_up_run(RunFigures& figures);
    void tear_down_run();
    void close_window_and_notify();
    void run_render_thread();
    void keep_time_without_display();
    void wait_between_frames(int32_t milliseconds);
    double sleep_after_frame(int32_t milliseconds);
    void compose_frame(double dt);
    void form_overlay_text(RunFigures& figures, double frame_ms);

    EnginePlatform& platform_;

    // Set by stop without waiting for the lock, read by the render thread at
    // the start of every frame and by the simulation, which abandons a long
    // step once a stop is requested.
    std::atomic<bool> stop_requested_{false};
    bool running_ = false;
    bool self_closing_ = false;
    WindowHandle parent_window_ = 0;
    WindowHandle render_window_ = 0;
    FinishNotice finish_notice_;
    ScreenRect placement_;
    std::thread render_thread_;
    std::unique_ptr<Presenter> presenter_;  // from the set-up to the teardown of a run
    std::mutex lock_;
    int64_t ticks_per_second_ = 0;
    int64_t last_ticks_ = 0;
    // Written by the render thread under the lock; read by the input rule
    // without it, so that input is never held up by a long frame.
    std::atomic<double> elapsed_ms_{0.0};
    double seconds_per_tick_ = 0.0;
    // The field and the threads its steps and drawing share, made for the
    // field as each run prepares it.
    std::unique_ptr<FieldRun> field_run_;
    // What the display made of the field's ramp when the field was last
    // prepared: it goes with that ramp, at the next prepare or with the field.
    std::unique_ptr<KeptRamp> kept_ramp_;
    EngineSettings settings_;  // targetfps, showfps, showcpu
    int32_t sleep_ms_ = 1;
    char overlay_text_[kOverlayTextSize] = {};

    // Clock reading at the start of the frame in progress, 0 between runs;
    // lets the input rule see time pass during a very long frame.
    std::atomic<int64_t> frame_started_{0};

    // Wakes the render thread out of its sleep between frames when a stop
    // is requested, so that a long sleep never delays the stop.
    std::condition_variable wake_;
};
