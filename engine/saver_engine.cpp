#include "engine/saver_engine.h"


InputState& process_input_state() {
    static InputState state;
    return state;
}

SaverEngine::SaverEngine(EnginePlatform& platform_services)
    : platform(platform_services),
      counter_frequency(platform_services.clock.frequency()),
      seconds_per_tick(1.0 / static_cast<double>(counter_frequency)),
      spot_field(std::make_unique<SpotField>(platform_services.pens, platform_services.windows.primary_screen())) {}

SaverEngine::~SaverEngine() { stop(); }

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
        std::lock_guard<std::mutex> held(lock);
        stop_requested = true;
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
    std::lock_guard<std::mutex> held(lock);
    if (!running) return false;
    copy_to_screen();
    return true;
}

void SaverEngine::on_input() {
    bool stop_now = false;
    {
        std::lock_guard<std::mutex> held(lock);
        stop_now = count_input_event(process_input_state(), elapsed_ms, parent_window == 0);
    }
    if (stop_now) stop();
}

void SaverEngine::on_window_destroyed() {
    if (!self_closing) platform.windows.post_render_closed();
}
