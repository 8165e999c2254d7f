#include "windows/performance_counter.h"

#include <windows.h>

int64_t PerformanceCounterClock::ticks_per_second() {
    LARGE_INTEGER value;
    value.QuadPart = 0;
    QueryPerformanceFrequency(&value);
    // Every system since Windows XP has the counter; a zero frequency would
    // make the tick length infinite, so it is taken as one tick a millisecond.
    return value.QuadPart > 0 ? value.QuadPart : 1000;
}

int64_t PerformanceCounterClock::ticks() {
    LARGE_INTEGER value;
    value.QuadPart = 0;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}
