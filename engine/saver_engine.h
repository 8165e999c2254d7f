#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_settings.h"
#include "platform/engine_services.h"
#include "settings/setting_visitor.h"
#include "sim/spot_field.h"

#include "engine/input_rule.h"

// Called at the end of every stop, on the thread that called stop.
using FinishedCallback = void (*)();

// The input rule's state, shared by every engine and run of the process
// (main thread only).
InputState& process_input_state();

// A frame longer than this is taken to be in progress by the input rule.
constexpr double kLongFrameMs = 500.0;

// Longest text of the frame-rate and load overlay, with its NUL.
constexpr std::size_t kOverlayTextSize = 260;

// One run host of the saver: the simulation, the display settings, the
// render window and render thread of a run and their DirectDraw objects.
// Constructed idle; started and stopped any number of times on the main
// thread; destruction stops it first.
class SaverEngine {
public:
    explicit SaverEngine(EnginePlatform& platform);
    ~SaverEngine();
    SaverEngine(const SaverEngine&) = delete;
    SaverEngine& operator=(const SaverEngine&) = delete;

    // Settings: only while no render thread runs.
    void set_setting(const char* name, const char* text);
    void visit_settings(SettingVisitor visitor, void* context) const;
    void apply_area_defaults(const ScreenRect& area);

    // Begins a run: a render window (child of parent, or full screen when
    // parent is 0) over placement, and the render thread.
    void start(WindowHandle parent, const ScreenRect& placement);
    // Ends a run: waits for the render thread, destroys the window, then
    // calls on_finished. Safe on an idle engine.
    void stop();

    // The render window's handling, on the main thread.
    bool on_paint();          // false: nothing was copied; the default handling validates
    void on_input();          // WM_KEYDOWN / WM_MOUSEMOVE
    void on_window_destroyed();

    // Frame composition, on the render thread under the lock.
    void create_back_surface();
    void compose_frame(double dt);
    // Copies the back surface to the render window; bounded retries.
    void copy_to_screen();

    // The render thread's body.
    void run_render_thread();

    EnginePlatform& platform;

    // Set by stop without waiting for the lock, read by the render thread at
    // the start of every frame and by the simulation, which abandons a long
    // step once a stop is requested.
    std::atomic<bool> stop_requested{false};
    bool running = false;
    bool self_closing = false;
    WindowHandle parent_window = 0;
    WindowHandle render_window = 0;
    FinishedCallback on_finished = nullptr;
    ScreenRect placement;
    std::thread render_thread;
    SurfaceHandle back_surface = 0;
    DirectDrawHandle direct_draw = 0;
    SurfaceHandle primary_surface = 0;
    ClipperHandle ddraw_clipper = 0;
    std::mutex lock;
    int64_t counter_frequency = 0;
    int64_t last_counter = 0;
    // Written by the render thread under the lock; read by the input rule
    // without it, so that input is never held up by a long frame.
    std::atomic<double> elapsed_ms{0.0};
    double seconds_per_tick = 0.0;
    std::unique_ptr<SpotField> spot_field;
    EngineSettings settings;  // targetfps, showfps, showcpu
    int32_t sleep_ms = 1;
    char overlay_text[kOverlayTextSize] = {};

private:
    bool set_up_display();
    void release_display();
    void run_frames();
    void keep_time_without_display();
    void wait_between_frames(int32_t milliseconds);
    DisplayResult blit_with_retries(const ScreenRect& dest, const ScreenRect& source);

    // Counter reading at the start of the frame in progress, 0 between runs;
    // lets the input rule see time pass during a very long frame.
    std::atomic<int64_t> frame_started_{0};

    // Wakes the render thread out of its sleep between frames when a stop
    // is requested, so that a long sleep never delays the stop.
    std::condition_variable wake_;
};
