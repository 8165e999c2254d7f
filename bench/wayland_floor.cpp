// wayland-floor [SPOTS] [--wallpaper]: the least a Wayland client that shows
// SPOTS moving spots at the compositor's frame rate does, for weighing the
// Wayland program's cost against (bench/wayland_cpu_cost.py runs both). A
// full-screen xdg_toplevel (or, with --wallpaper, a layer surface on the
// output's background) with two shared-memory buffers of its size; at each
// frame callback it writes SPOTS squares of 14 x 14 pixels (each a pixel
// over from the frame before) into a buffer the compositor does not hold,
// damages them, asks for the next callback and commits: one commit a
// callback, nothing else. It takes the first output's size, at scale 1.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wayland/protocols/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wayland/protocols/xdg-shell-client-protocol.h"

namespace {

// A start kSwing from the left edge leaves room for 64 steps of one pixel plus the extra damaged
// pixel: from x = 66 a square gets down to x = 2 and its damage to x = 1.
constexpr int kSide = 14, kSwing = 66;

// One shared-memory image of the surface's size. It is held from the attach until the compositor's
// release event; writing to it in between could change pixels the compositor is still reading.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool held = false;
};

// The listeners get this object as their user data, and each Buffer's listener gets a pointer into
// buffers, so it must stay at one address while events are dispatched; main keeps it on its stack
// to the end.
struct Floor {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    wl_surface* surface = nullptr;
    wl_output* output = nullptr;
    int32_t width = 0, height = 0;
    int32_t output_width = 0, output_height = 0;  // the output's mode (scale 1: its logical size)
    // Set by either shell's configure event. main waits for it before attaching a buffer, since a
    // buffer attached before the first configure is a protocol error.
    bool configured = false;
    Buffer buffers[2];
    std::vector<int> xs, ys;
    uint32_t frame = 0;
    int spots = 50;
};

// The handlers with empty bodies are still needed: libwayland aborts when an event arrives for a
// listener slot that is null.
void on_output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                        int32_t) {}
void on_output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    Floor& floor = *static_cast<Floor*>(data);
    // An output may announce several modes; the current one alone gives the size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    floor.output_width = width;
    floor.output_height = height;
}
void on_output_done(void*, wl_output*) {}
void on_output_scale(void*, wl_output*, int32_t) {}
void on_output_text(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{on_output_geometry, on_output_mode, on_output_done, on_output_scale,
                                         on_output_text,     on_output_text};

// Runs once for each global during main's first roundtrip. The surface takes its version from the
// compositor object, and wl_surface_damage_buffer needs version 4, hence that number in the bind.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    Floor& floor = *static_cast<Floor*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        floor.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        floor.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        floor.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        floor.layer_shell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && floor.output == nullptr) {
        floor.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        // The output sends its mode only after this bind, too late for the roundtrip that is
        // running, so main makes a second one.
        wl_output_add_listener(floor.output, &kOutputListener, &floor);
    }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{on_global, on_global_remove};

// A client that leaves pings unanswered may be treated as hung.
void on_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener{on_ping};

void on_release(void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }
const wl_buffer_listener kBufferListener{on_release};

// xdg_surface's configure closes a group of events: the toplevel's configure with the size comes
// before it, so width and height are already stored when configured turns true.
void on_xdg_configure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Floor*>(data)->configured = true;
}
const xdg_surface_listener kXdgSurfaceListener{on_xdg_configure};
void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    Floor& floor = *static_cast<Floor*>(data);
    // Zero means that the client may choose, so the stored size is kept; main falls back to the
    // output's mode if it is still 0.
    if (width > 0 && height > 0) {
        floor.width = width;
        floor.height = height;
    }
}
void on_toplevel_close(void*, xdg_toplevel*) { std::exit(0); }
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                              on_toplevel_capabilities};

// A layer surface has a single configure event that carries both size and serial, so this handler
// does the work of the two xdg ones.
void on_layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    Floor& floor = *static_cast<Floor*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    floor.width = static_cast<int32_t>(width);
    floor.height = static_cast<int32_t>(height);
    floor.configured = true;
}
void on_layer_closed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
const zwlr_layer_surface_v1_listener kLayerListener{on_layer_configure, on_layer_closed};

// Creates a buffer of 4 bytes a pixel, 1920 x 1080 x 4 = 8,294,400 bytes at that size, and maps it
// for drawing. It needs the final width and height. ftruncate fills the new file with zeros, which
// XRGB8888 shows as black.
bool make_buffer(Floor& floor, Buffer& buffer) {
    const std::size_t bytes = static_cast<std::size_t>(floor.width) * static_cast<std::size_t>(floor.height) * 4;
    const int fd = memfd_create("wayland-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return false;
    wl_shm_pool* pool = wl_shm_create_pool(floor.shm, fd, static_cast<int32_t>(bytes));
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, floor.width, floor.height, floor.width * 4,
                                              WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive, and the mapping outlasts the descriptor, of
    // which libwayland duplicates its own copy to send, so both can go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<uint32_t*>(mapped);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return true;
}

void draw_and_commit(Floor& floor);

// A frame callback fires once, so its proxy is destroyed here and draw_and_commit asks for a new
// one.
void on_frame_done(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    draw_and_commit(*static_cast<Floor*>(data));
}
const wl_callback_listener kFrameListener{on_frame_done};

// Attach, damage and the frame request only gather pending state; the commit at the end applies
// them together, so it has to come last.
void draw_and_commit(Floor& floor) {
    // With both buffers held nothing is painted, but the commit below still goes out.
    Buffer* buffer = !floor.buffers[0].held ? &floor.buffers[0] : !floor.buffers[1].held ? &floor.buffers[1] : nullptr;
    if (buffer != nullptr) {
        // Counts painted frames only, so a callback without a free buffer does not move the spots.
        // The number also sets the colour: the unsigned product wraps, and the odd factor gives
        // consecutive frames different colours.
        const uint32_t frame = floor.frame++;
        for (std::size_t i = 0; i < floor.xs.size(); ++i) {
            // Bit 6 flips every 64 frames: frames 0 to 63 step left, 64 to 127 step right. A spot
            // that starts at x = 66 is at 2 after frame 63 and back at 66 after frame 127.
            floor.xs[i] += (frame & 64) != 0 ? 1 : -1;
            const int x = floor.xs[i], y = floor.ys[i];
            for (int row = 0; row < kSide; ++row) {
                // The surface's width is also the stride in pixels, as make_buffer lays rows out
                // without padding.
                uint32_t* line = buffer->pixels + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(floor.width);
                for (int column = 0; column < kSide; ++column) line[x + column] = frame * 2654435761u;
            }
            // One column more on either side covers the square's place in the frame before,
            // whichever way it moved: now at x, it was at x - 1 or x + 1, so columns x - 1 to x +
            // 14 take in both.
            wl_surface_damage_buffer(floor.surface, x - 1, y, kSide + 2, kSide);
        }
        wl_surface_attach(floor.surface, buffer->buffer, 0, 0);
        buffer->held = true;
    }
    // Requested even when no buffer was free: without a new callback the chain of frames would
    // stop.
    wl_callback_add_listener(wl_surface_frame(floor.surface), &kFrameListener, &floor);
    wl_surface_commit(floor.surface);
}

}  // namespace

int main(int argc, char** argv) {
    Floor floor;
    bool wallpaper = false;
    for (int i = 1; i < argc; ++i) {
        // The arguments may come in either order and the last count wins; atoi turns text that is
        // no number into 0 spots.
        if (std::string(argv[i]) == "--wallpaper") wallpaper = true;
        else floor.spots = std::atoi(argv[i]);
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr || floor.spots < 0) {
        std::fprintf(stderr, "wayland-floor: no Wayland compositor, or a negative count\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &floor);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);  // the output's mode
    // Only the shell that this run uses has to be present.
    if (floor.compositor == nullptr || floor.shm == nullptr || (wallpaper ? floor.layer_shell == nullptr
                                                                          : floor.wm_base == nullptr)) {
        std::fprintf(stderr, "wayland-floor: the compositor lacks wl_compositor 4, wl_shm or the shell\n");
        return 1;
    }
    floor.surface = wl_compositor_create_surface(floor.compositor);
    if (wallpaper) {
        zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
            floor.layer_shell, floor.surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
        zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, &floor);
        // Anchored to all four edges with no size set, the surface is stretched by the compositor,
        // which reports the result in the configure event.
        zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the surface reaches under panels instead of being moved clear of the space they
        // reserve.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    } else {
        xdg_wm_base_add_listener(floor.wm_base, &kWmBaseListener, &floor);
        xdg_surface* xdg = xdg_wm_base_get_xdg_surface(floor.wm_base, floor.surface);
        xdg_surface_add_listener(xdg, &kXdgSurfaceListener, &floor);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
        xdg_toplevel_add_listener(toplevel, &kToplevelListener, &floor);
        xdg_toplevel_set_fullscreen(toplevel, nullptr);
    }
    // This commit carries no buffer on purpose: it asks the shell for the first configure, which
    // the loop below waits for.
    wl_surface_commit(floor.surface);
    while (!floor.configured)
        if (wl_display_dispatch(display) < 0) return 1;
    // A first configure of 0 x 0 leaves the size to the client: the
    // output's, which full screen then configures too.
    if (floor.width <= 0 || floor.height <= 0) {
        floor.width = floor.output_width;
        floor.height = floor.output_height;
    }
    // The least size is 160 x 28. It also keeps the divisors of the placement below positive: a
    // width of 160 leaves 160 - 132 - 14 = 14.
    if (floor.width < 2 * kSwing + 2 * kSide || floor.height < 2 * kSide) {
        std::fprintf(stderr, "wayland-floor: a surface of %dx%d is too small\n", floor.width, floor.height);
        return 1;
    }
    for (Buffer& buffer : floor.buffers)
        if (!make_buffer(floor, buffer)) {
            std::fprintf(stderr, "wayland-floor: no buffer of %dx%d\n", floor.width, floor.height);
            return 1;
        }
    for (int i = 0; i < floor.spots; ++i) {
        // Within the surface however far a spot swings (64 pixels each way).
        floor.xs.push_back(kSwing + (i * 397) % (floor.width - 2 * kSwing - kSide));
        // Spreads the spots without random numbers, so runs of one size start alike. At 1920 x
        // 1080, spot 6 has y = 1266 % 1066 = 200.
        floor.ys.push_back((i * 211) % (floor.height - kSide));
    }
    // The first frame shows a whole buffer (black); then one commit a frame callback.
    wl_surface_attach(floor.surface, floor.buffers[0].buffer, 0, 0);
    wl_surface_damage_buffer(floor.surface, 0, 0, floor.width, floor.height);
    // Marked by hand, as this attach bypasses draw_and_commit; the first painted frame then goes
    // to the second buffer unless this one has been released.
    floor.buffers[0].held = true;
    wl_callback_add_listener(wl_surface_frame(floor.surface), &kFrameListener, &floor);
    wl_surface_commit(floor.surface);
    // From here the frame callbacks do the drawing inside the dispatch. The loop ends only when
    // the connection fails, hence the 1 below; a close event from the shell exits with 0.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 1;
}
