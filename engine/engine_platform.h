#pragma once
#include <thread>

#include "engine/presenter.h"
#include "engine/run_windows.h"
#include "engine/tick_clock.h"

// What an engine needs of the platform; the platform outlives its engines.
struct EnginePlatform {
    Presenters& presenters;
    RunWindows& windows;
    TickClock& clock;
    // The hardware threads a full-screen run's steps may share.
    unsigned hardware_threads = std::thread::hardware_concurrency();
};
