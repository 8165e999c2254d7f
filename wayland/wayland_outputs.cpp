// Outputs as the compositor describes them: the current mode in device
// pixels, the scale, the transform, the name, and the logical size
// (xdg_output) that tells a fractional scale; ready once the first
// description is done.
#include <algorithm>

#include "wayland/protocols/xdg-output-unstable-v1-client-protocol.h"
#include "wayland/wayland_program.h"

namespace wayland_shell {

OutputScale Output::scale_of() const {
    OutputScale scale_now;
    scale_now.integer_scale = scale;
    const bool turned = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
    scale_now.device_width = turned ? height : width;
    scale_now.device_height = turned ? width : height;
    scale_now.logical_width = logical_width;
    scale_now.logical_height = logical_height;
    return scale_now;
}

namespace {

// Ready once wl_output's description is done and, where the compositor
// describes the logical size, that is known too.
void update_ready(Output& output) {
    output.ready = output.described && (output.xdg_output == nullptr || output.logical_width > 0);
}

void on_output_geometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                        const char*, int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void on_output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    Output& output = *static_cast<Output*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    output.width = width;
    output.height = height;
}
void on_output_done(void* data, wl_output*) {
    Output& output = *static_cast<Output*>(data);
    output.described = true;
    update_ready(output);
}
void on_output_scale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }
void on_output_name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void on_output_description(void*, wl_output*, const char*) {}

void on_logical_position(void*, zxdg_output_v1*, int32_t, int32_t) {}
void on_logical_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    Output& output = *static_cast<Output*>(data);
    output.logical_width = std::max(width, 0);
    output.logical_height = std::max(height, 0);
}
// Before version 3 the logical size ends with a done of its own; from 3 on
// wl_output's done ends it.
void on_logical_done(void* data, zxdg_output_v1*) { update_ready(*static_cast<Output*>(data)); }
void on_logical_name(void*, zxdg_output_v1*, const char*) {}
void on_logical_description(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{on_logical_position, on_logical_size, on_logical_done,
                                                 on_logical_name, on_logical_description};

}  // namespace

const wl_output_listener kOutputListener{on_output_geometry, on_output_mode, on_output_done,
                                         on_output_scale,    on_output_name, on_output_description};

void describe_logical_size(Program& program, Output& output) {
    if (program.xdg_output_manager == nullptr || output.xdg_output != nullptr) return;
    output.xdg_output = zxdg_output_manager_v1_get_xdg_output(program.xdg_output_manager, output.output);
    zxdg_output_v1_add_listener(output.xdg_output, &kXdgOutputListener, &output);
    update_ready(output);
}

void release_output(Output& output) {
    if (output.xdg_output != nullptr) zxdg_output_v1_destroy(output.xdg_output);
    output.xdg_output = nullptr;
    if (wl_output_get_version(output.output) >= 3) wl_output_release(output.output);
    else wl_output_destroy(output.output);
}

}  // namespace wayland_shell
