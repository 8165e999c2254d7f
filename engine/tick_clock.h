#pragma once
#include <cstdint>

// A steady clock of ticks that the run's frames are timed with.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual int64_t ticks_per_second() = 0;
    virtual int64_t ticks() = 0;
};
