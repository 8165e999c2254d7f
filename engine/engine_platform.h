#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/input_rule.h"
#include "engine/presenter.h"
#include "engine/run_windows.h"
#include "engine/tick_clock.h"

// What every run of a shell's engines shares, however many engines it
// makes one after another: the input rule's count (main thread only), so
// that input spread over a run ended and a run begun still ends it, and
// the frame rate of the last closed frame-rate window, which a new run
// shows until its own first window closes.
struct SharedRunState {
    InputState input;
    std::atomic<int32_t> published_fps{0};
};

// What an engine needs of the platform; the platform outlives its engines,
// and a shell makes one for all of them.
struct EnginePlatform {
    Presenters& presenters;
    RunWindows& windows;
    TickClock& clock;
    // The hardware threads a full-screen run's steps may share.
    unsigned hardware_threads = std::thread::hardware_concurrency();
    SharedRunState shared{};
};
