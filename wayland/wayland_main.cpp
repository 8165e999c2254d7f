// run_wayland: the saver as a Wayland client, in a window of its own
// or full screen on every output. The main thread reads the connection's
// default queue (outputs, the seat's input, the toplevels' configures) and
// starts, restarts and stops one engine per surface; each engine's render
// thread draws and commits its surface, reading its buffers' and frame
// callbacks' events on a queue of its own (wayland_presenter).
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "posix/monotonic_clock.h"
#include "posix/settings_file.h"
#include "sim/random.h"
#include "wayland/protocols/xdg-shell-client-protocol.h"
#include "wayland/wayland_options.h"
#include "wayland/wayland_presenter.h"
#include "wayland/run_wayland.h"

namespace {

constexpr int32_t kWindowWidth = 800;  // a window the compositor lets the program size
constexpr int32_t kWindowHeight = 600;
constexpr const char* kAppId = "pellidrift";
// The longest the main thread waits for a run to prepare its field before
// it starts another.
constexpr int kPrepareWaitMs = 30000;

// Wakes the main loop: a signal, the end of a run by the input rule.
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t ending_signal = 0;

void wake_loop() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
}

void on_ending_signal(int signal_number) {
    ending_signal = signal_number;
    wake_loop();
}

[[noreturn]] void die_of(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool stdout_written() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::fclose(stdout) == 0; }

// What the end-to-end tests ask through the environment: a number of
// frames shown before each surface holds its picture, a seed for the
// fields, a folder for each surface's last frame, a protocol error made
// on purpose.
struct TestHooks {
    int32_t frames = 0;
    bool has_seed = false;
    uint32_t seed = 0;
    std::string dump_folder;
    bool protocol_error = false;
};

TestHooks test_hooks_from_environment() {
    TestHooks hooks;
    if (const char* frames = std::getenv("PELLIDRIFT_TEST_FRAMES")) hooks.frames = std::max(0, std::atoi(frames));
    if (const char* seed = std::getenv("PELLIDRIFT_TEST_SEED")) {
        hooks.has_seed = true;
        hooks.seed = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    }
    if (const char* folder = std::getenv("PELLIDRIFT_TEST_DUMP")) hooks.dump_folder = folder;
    if (const char* error = std::getenv("PELLIDRIFT_TEST_PROTOCOL_ERROR")) hooks.protocol_error = std::string(error) == "1";
    return hooks;
}

struct Program;

// An output as the compositor describes it.
struct Output {
    Program* program = nullptr;
    uint32_t global = 0;
    wl_output* output = nullptr;
    int32_t width = 0;  // the current mode, device pixels
    int32_t height = 0;
    int32_t scale = 1;
    std::string name;
    bool ready = false;    // its first description is complete
    bool removed = false;  // the compositor took it away
};

// A toplevel surface of the program's own and the engine drawing on it.
struct RunSurface {
    Program* program = nullptr;
    SurfaceTarget target;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    Output* output = nullptr;  // full screen: the output it covers
    std::vector<wl_output*> entered;
    std::unique_ptr<SaverEngine> engine;
    int32_t configured_width = 0;  // logical size of the last configure (0: the program's choice)
    int32_t configured_height = 0;
    uint32_t configure_serial = 0;
    bool configure_pending = false;
    bool configured = false;
    bool running = false;
    int32_t scale = 1;  // the buffer scale of the run
};

struct Program {
    WaylandOptions options;
    TestHooks hooks;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<RunSurface>> surfaces;
    RunSurface* pointer_focus = nullptr;

    WaylandPresenters presenters;
    WaylandWindows windows;
    MonotonicClock clock;
    EnginePlatform platform{presenters, windows, clock};
    std::unique_ptr<SettingsFile> settings_file;
    bool have_settings = false;
    SettingValues settings;
    uint32_t engines_made = 0;

    bool closing = false;
    bool run_finished = false;  // the input rule, a key or a button ended a full-screen run
    int exit_code = 0;

    bool fullscreen() const { return options.mode == WaylandMode::fullscreen; }
};

// ---------------------------------------------------------------------------
// Surfaces and their runs.

Output* output_of(Program& program, wl_output* output) {
    for (auto& o : program.outputs)
        if (o->output == output) return o.get();
    return nullptr;
}

RunSurface* surface_of(Program& program, wl_surface* surface) {
    for (auto& s : program.surfaces)
        if (s->surface == surface) return s.get();
    return nullptr;
}

// The size in device pixels and the scale a surface's run takes now.
void run_size(const RunSurface& run, int32_t& width, int32_t& height, int32_t& scale) {
    Program& program = *run.program;
    scale = 1;
    if (run.output != nullptr) {
        scale = run.output->scale;
    } else if (!run.entered.empty()) {
        for (wl_output* entered : run.entered)
            if (const Output* output = output_of(program, entered)) scale = std::max(scale, output->scale);
    } else {
        for (const auto& output : program.outputs)
            if (output->ready && !output->removed) {
                scale = output->scale;
                break;
            }
    }
    scale = std::max(scale, 1);
    int32_t logical_width = run.configured_width, logical_height = run.configured_height;
    if (logical_width <= 0 || logical_height <= 0) {
        if (run.output != nullptr) {
            logical_width = run.output->width / scale;
            logical_height = run.output->height / scale;
        } else {
            logical_width = kWindowWidth;
            logical_height = kWindowHeight;
        }
    }
    width = logical_width * scale;
    height = logical_height * scale;
}

// The screen whose defaults a first run takes: the output the run covers,
// else the first output.
ScreenRect screen_for(const RunSurface& run, int32_t width, int32_t height) {
    if (run.output != nullptr) return ScreenRect{0, 0, run.output->width, run.output->height};
    for (const auto& output : run.program->outputs)
        if (output->ready && !output->removed) return ScreenRect{0, 0, output->width, output->height};
    return ScreenRect{0, 0, width, height};
}

FinishNotice finish_notice(Program& program) {
    return [&program] {
        program.run_finished = true;
        wake_loop();
    };
}

void make_engine(RunSurface& run, const ScreenRect& screen) {
    Program& program = *run.program;
    program.windows.set_primary_screen(screen.right, screen.bottom);
    run.engine = std::make_unique<SaverEngine>(program.platform);
    // Each field is seeded once it is made; fields made in the same second
    // still differ (the test's seed gives every field its own, in order).
    const uint32_t base = program.hooks.has_seed ? program.hooks.seed : static_cast<uint32_t>(std::time(nullptr));
    seed_random(base + program.engines_made++);
    if (!program.have_settings) {
        // The settings file, then the options, which win over it; settings
        // the file lacks take the screen's defaults, as on a first run.
        run.engine->apply_area_defaults(screen);
        load_engine_settings(*run.engine, *program.settings_file, screen);
        for (const SettingValue& value : program.options.settings) run.engine->set_value(value);
        program.settings = run.engine->settings();
        program.have_settings = true;
    } else {
        run.engine->take_settings(program.settings);
    }
    program.windows.set_target(*run.engine, run.target);
}

// Starts the surface's run at its size now, or starts it again when its size
// or scale changed; the configure it answers is acknowledged before the
// run's first commit.
void apply_configure(RunSurface& run) {
    Program& program = *run.program;
    int32_t width = 0, height = 0, scale = 1;
    run_size(run, width, height, scale);
    const bool acknowledge = run.configure_pending;
    run.configure_pending = false;
    const bool same = run.running && width == run.target.width && height == run.target.height && scale == run.scale;
    const auto set_up = [&] {
        if (acknowledge) xdg_surface_ack_configure(run.xdg, run.configure_serial);
        wl_surface_set_buffer_scale(run.surface, program.hooks.protocol_error ? 0 : scale);
        run.scale = scale;
        run.target.width = width;
        run.target.height = height;
    };
    if (same) {
        if (acknowledge) xdg_surface_ack_configure(run.xdg, run.configure_serial);
        return;
    }
    const ScreenRect area{0, 0, width, height};
    if (!run.engine) make_engine(run, screen_for(run, width, height));
    program.presenters.expect_prepare(run.target);
    if (run.running) {
        run.engine->restart(0, area, finish_notice(program), set_up);
    } else {
        set_up();
        run.engine->set_finish_notice(finish_notice(program));
        run.engine->start(0, area);
        run.running = true;
    }
    program.presenters.wait_until_prepared(run.target, kPrepareWaitMs);
}

void destroy_surface(RunSurface& run) {
    Program& program = *run.program;
    if (run.engine) {
        run.engine->set_finish_notice(nullptr);
        run.engine->stop();
        program.windows.forget(*run.engine);
        run.engine.reset();
    }
    run.running = false;
    if (program.pointer_focus == &run) program.pointer_focus = nullptr;
    if (run.toplevel != nullptr) xdg_toplevel_destroy(run.toplevel);
    if (run.xdg != nullptr) xdg_surface_destroy(run.xdg);
    if (run.surface != nullptr) wl_surface_destroy(run.surface);
    run.toplevel = nullptr;
    run.xdg = nullptr;
    run.surface = nullptr;
}

void on_surface_enter(void* data, wl_surface*, wl_output* output) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    if (std::find(run.entered.begin(), run.entered.end(), output) == run.entered.end()) run.entered.push_back(output);
}
void on_surface_leave(void* data, wl_surface*, wl_output* output) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    run.entered.erase(std::remove(run.entered.begin(), run.entered.end(), output), run.entered.end());
}
const wl_surface_listener kSurfaceListener{on_surface_enter, on_surface_leave};

void on_xdg_configure(void* data, xdg_surface*, uint32_t serial) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    run.configure_serial = serial;
    run.configure_pending = true;
    run.configured = true;
}
const xdg_surface_listener kXdgSurfaceListener{on_xdg_configure};

void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    run.configured_width = width;
    run.configured_height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) { static_cast<RunSurface*>(data)->program->closing = true; }
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                              on_toplevel_capabilities};

RunSurface& make_surface(Program& program, Output* output) {
    auto made = std::make_unique<RunSurface>();
    RunSurface& run = *made;
    program.surfaces.push_back(std::move(made));
    run.program = &program;
    run.output = output;
    run.surface = wl_compositor_create_surface(program.compositor);
    wl_surface_add_listener(run.surface, &kSurfaceListener, &run);
    run.xdg = xdg_wm_base_get_xdg_surface(program.wm_base, run.surface);
    xdg_surface_add_listener(run.xdg, &kXdgSurfaceListener, &run);
    run.toplevel = xdg_surface_get_toplevel(run.xdg);
    xdg_toplevel_add_listener(run.toplevel, &kToplevelListener, &run);
    xdg_toplevel_set_title(run.toplevel, "Pellidrift");
    xdg_toplevel_set_app_id(run.toplevel, kAppId);
    if (output != nullptr) xdg_toplevel_set_fullscreen(run.toplevel, output->output);
    wl_surface_commit(run.surface);
    run.target.display = program.display;
    run.target.shm = program.shm;
    run.target.surface = run.surface;
    run.target.label = output != nullptr ? "output " + (output->name.empty() ? std::to_string(output->global) : output->name)
                                         : std::string("the window");
    run.target.frames_to_show = program.hooks.frames;
    if (!program.hooks.dump_folder.empty())
        run.target.dump_path = program.hooks.dump_folder + "/" +
                               (output != nullptr ? (output->name.empty() ? std::to_string(output->global) : output->name)
                                                  : std::string("window")) +
                               ".ppm";
    return run;
}

// ---------------------------------------------------------------------------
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
const wl_output_listener kOutputListener{on_output_geometry, on_output_mode, on_output_done,
                                         on_output_scale,    on_output_name, on_output_description};

// ---------------------------------------------------------------------------
// Input: in full screen, pointer motion counts for the input rule, and a
// button or a key ends the run; in a window, Escape closes it.

void end_full_screen_run(Program& program) {
    if (!program.fullscreen()) return;
    program.run_finished = true;
}

void on_pointer_enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
    Program& program = *static_cast<Program*>(data);
    program.pointer_focus = surface_of(program, surface);
    if (program.fullscreen()) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void on_pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<Program*>(data)->pointer_focus = nullptr;
}
void on_pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {
    Program& program = *static_cast<Program*>(data);
    if (!program.fullscreen() || program.pointer_focus == nullptr || !program.pointer_focus->engine) return;
    program.pointer_focus->engine->on_input();
}
void on_pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) end_full_screen_run(*static_cast<Program*>(data));
}
void on_pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void on_pointer_frame(void*, wl_pointer*) {}
void on_pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void on_pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener{on_pointer_enter,       on_pointer_leave,     on_pointer_motion,
                                           on_pointer_button,      on_pointer_axis,      on_pointer_frame,
                                           on_pointer_axis_source, on_pointer_axis_stop, on_pointer_axis_discrete,
                                           nullptr};

void on_keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void on_keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Program& program = *static_cast<Program*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    if (program.fullscreen())
        end_full_screen_run(program);
    else if (key == KEY_ESC)
        program.closing = true;
}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{on_keymap, on_keyboard_enter, on_keyboard_leave,
                                             on_key,    on_modifiers,      on_repeat_info};

void on_seat_capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    Program& program = *static_cast<Program*>(data);
    const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has_pointer && program.pointer == nullptr) {
        program.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(program.pointer, &kPointerListener, &program);
    } else if (!has_pointer && program.pointer != nullptr) {
        wl_pointer_release(program.pointer);
        program.pointer = nullptr;
        program.pointer_focus = nullptr;
    }
    if (has_keyboard && program.keyboard == nullptr) {
        program.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(program.keyboard, &kKeyboardListener, &program);
    } else if (!has_keyboard && program.keyboard != nullptr) {
        wl_keyboard_release(program.keyboard);
        program.keyboard = nullptr;
    }
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{on_seat_capabilities, on_seat_name};

void on_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener{on_ping};

// ---------------------------------------------------------------------------
// The registry.

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    Program& program = *static_cast<Program*>(data);
    const std::string which = interface;
    if (which == wl_compositor_interface.name && version >= 4) {
        program.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (which == wl_shm_interface.name) {
        program.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
        program.wm_base = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min<uint32_t>(version, 2)));
        xdg_wm_base_add_listener(program.wm_base, &kWmBaseListener, &program);
    } else if (which == wl_seat_interface.name && program.seat == nullptr) {
        program.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
        wl_seat_add_listener(program.seat, &kSeatListener, &program);
    } else if (which == wl_output_interface.name && version >= 2) {
        auto output = std::make_unique<Output>();
        output->program = &program;
        output->global = name;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        program.outputs.push_back(std::move(output));
    }
}

void on_global_remove(void* data, wl_registry*, uint32_t name) {
    Program& program = *static_cast<Program*>(data);
    for (auto& output : program.outputs)
        if (output->global == name) output->removed = true;
}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

// ---------------------------------------------------------------------------
// The main loop.

// What follows the events just dispatched: surfaces for outputs that came,
// none for those that went, runs started or restarted at new sizes.
void follow_events(Program& program) {
    if (program.fullscreen()) {
        // Outputs gone lose their surfaces.
        for (auto it = program.surfaces.begin(); it != program.surfaces.end();) {
            RunSurface& run = **it;
            if (run.output != nullptr && run.output->removed) {
                destroy_surface(run);
                it = program.surfaces.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = program.outputs.begin(); it != program.outputs.end();) {
            Output& output = **it;
            if (output.removed) {
                if (wl_output_get_version(output.output) >= 3) wl_output_release(output.output);
                else wl_output_destroy(output.output);
                it = program.outputs.erase(it);
                continue;
            }
            const bool covered = std::any_of(program.surfaces.begin(), program.surfaces.end(),
                                             [&](const auto& run) { return run->output == &output; });
            if (output.ready && !covered && output.width > 0 && output.height > 0) make_surface(program, &output);
            ++it;
        }
    } else {
        // The window's outputs that went no longer count for its scale.
        for (auto& output : program.outputs)
            if (output->removed)
                for (auto& run : program.surfaces)
                    run->entered.erase(std::remove(run->entered.begin(), run->entered.end(), output->output),
                                       run->entered.end());
        for (auto it = program.outputs.begin(); it != program.outputs.end();) {
            if ((*it)->removed) {
                if (wl_output_get_version((*it)->output) >= 3) wl_output_release((*it)->output);
                else wl_output_destroy((*it)->output);
                it = program.outputs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& run : program.surfaces) {
        if (!run->configured || program.closing || program.run_finished) continue;
        int32_t width = 0, height = 0, scale = 1;
        run_size(*run, width, height, scale);
        const bool changed = !run->running || width != run->target.width || height != run->target.height ||
                             scale != run->scale;
        if (run->configure_pending || changed) apply_configure(*run);
    }
}

// One line for a connection that failed: a protocol error the compositor
// reported, or the compositor gone.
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

int run_until_closed(Program& program) {
    wl_display* display = program.display;
    const int fd = wl_display_get_fd(display);
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) break;
        if (ending_signal != 0 || program.closing || program.run_finished) return 0;
        follow_events(program);
        if (ending_signal != 0 || program.closing || program.run_finished) return 0;
        if (wl_display_get_error(display) != 0) break;
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) break;
        if (wl_display_get_error(display) != 0) break;
        wl_display_flush(display);
        pollfd waiting[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        poll(waiting, 2, -1);
        if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (wl_display_read_events(display) < 0) break;
        } else {
            wl_display_cancel_read(display);
        }
        drain_wake_pipe();
    }
    if (ending_signal != 0) return 0;
    say_connection_failed(display);
    return 1;
}

void tear_down(Program& program) {
    for (auto& run : program.surfaces) destroy_surface(*run);
    program.surfaces.clear();
    for (auto& output : program.outputs) {
        if (wl_output_get_version(output->output) >= 3) wl_output_release(output->output);
        else wl_output_destroy(output->output);
    }
    program.outputs.clear();
    if (program.pointer != nullptr) wl_pointer_release(program.pointer);
    if (program.keyboard != nullptr) wl_keyboard_release(program.keyboard);
    if (program.seat != nullptr) wl_seat_destroy(program.seat);
    if (program.wm_base != nullptr) xdg_wm_base_destroy(program.wm_base);
    if (program.shm != nullptr) wl_shm_destroy(program.shm);
    if (program.compositor != nullptr) wl_compositor_destroy(program.compositor);
    if (program.registry != nullptr) wl_registry_destroy(program.registry);
    wl_display_flush(program.display);
    wl_display_disconnect(program.display);
}

}  // namespace

int run_wayland(const std::vector<std::string>& arguments) {
    const ParsedWaylandOptions parsed = parse_wayland_options(arguments);
    if (parsed.help) {
        std::fputs(wayland_usage_text().c_str(), stdout);
        return stdout_written() ? 0 : 1;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "pellidrift: %s (see pellidrift --help)\n", parsed.error.c_str());
        return 2;
    }
    const char* socket_name = std::getenv("WAYLAND_DISPLAY");
    if ((socket_name == nullptr || socket_name[0] == '\0') && std::getenv("WAYLAND_SOCKET") == nullptr) {
        std::fputs("pellidrift: no Wayland session ($WAYLAND_DISPLAY is not set)\n", stderr);
        return 1;
    }
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
    install_signal_handlers();

    auto program = std::make_unique<Program>();
    program->options = parsed.options;
    program->hooks = test_hooks_from_environment();
    program->display = wl_display_connect(nullptr);
    if (program->display == nullptr) {
        std::fprintf(stderr, "pellidrift: cannot connect to the Wayland compositor at '%s'\n",
                     socket_name != nullptr ? socket_name : "$WAYLAND_SOCKET");
        return 1;
    }
    program->registry = wl_display_get_registry(program->display);
    wl_registry_add_listener(program->registry, &kRegistryListener, program.get());
    // The globals, then the outputs' first descriptions.
    if (wl_display_roundtrip(program->display) < 0 || wl_display_roundtrip(program->display) < 0) {
        say_connection_failed(program->display);
        return 1;
    }
    const char* missing = program->compositor == nullptr ? "wl_compositor 4"
                          : program->shm == nullptr      ? "wl_shm"
                          : program->wm_base == nullptr  ? "xdg_wm_base"
                                                         : nullptr;
    if (missing != nullptr) {
        std::fprintf(stderr, "pellidrift: the compositor does not offer %s\n", missing);
        tear_down(*program);
        return 1;
    }
    program->settings_file = std::make_unique<SettingsFile>(
        settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    if (!program->fullscreen()) make_surface(*program, nullptr);

    const int exit_code = run_until_closed(*program);
    tear_down(*program);
    program.reset();
    if (ending_signal != 0) die_of(ending_signal);
    return exit_code;
}
