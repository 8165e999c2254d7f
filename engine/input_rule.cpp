#include "engine/input_rule.h"

bool count_input_event(InputState& state, double elapsed_ms, bool full_screen) {
    if (elapsed_ms - state.last_input_ms > kInputGapMs) state.input_count = 0;
    if (!full_screen) return false;

    state.last_input_ms = elapsed_ms;  // recorded during the grace period too
    if (!(elapsed_ms > kInputGraceMs)) return false;

    const int32_t counted_before = state.input_count;
    // Held at the top instead of wrapping, so an endless burst keeps stopping.
    if (counted_before < INT32_MAX) state.input_count = counted_before + 1;
    return counted_before > kInputThreshold;
}
