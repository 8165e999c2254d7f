#pragma once
// A look at an engine's private state, for tests: what the render thread
// and the main thread share, read (and the sleep set) as they do.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/saver_engine.h"

class SaverEngineProbe {
public:
    static std::mutex& lock(SaverEngine& engine) { return engine.lock_; }
    static bool running(const SaverEngine& engine) { return engine.running_; }
    static const std::atomic<bool>& stop_requested(const SaverEngine& engine) { return engine.stop_requested_; }
    static bool self_closing(const SaverEngine& engine) { return engine.self_closing_; }
    static WindowHandle parent_window(const SaverEngine& engine) { return engine.parent_window_; }
    static bool render_thread_joinable(const SaverEngine& engine) { return engine.render_thread_.joinable(); }
    static const std::atomic<double>& elapsed_ms(const SaverEngine& engine) { return engine.elapsed_ms_; }
    static int32_t& sleep_ms(SaverEngine& engine) { return engine.sleep_ms_; }
    static const char* overlay_text(const SaverEngine& engine) { return engine.overlay_text_; }
    static SharedRunState& shared(SaverEngine& engine) { return engine.platform_.shared; }
};
