#include "engine/saver_engine.h"

#include <utility>

SaverEngine::SaverEngine(EnginePlatform& platform)
    : platform_(platform),
      ticks_per_second_(platform.clock.ticks_per_second()),
      seconds_per_tick_(1.0 / static_cast<double>(ticks_per_second_)),
      field_run_(std::make_unique<FieldRun>(platform.windows.primary_screen())) {
    field_run_->field().abandon_when(&stop_requested_);
}

SaverEngine::~SaverEngine() {
    stop();
    // A finish notice that starts the engine again (the Setup dialog going
    // back to its embedded preview) must not leave a render thread running
    // on a destroyed engine: that run is stopped too, without a second notice.
    if (render_thread_.joinable()) {
        finish_notice_ = nullptr;
        stop();
    }
}

void SaverEngine::set_setting(const char* name, const char* text) {
    set_engine_setting(settings_, field_run_->field(), name, text);
}

void SaverEngine::visit_settings(SettingVisitor visitor, void* context) const {
    visit_engine_settings(settings_, field_run_->field(), visitor, context);
}

void SaverEngine::apply_area_defaults(const ScreenRect& area) { field_run_->field().apply_area_defaults(area); }

void SaverEngine::set_value(const SettingValue& value) {
    // Each owner has a slot only for its own settings.
    put_setting_value(value, engine_setting_slot(settings_, value.id));
    field_run_->field().set_value(value);
}

void SaverEngine::take_settings(const SettingValues& values) {
    settings_ = values.engine;
    field_run_->field().take_settings(values.field);
}

SettingValues SaverEngine::settings() const { return {settings_, field_run_->field().params}; }

void SaverEngine::set_finish_notice(FinishNotice notice) { finish_notice_ = std::move(notice); }

void SaverEngine::open_window(WindowHandle parent, const ScreenRect& placement) {
    parent_window_ = parent;
    stop_requested_ = false;
    placement_ = placement;
    render_window_ = platform_.windows.open_run_window(*this, parent, placement);
}

void SaverEngine::start(WindowHandle parent, const ScreenRect& placement) {
    std::lock_guard<std::mutex> held(lock_);
    elapsed_ms_ = 0.0;
    if (running_ || render_thread_.joinable()) return;
    open_window(parent, placement);
    render_thread_ = std::thread([this] { run_render_thread(); });
}

void SaverEngine::stop() {
    {
        // The flag is set at once; taking the lock afterwards only orders it
        // with a render thread about to sleep, and waits at most for the
        // rest of a frame, which the simulation cuts short.
        stop_requested_ = true;
        std::lock_guard<std::mutex> held(lock_);
    }
    wake_.notify_all();
    if (render_thread_.joinable()) render_thread_.join();
    close_window_and_notify();
}

void SaverEngine::close_window_and_notify() {
    self_closing_ = true;
    if (render_window_ != 0) {
        const WindowHandle window = render_window_;
        render_window_ = 0;
        platform_.windows.close_run_window(window);
    }
    if (finish_notice_) {
        // A copy: the notice may replace itself (or start the engine again).
        const FinishNotice notice = finish_notice_;
        notice();
    }
}

void SaverEngine::restart(WindowHandle parent, const ScreenRect& placement, FinishNotice notice,
                          const std::function<void()>& while_idle) {
    finish_notice_ = nullptr;
    stop();
    if (while_idle) while_idle();
    finish_notice_ = std::move(notice);
    start(parent, placement);
}

bool SaverEngine::repaint() {
    // While the render thread is busy with a frame the repaint is left to
    // that frame's own showing, so the main thread never waits for a frame.
    std::unique_lock<std::mutex> held(lock_, std::try_to_lock);
    if (!held.owns_lock() || !running_) return false;
    presenter_->show_again();
    return true;
}

void SaverEngine::on_input() {
    // parent_window_ does not change during a run; elapsed_ms_ is read as it
    // stands, without waiting for the frame in progress. A frame that has
    // already lasted over kLongFrameMs (a huge field) counts with the time it
    // has taken so far, so that input still ends the run within seconds.
    double at = elapsed_ms_.load();
    const int64_t started = frame_started_.load();
    if (started != 0) {
        const double in_frame =
            frame_duration_ms(counter_distance(platform_.clock.ticks(), started), seconds_per_tick_);
        if (in_frame > kLongFrameMs) at += in_frame;
    }
    if (count_input_event(platform_.shared.input, at, parent_window_ == 0)) stop();
}

bool SaverEngine::window_gone() { return !self_closing_; }
