#pragma once
#include "platform/engine_services.h"

// The engine's counter as CLOCK_MONOTONIC in nanoseconds.
class MonotonicClock final : public CounterClock {
public:
    int64_t frequency() override { return 1000000000; }
    int64_t counter() override;
};
