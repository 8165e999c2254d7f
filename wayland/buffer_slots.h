#pragma once
#include <array>
#include <cstdint>

// Which of a surface's buffers may be written. A buffer committed to the
// compositor is the compositor's until it releases it (wl_buffer.release):
// it is never written meanwhile. The slots are the buffers by index; the
// buffers themselves are their owner's.
class BufferSlots {
public:
    static constexpr int kMostBuffers = 4;

    // count buffers, none held (at most kMostBuffers).
    explicit BufferSlots(int count = 0);

    int count() const { return count_; }
    // A new buffer's slot, or -1 when there are kMostBuffers already.
    int add();
    // A buffer that may be written: the free one committed longest ago
    // (one never committed first), or -1 when the compositor holds every one.
    int free_slot() const;
    // The buffer was committed: the compositor holds it.
    void committed(int slot);
    // The compositor let it go.
    void released(int slot);
    bool held(int slot) const { return slots_[index(slot)].held; }
    // Whether the buffer has ever been committed.
    bool ever_committed(int slot) const { return slots_[index(slot)].committed_at != 0; }

private:
    struct Slot {
        bool held = false;
        uint64_t committed_at = 0;  // the commit's number, 0: never
    };
    static std::size_t index(int slot) { return static_cast<std::size_t>(slot); }
    std::array<Slot, kMostBuffers> slots_{};
    int count_ = 0;
    uint64_t commits_ = 0;
};
