#pragma once
#include <cstdint>

// Sustained keyboard or mouse input ends a full-screen run: an event is
// counted only after the run's first second, a gap of more than a second
// restarts the count, and the event that finds more than 20 counted events
// before it stops the run (so the 22nd of a burst). Every comparison is
// strict.

// Shared by every engine and run of the process; nothing resets it between
// runs, so a count left above the threshold by one run stops the next
// full-screen run on its first counted event unless a gap has reset it.
struct InputState {
    double last_input_ms = 0.0;  // elapsed_ms at the last event over a full-screen render window
    int32_t input_count = 0;     // events counted since the last reset
};

constexpr double kInputGapMs = 1000.0;    // a longer gap since last_input_ms restarts the count
constexpr double kInputGraceMs = 1000.0;  // no event counts until elapsed_ms exceeds this
constexpr int32_t kInputThreshold = 20;   // more counted events than this before an event stop the run

// One key press or pointer move seen by a run's window at the engine's
// elapsed_ms; true when the run is to be stopped. Every window applies the
// gap test; only a full-screen window records the time and counts, so a
// preview never stops.
bool count_input_event(InputState& state, double elapsed_ms, bool full_screen);
