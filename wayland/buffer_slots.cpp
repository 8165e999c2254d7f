/*
 * Tracks which of a bounded set of buffers are held between committed and released, and picks for
 * reuse the free one committed longest ago.
 */
#include "wayland/buffer_slots.h"

#include <algorithm>

BufferSlots::BufferSlots(int count) : count_(std::clamp(count, 0, kMostBuffers)) {}

int BufferSlots::add() {
    if (count_ == kMostBuffers) return -1;
    slots_[index(count_)] = Slot{};
    return count_++;
}

int BufferSlots::free_slot() const {
    int best = -1;
    for (int slot = 0; slot < count_; ++slot) {
        const Slot& s = slots_[index(slot)];
        if (s.held) continue;
        // If slots 0 and 1 were committed 5th and 3rd and both are free, slot 1 wins; a tie keeps
        // the lower index.
        if (best < 0 || s.committed_at < slots_[index(best)].committed_at) best = slot;
    }
    return best;
}

void BufferSlots::committed(int slot) {
    if (slot < 0 || slot >= count_) return;
    slots_[index(slot)].held = true;
    slots_[index(slot)].committed_at = ++commits_;
}

void BufferSlots::released(int slot) {
    if (slot < 0 || slot >= count_) return;
    slots_[index(slot)].held = false;
}
