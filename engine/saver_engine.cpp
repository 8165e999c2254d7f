#include "engine/saver_engine.h"

#include "engine/frame_pacing.h"


InputState& process_input_state() {
    static InputState state;
    return state;
}

SaverEngine::SaverEngine(EnginePlatform& platform_services)
    : platform(platform_services),
      counter_frequency(platform_services.clock.frequency()),
      seconds_per_tick(1.0 / static_cast<double>(counter_frequency)),
      spot_field(std::make_unique<SpotField>(platform_services.pens, platform_services.windows.primary_screen())) {
    spot_field->abandon_step = &stop_requested;
}

SaverEngine::~SaverEngine() {
    stop();
    // An on_finished that starts the engine again (the Setup dialog going
    // back to its embedded preview) must not leave a render thread running
    // on a destroyed engine: that run is stopped too, without calling
    // on_finished once more.
    if (render_thread.joinable()) {
        on_finished = nullptr;
        stop();
    }
}

void SaverEngine::set_setting(const char* name, const char* text) {
    set_engine_setting(settings, *spot_field, name, text);
}

void SaverEngine::visit_settings(SettingVisitor visitor, void* context) const {
    visit_engine_settings(settings, *spot_field, visitor, context);
}

void SaverEngine::apply_area_defaults(const ScreenRect& area) { spot_field->apply_area_defaults(area); }

void SaverEngine::start(WindowHandle parent, const ScreenRect& area) {
    std::lock_guard<std::mutex> held(lock);
    elapsed_ms = 0.0;
    if (running || render_thread.joinable()) return;
    parent_window = parent;
    stop_requested = false;
    placement = area;
    render_window = platform.windows.create_run_windows(*this, parent, area);
    render_thread = std::thread([this] { run_render_thread(); });
}

void SaverEngine::stop() {
    {
        // The flag is set at once; taking the lock afterwards only orders it
        // with a render thread about to sleep, and waits at most for the
        // rest of a frame, which the simulation cuts short.
        stop_requested = true;
        std::lock_guard<std::mutex> held(lock);
    }
    wake_.notify_all();
    if (render_thread.joinable()) render_thread.join();
    self_closing = true;
    if (render_window != 0) {
        const WindowHandle window = render_window;
        render_window = 0;
        platform.windows.destroy_window(window);
    }
    if (on_finished != nullptr) on_finished();
}

bool SaverEngine::on_paint() {
    // While the render thread is busy with a frame the repaint is left to
    // that frame's own copy, so the main thread never waits for a frame.
    std::unique_lock<std::mutex> held(lock, std::try_to_lock);
    if (!held.owns_lock() || !running) return false;
    copy_to_screen();
    return true;
}

void SaverEngine::on_input() {
    // parent_window does not change during a run; elapsed_ms is read as it
    // stands, without waiting for the frame in progress. A frame that has
    // already lasted over kLongFrameMs (a huge field) counts with the time it
    // has taken so far, so that input still ends the run within seconds.
    double at = elapsed_ms.load();
    const int64_t started = frame_started_.load();
    if (started != 0) {
        const double in_frame = frame_duration_ms(counter_distance(platform.clock.counter(), started), seconds_per_tick);
        if (in_frame > kLongFrameMs) at += in_frame;
    }
    if (count_input_event(process_input_state(), at, parent_window == 0)) stop();
}

void SaverEngine::on_window_destroyed() {
    if (!self_closing) platform.windows.post_render_closed();
}
