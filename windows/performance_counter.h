/*
 * Measures time in raw counter ticks, with their rate beside them.
 */
#pragma once
#include "engine/tick_clock.h"

// QueryPerformanceCounter and QueryPerformanceFrequency.
class PerformanceCounterClock final : public TickClock {
public:
    int64_t ticks_per_second() override;
    int64_t ticks() override;
};
