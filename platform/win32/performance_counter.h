#pragma once
#include "platform/engine_services.h"

// QueryPerformanceCounter and QueryPerformanceFrequency.
class PerformanceCounterClock : public CounterClock {
public:
    int64_t frequency() override;
    int64_t counter() override;
};
