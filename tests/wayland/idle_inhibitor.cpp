// pellidrift-test-inhibitor: what a playing video does to the compositor's
// idle timers. It maps a small toplevel ("inhibitor") and asks that the seat
// not count as idle while that surface shows (zwp_idle_inhibit_manager_v1),
// says "ready" once the compositor has both, and keeps them until it is
// ended (a signal) or standard input ends. A compositor without the
// protocol: one line, exit 1.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr int32_t kSize = 64;

// Filled in by the listeners: on_global() stores the bound globals, on_configure() sets the flag.
// main() reads a pointer still null after the first roundtrip as a global the compositor lacks.
struct Tool {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwp_idle_inhibit_manager_v1* inhibit_manager = nullptr;
    bool configured = false;
};

void on_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener = {on_ping};

// Runs once for each global, inside the first roundtrip in main(). Binding at version 1 keeps the
// events to those of the first protocol version.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    Tool& tool = *static_cast<Tool*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        tool.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        tool.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        tool.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        // A compositor may ping at any time and take a client that stays silent for hung, so the
        // listener goes on as soon as the object exists.
        xdg_wm_base_add_listener(tool.wm_base, &wm_base_listener, &tool);
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        tool.inhibit_manager = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
    }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_configure(void* data, xdg_surface* surface, uint32_t serial) {
    // The acknowledgement has to come before the commit that carries the first buffer; xdg-shell
    // makes it a protocol error to attach one earlier.
    xdg_surface_ack_configure(surface, serial);
    static_cast<Tool*>(data)->configured = true;
}
const xdg_surface_listener xdg_surface_listener_ = {on_configure};

// The suggested size is ignored, since the surface keeps its kSize square, and a request to close
// does not end the tool. The last two handlers fill the listener struct; their events belong to
// later versions than the one bound.
void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void on_toplevel_close(void*, xdg_toplevel*) {}
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                                 on_toplevel_capabilities};

// A buffer of kSize x kSize grey pixels in shared memory.
wl_buffer* grey_buffer(wl_shm* shm) {
    // Four bytes a pixel: 64 * 4 = 256 bytes a row and 256 * 64 = 16384 in all.
    const int32_t stride = kSize * 4;
    const size_t bytes = static_cast<size_t>(stride) * kSize;
    const int fd = memfd_create("pellidrift-test-inhibitor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return nullptr;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // One byte value gives equal red, green and blue; the fourth byte is unused in XRGB8888.
    std::memset(pixels, 0x80, bytes);
    // The pixels live in the memory file, not in this mapping, so the compositor still finds them
    // through the descriptor.
    munmap(pixels, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kSize, kSize, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
    // the request, so both can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("pellidrift-test-inhibitor: cannot connect to the Wayland compositor\n", stderr);
        return 1;
    }
    Tool tool;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &tool);
    // The globals are announced before this returns, so the null checks below are conclusive.
    wl_display_roundtrip(display);
    // Names the first missing global in this order, so the message speaks of one even when several
    // are absent.
    const char* missing = tool.compositor == nullptr        ? "wl_compositor"
                          : tool.shm == nullptr             ? "wl_shm"
                          : tool.wm_base == nullptr         ? "xdg_wm_base"
                          : tool.inhibit_manager == nullptr ? "zwp_idle_inhibit_manager_v1"
                                                            : nullptr;
    if (missing != nullptr) {
        std::fprintf(stderr, "pellidrift-test-inhibitor: the compositor does not offer %s\n", missing);
        return 1;
    }
    wl_surface* surface = wl_compositor_create_surface(tool.compositor);
    xdg_surface* xdg = xdg_wm_base_get_xdg_surface(tool.wm_base, surface);
    xdg_surface_add_listener(xdg, &xdg_surface_listener_, &tool);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &tool);
    xdg_toplevel_set_title(toplevel, "inhibitor");
    xdg_toplevel_set_app_id(toplevel, "inhibitor");
    // A first commit without a buffer asks for the configure event that the loop below waits for.
    wl_surface_commit(surface);
    while (!tool.configured)
        if (wl_display_dispatch(display) < 0) return 1;
    wl_buffer* buffer = grey_buffer(tool.shm);
    if (buffer == nullptr) {
        std::fputs("pellidrift-test-inhibitor: no shared memory for a buffer\n", stderr);
        return 1;
    }
    // Made before the buffer is attached, so the inhibitor is already in place when the surface
    // becomes visible.
    zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(tool.inhibit_manager, surface);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, kSize, kSize);
    wl_surface_commit(surface);
    // The compositor answers after handling the requests before it, so "ready" is not printed
    // until surface and inhibitor are both known to it.
    if (wl_display_roundtrip(display) < 0) return 1;
    std::puts("ready");
    // Output to a pipe is held back by stdio, and a test waiting for the word would hang.
    std::fflush(stdout);
    // Until standard input ends (or a signal ends the process), answering pings.
    const int fd = wl_display_get_fd(display);
    for (;;) {
        // on_ping() only queues its pong; it has to be sent before poll() sleeps without a time
        // limit.
        wl_display_flush(display);
        pollfd waiting[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) continue;
        // A closed pipe may report only a hang-up, so any event leads to the read, which returns 0
        // at the end. Bytes that do arrive are dropped one at a time.
        if (waiting[1].revents != 0) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0) break;
        }
        if ((waiting[0].revents & POLLIN) != 0 && wl_display_dispatch(display) < 0) return 1;
        if ((waiting[0].revents & (POLLHUP | POLLERR)) != 0) return 1;
    }
    // Everything made is given back, so that a leak check at exit finds nothing.
    zwp_idle_inhibitor_v1_destroy(inhibitor);
    // Role objects go before the surface they belong to, toplevel first, and the wm_base after its
    // surfaces; xdg-shell treats another order as an error.
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(xdg);
    wl_surface_destroy(surface);
    wl_buffer_destroy(buffer);
    zwp_idle_inhibit_manager_v1_destroy(tool.inhibit_manager);
    xdg_wm_base_destroy(tool.wm_base);
    wl_shm_destroy(tool.shm);
    wl_compositor_destroy(tool.compositor);
    wl_registry_destroy(registry);
    // Sends the queued destroy requests and waits until they are handled, before the connection
    // closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
