#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct wl_buffer;
struct wl_shm;

// The largest buffer: wl_shm's pool size is a 32-bit count of bytes, and no
// side passes 32768 (as the X11 program's back image).
constexpr int32_t kMaxBufferSide = 32768;
constexpr int64_t kMaxBufferBytes = INT32_MAX;

// One buffer of width x height pixels 0x00RRGGBB (wl_shm's XRGB8888, the
// software canvas's pixels), rows of width pixels, in an anonymous memory
// file shared with the compositor. Its memory is reserved when it is made,
// so that writing it never meets a full tmpfs.
class ShmBuffer {
public:
    // Null when it cannot be had, with why: the size past the bounds, no
    // memory file, no room for it. shm may be a wrapper on an event queue:
    // the buffer's events go to that queue.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, int32_t width, int32_t height, std::string& why);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    uint32_t* pixels() const { return pixels_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Buffers alive in the process.
    static int live();

private:
    ShmBuffer() = default;
    wl_buffer* buffer_ = nullptr;
    uint32_t* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
