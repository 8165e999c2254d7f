/*
 * Makes pixel memory that this process and the compositor share: a memory file is sized, sealed,
 * mapped and handed over as a wl_shm pool holding a single buffer. A step that fails fills why,
 * undoes what came before it and returns null, so an object exists only with both its mapping and
 * its buffer. The destructor gives up both, and an atomic count follows the objects alive.
 */
#include "wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<int> live_buffers{0};

}  // namespace

int ShmBuffer::live() { return live_buffers.load(); }

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, int32_t width, int32_t height, std::string& why) {
    // The sides are bounded first and the product taken in 64 bits: 32768 x 16384 x 4 is
    // 2147483648, one past INT32_MAX, and is refused.
    if (width <= 0 || height <= 0 || width > kMaxBufferSide || height > kMaxBufferSide ||
        int64_t{width} * height * 4 > kMaxBufferBytes) {
        why = "past the largest buffer of 2 GB";
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const int fd = memfd_create("pellidrift-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        why = std::string("no memory file: ") + std::strerror(errno);
        return nullptr;
    }
    // The pages are reserved now: a tmpfs without room says so here instead
    // of ending the process with SIGBUS when they are first written.
    const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    // posix_fallocate returns the error number itself and does not set errno.
    if (reserved != 0) {
        why = std::string("no room for it: ") + std::strerror(reserved);
        close(fd);
        return nullptr;
    }
    // The compositor may not shrink it under us.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        why = std::string("cannot map it: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    wl_buffer* buffer = pool != nullptr ? wl_shm_pool_create_buffer(pool, 0, width, height, width * 4,
                                                                    WL_SHM_FORMAT_XRGB8888)
                                        : nullptr;
    // The buffer keeps the pool's memory; the pool and our descriptor go.
    if (pool != nullptr) wl_shm_pool_destroy(pool);
    // libwayland sends a duplicate of the descriptor, and a mapping outlives the one it was made
    // from.
    close(fd);
    if (buffer == nullptr) {
        munmap(mapped, bytes);
        why = "the compositor's pool could not be made";
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> made(new ShmBuffer());
    made->buffer_ = buffer;
    made->pixels_ = static_cast<uint32_t*>(mapped);
    made->bytes_ = bytes;
    made->width_ = width;
    made->height_ = height;
    ++live_buffers;
    return made;
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(pixels_, bytes_);
    --live_buffers;
}
