/*
 * A slot's paint record is begun, drawn with, then turned into damage at commit and kept as what
 * the compositor now shows.
 */
#include "wayland/buffered_frames.h"

#include <exception>

int BufferedFrames::add_buffer() {
    const int slot = slots_.add();
    if (slot >= 0) changes_[static_cast<std::size_t>(slot)].resize(width_, height_);
    return slot;
}

ChangedTiles& BufferedFrames::begin(int slot) {
    ChangedTiles& changes = changes_[static_cast<std::size_t>(slot)];
    changes.begin_frame();
    return changes;
}

void BufferedFrames::commit(int slot, std::vector<DamageRect>& damage) {
    const ChangedTiles& changes = changes_[static_cast<std::size_t>(slot)];
    // Worked out before slots_.committed() below, after which this slot would no longer pass for
    // one never committed.
    const bool whole = !any_shown_ || !slots_.ever_committed(slot);
    frame_damage(changes.painted(), shown_, whole, width_, height_, scratch_, damage);
    slots_.committed(slot);
    try {
        shown_ = changes.painted();
        any_shown_ = true;
    } catch (const std::exception&) {
        any_shown_ = false;  // the next frame is damaged whole
    }
}
