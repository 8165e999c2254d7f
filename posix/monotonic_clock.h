#pragma once
#include "engine/tick_clock.h"

// The engine's clock as CLOCK_MONOTONIC in nanoseconds.
class MonotonicClock final : public TickClock {
public:
    int64_t ticks_per_second() override { return 1000000000; }
    int64_t ticks() override;
};
