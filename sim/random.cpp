#include "sim/random.h"

#include <atomic>

namespace {
std::atomic<uint32_t> random_state{1};
}

void seed_random(uint32_t seed) { random_state.store(seed, std::memory_order_relaxed); }

uint32_t random15() {
    uint32_t old_state = random_state.load(std::memory_order_relaxed);
    uint32_t new_state;
    do {
        new_state = old_state * 214013u + 2531011u;
    } while (!random_state.compare_exchange_weak(old_state, new_state, std::memory_order_relaxed));
    return (new_state >> 16) & 0x7FFFu;
}
