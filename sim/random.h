#pragma once
#include <cstdint>

// The one process-wide pseudo-random generator: a 32-bit linear congruential
// state, seeded on the main thread and drawn from on a render thread, so the
// state is read and written atomically.
void seed_random(uint32_t seed);

// Advances the state (state * 214013 + 2531011, modulo 2^32) and returns
// bits 16 to 30 of the new state: 0 to 32767 inclusive.
uint32_t random15();
