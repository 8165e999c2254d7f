// Outputs as the compositor describes them: the current mode in device
// pixels, the scale, the name; ready once the first description is done.
#include <algorithm>

#include "wayland/wayland_program.h"

namespace wayland_shell {

namespace {

// Outputs.

void on_output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                        int32_t) {}
void on_output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    Output& output = *static_cast<Output*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    output.width = width;
    output.height = height;
}
void on_output_done(void* data, wl_output*) { static_cast<Output*>(data)->ready = true; }
void on_output_scale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }
void on_output_name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void on_output_description(void*, wl_output*, const char*) {}
}  // namespace

const wl_output_listener kOutputListener{on_output_geometry, on_output_mode, on_output_done,
                                         on_output_scale,    on_output_name, on_output_description};

void release_output(wl_output* output) {
    if (wl_output_get_version(output) >= 3) wl_output_release(output);
    else wl_output_destroy(output);
}

}  // namespace wayland_shell
