// The program's surfaces: each a role of its own (an xdg_toplevel, full
// screen on an output or a window; a layer surface on an output's
// background) and the engine drawing on it, started, restarted at a new
// size and stopped from the main thread.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/engine_settings_store.h"
#include "sim/random.h"
#include "wayland/protocols/viewporter-client-protocol.h"
#include "wayland/protocols/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wayland/protocols/xdg-shell-client-protocol.h"
#include "wayland/wayland_program.h"

namespace wayland_shell {

namespace {

constexpr int32_t kWindowWidth = 800;  // a window the compositor lets the program size
constexpr int32_t kWindowHeight = 600;
constexpr const char* kAppId = "pellidrift";
constexpr const char* kWallpaperNamespace = "wallpaper";
// The longest the main thread waits for a run to prepare its field before
// it starts another.
constexpr int kPrepareWaitMs = 30000;

}  // namespace

TestHooks test_hooks_from_environment() {
    TestHooks hooks;
    if (const char* frames = std::getenv("PELLIDRIFT_TEST_FRAMES")) hooks.frames = std::max(0, std::atoi(frames));
    if (const char* seed = std::getenv("PELLIDRIFT_TEST_SEED")) {
        hooks.has_seed = true;
        hooks.seed = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
    }
    if (const char* folder = std::getenv("PELLIDRIFT_TEST_DUMP")) hooks.dump_folder = folder;
    if (const char* error = std::getenv("PELLIDRIFT_TEST_PROTOCOL_ERROR")) hooks.protocol_error = std::string(error) == "1";
    if (const char* echo = std::getenv("PELLIDRIFT_TEST_OVERLAY")) hooks.echo_overlay = std::string(echo) == "1";
    return hooks;
}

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

// The output whose pixels a surface is drawn for: the one it covers; for
// the window, the output it is on of the finest scale, else the first.
const Output* scale_output(const RunSurface& run) {
    if (run.output != nullptr) return run.output;
    Program& program = *run.program;
    const Output* chosen = nullptr;
    for (wl_output* entered : run.entered)
        if (const Output* output = output_of(program, entered))
            if (chosen == nullptr || output->scale_of().across() > chosen->scale_of().across()) chosen = output;
    if (chosen != nullptr) return chosen;
    for (const auto& output : program.outputs)
        if (output->ready && !output->removed) return output.get();
    return nullptr;
}

SurfaceGeometry run_geometry(const RunSurface& run) {
    const Output* output = scale_output(run);
    const OutputScale scale = output != nullptr ? output->scale_of() : OutputScale{};
    int32_t logical_width = run.configured_width, logical_height = run.configured_height;
    if (logical_width <= 0 || logical_height <= 0) {
        if (run.output != nullptr && scale.logical_width > 0 && scale.logical_height > 0) {
            logical_width = scale.logical_width;
            logical_height = scale.logical_height;
        } else if (run.output != nullptr) {
            logical_width = scale.device_width / std::max(scale.integer_scale, 1);
            logical_height = scale.device_height / std::max(scale.integer_scale, 1);
        } else {
            logical_width = kWindowWidth;
            logical_height = kWindowHeight;
        }
    }
    return surface_geometry(logical_width, logical_height, scale, run.program->viewporter != nullptr);
}

namespace {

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

void acknowledge_configure(RunSurface& run) {
    if (run.layer != nullptr) zwlr_layer_surface_v1_ack_configure(run.layer, run.configure_serial);
    else xdg_surface_ack_configure(run.xdg, run.configure_serial);
}

}  // namespace

// The configure the run answers is acknowledged before the run's first commit.
void apply_configure(RunSurface& run) {
    Program& program = *run.program;
    const SurfaceGeometry geometry = run_geometry(run);
    const int32_t width = geometry.width, height = geometry.height;
    const bool acknowledge = run.configure_pending;
    run.configure_pending = false;
    const bool same = run.running && geometry == run.geometry;
    const auto set_up = [&] {
        if (acknowledge) acknowledge_configure(run);
        wl_surface_set_buffer_scale(run.surface, program.hooks.protocol_error ? 0 : geometry.buffer_scale);
        // A fractional scale: the buffer in device pixels, shown at the logical size.
        if (run.viewport != nullptr) {
            if (geometry.viewport_width > 0)
                wp_viewport_set_destination(run.viewport, geometry.viewport_width, geometry.viewport_height);
            else
                wp_viewport_set_destination(run.viewport, -1, -1);
        }
        run.geometry = geometry;
        run.target.width = width;
        run.target.height = height;
    };
    if (same) {
        if (acknowledge) acknowledge_configure(run);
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
    if (run.viewport != nullptr) wp_viewport_destroy(run.viewport);
    if (run.layer != nullptr) zwlr_layer_surface_v1_destroy(run.layer);
    if (run.toplevel != nullptr) xdg_toplevel_destroy(run.toplevel);
    if (run.xdg != nullptr) xdg_surface_destroy(run.xdg);
    if (run.surface != nullptr) wl_surface_destroy(run.surface);
    run.viewport = nullptr;
    run.layer = nullptr;
    run.toplevel = nullptr;
    run.xdg = nullptr;
    run.surface = nullptr;
}

namespace {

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

// The wallpaper's layer surface: configured at the output's logical size
// (anchored to its four edges), closed when the compositor takes it away.
void on_layer_configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    run.configured_width = static_cast<int32_t>(width);
    run.configured_height = static_cast<int32_t>(height);
    run.configure_serial = serial;
    run.configure_pending = true;
    run.configured = true;
}
void on_layer_closed(void* data, zwlr_layer_surface_v1*) {
    RunSurface& run = *static_cast<RunSurface*>(data);
    run.closed = true;
    if (run.output != nullptr) run.output->refused = true;
}
const zwlr_layer_surface_v1_listener kLayerSurfaceListener{on_layer_configure, on_layer_closed};

// The wallpaper's role: the output's background layer, over all of it, no
// room kept from other layers, never the keyboard's focus and an empty
// input region, so that the pointer and keys go to what is above or beside.
void make_wallpaper_role(Program& program, RunSurface& run, Output& output) {
    run.layer = zwlr_layer_shell_v1_get_layer_surface(program.layer_shell, run.surface, output.output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, kWallpaperNamespace);
    zwlr_layer_surface_v1_add_listener(run.layer, &kLayerSurfaceListener, &run);
    zwlr_layer_surface_v1_set_anchor(run.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(run.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(run.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(run.layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_region* nothing = wl_compositor_create_region(program.compositor);
    wl_surface_set_input_region(run.surface, nothing);
    wl_region_destroy(nothing);
}

// A toplevel's role: full screen on the output, or a window.
void make_toplevel_role(Program& program, RunSurface& run, Output* output) {
    run.xdg = xdg_wm_base_get_xdg_surface(program.wm_base, run.surface);
    xdg_surface_add_listener(run.xdg, &kXdgSurfaceListener, &run);
    run.toplevel = xdg_surface_get_toplevel(run.xdg);
    xdg_toplevel_add_listener(run.toplevel, &kToplevelListener, &run);
    xdg_toplevel_set_title(run.toplevel, "Pellidrift");
    xdg_toplevel_set_app_id(run.toplevel, kAppId);
    if (output != nullptr) xdg_toplevel_set_fullscreen(run.toplevel, output->output);
}

}  // namespace

RunSurface& make_surface(Program& program, Output* output) {
    auto made = std::make_unique<RunSurface>();
    RunSurface& run = *made;
    program.surfaces.push_back(std::move(made));
    run.program = &program;
    run.output = output;
    run.surface = wl_compositor_create_surface(program.compositor);
    wl_surface_add_listener(run.surface, &kSurfaceListener, &run);
    if (program.viewporter != nullptr) run.viewport = wp_viewporter_get_viewport(program.viewporter, run.surface);
    if (program.options.mode == WaylandMode::wallpaper && output != nullptr) make_wallpaper_role(program, run, *output);
    else make_toplevel_role(program, run, output);
    wl_surface_commit(run.surface);
    run.target.display = program.display;
    run.target.shm = program.shm;
    run.target.surface = run.surface;
    run.target.label = output != nullptr ? "output " + (output->name.empty() ? std::to_string(output->global) : output->name)
                                         : std::string("the window");
    run.target.frames_to_show = program.hooks.frames;
    run.target.echo_overlay = program.hooks.echo_overlay;
    run.target.wake_main = wake_loop;
    if (!program.hooks.dump_folder.empty())
        run.target.dump_path = program.hooks.dump_folder + "/" +
                               (output != nullptr ? (output->name.empty() ? std::to_string(output->global) : output->name)
                                                  : std::string("window")) +
                               ".ppm";
    return run;
}

}  // namespace wayland_shell
