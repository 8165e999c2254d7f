// The connection's globals: the compositor, shared memory, the xdg shell,
// the seat and the outputs, bound as the registry announces them (and the
// layer shell for the wallpaper, the idle notifiers for --idle, only in
// their modes), and all of it let go at the end.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "wayland/protocols/ext-idle-notify-v1-client-protocol.h"
#ifdef PELLIDRIFT_KDE_IDLE
#include "wayland/protocols/kde-idle-client-protocol.h"
#endif
#include "wayland/protocols/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wayland/protocols/viewporter-client-protocol.h"
#include "wayland/protocols/xdg-output-unstable-v1-client-protocol.h"
#include "wayland/protocols/xdg-shell-client-protocol.h"
#include "wayland/wayland_program.h"

namespace wayland_shell {

namespace {

// The serial must go back as it came: a client that leaves pings unanswered may be taken for hung.
void on_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener{on_ping};

// Binds a global by its interface's name, at the version announced or the highest one used here,
// whichever is lower: binding above the announced version is a protocol error. The order of
// announcement is not fixed, so globals that need each other are paired from both sides.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    Program& program = *static_cast<Program*>(data);
    const std::string which = interface;
    // Version 4 brought wl_surface.damage_buffer, which takes damage in buffer pixels. An older
    // compositor global is passed over.
    if (which == wl_compositor_interface.name && version >= 4) {
        program.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (which == wl_shm_interface.name) {
        program.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
        program.wm_base = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min<uint32_t>(version, 2)));
        xdg_wm_base_add_listener(program.wm_base, &kWmBaseListener, &program);
    } else if (which == wp_viewporter_interface.name) {
        program.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (which == zxdg_output_manager_v1_interface.name && program.xdg_output_manager == nullptr) {
        program.xdg_output_manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
        // Outputs announced before this manager are described now; those that come later are
        // described as they are bound.
        for (auto& output : program.outputs) describe_logical_size(program, *output);
    } else if (which == zwlr_layer_shell_v1_interface.name && program.options.mode == WaylandMode::wallpaper) {
        program.layer_shell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(version, 4)));
    } else if (which == ext_idle_notifier_v1_interface.name && program.options.mode == WaylandMode::idle) {
        program.idle_notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
#ifdef PELLIDRIFT_KDE_IDLE
    } else if (which == org_kde_kwin_idle_interface.name && program.options.mode == WaylandMode::idle) {
        program.kde_idle =
            static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
#endif
    } else if (which == wl_seat_interface.name && program.seat == nullptr) {
        // The first seat announced is the one used; the test on program.seat passes over any
        // other. The cap of 5 also bounds which pointer and keyboard events can arrive, and so
        // which entries their listeners must fill.
        program.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
        wl_seat_add_listener(program.seat, &kSeatListener, &program);
    } else if (which == wl_output_interface.name && version >= 2) {
        // Allocated on its own because the listener keeps its address as data: that address must
        // hold while program.outputs grows and shrinks. Version 2, asked for above, brought the
        // scale and done events.
        auto output = std::make_unique<Output>();
        output->program = &program;
        // The registry's removal event carries just this number, so it is the key by which
        // on_global_remove finds the output.
        output->global = name;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        describe_logical_size(program, *output);
        program.outputs.push_back(std::move(output));
    }
}

// Only marks the output. follow_events in the main loop destroys the surfaces on it first and
// releases it after, so nothing is freed in the middle of dispatching. The name of a global that
// is not an output matches nothing here.
void on_global_remove(void* data, wl_registry*, uint32_t name) {
    Program& program = *static_cast<Program*>(data);
    for (auto& output : program.outputs)
        if (output->global == name) output->removed = true;
}
}  // namespace

const wl_registry_listener kRegistryListener{on_global, on_global_remove};

// Needs the display still connected, so it comes before tear_down. EPROTO means the compositor
// rejected a request, and libwayland then also knows the code and the object; other errors are
// told by their errno text.
void say_connection_failed(wl_display* display) {
    const int error = wl_display_get_error(display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        std::fprintf(stderr, "pellidrift: the compositor reported protocol error %u on %s@%u; ending\n", code,
                     interface != nullptr ? interface->name : "an unknown object", id);
    } else {
        std::fprintf(stderr, "pellidrift: lost the connection to the Wayland compositor (%s)\n", std::strerror(error));
    }
}

// Lets go of things in the reverse of how they depend on each other: surfaces, the mode's objects,
// outputs, input devices, globals, the registry, then the connection. The null tests cover globals
// never announced or not bound in this mode. The display itself is not tested and must be
// connected. The pointers are not reset, so this runs once.
void tear_down(Program& program) {
    // Before the shell goes below: destroying xdg_wm_base while an xdg_surface made from it lives
    // is a protocol error.
    for (auto& run : program.surfaces) destroy_surface(*run);
    program.surfaces.clear();
    end_mode(program);
    for (auto& output : program.outputs) {
        release_output(*output);
    }
    program.outputs.clear();
    if (program.pointer != nullptr) wl_pointer_release(program.pointer);
    if (program.keyboard != nullptr) wl_keyboard_release(program.keyboard);
    if (program.seat != nullptr) wl_seat_destroy(program.seat);
    if (program.wm_base != nullptr) xdg_wm_base_destroy(program.wm_base);
    if (program.viewporter != nullptr) wp_viewporter_destroy(program.viewporter);
    if (program.xdg_output_manager != nullptr) zxdg_output_manager_v1_destroy(program.xdg_output_manager);
    if (program.layer_shell != nullptr) {
        // Its destructor request came with version 3.
        if (zwlr_layer_shell_v1_get_version(program.layer_shell) >= 3) zwlr_layer_shell_v1_destroy(program.layer_shell);
        else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(program.layer_shell));
    }
    if (program.idle_notifier != nullptr) ext_idle_notifier_v1_destroy(program.idle_notifier);
#ifdef PELLIDRIFT_KDE_IDLE
    if (program.kde_idle != nullptr) org_kde_kwin_idle_destroy(program.kde_idle);
#endif
    if (program.shm != nullptr) wl_shm_destroy(program.shm);
    if (program.compositor != nullptr) wl_compositor_destroy(program.compositor);
    if (program.registry != nullptr) wl_registry_destroy(program.registry);
    // The destroy requests are only queued so far, and disconnecting does not send them.
    wl_display_flush(program.display);
    wl_display_disconnect(program.display);
}

}  // namespace wayland_shell
