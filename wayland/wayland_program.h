// The Wayland program's state and the pieces of its client, file by file:
// the connection and its globals (wayland_connection), the outputs
// (wayland_outputs), the seat's input (wayland_input), the surfaces with
// their roles and engines (wayland_surfaces), the main loop and its signals
// (wayland_loop). Everything here runs on the main thread, which reads the
// connection's default queue; each engine's render thread reads a queue of
// its own (wayland_presenter).
#pragma once
#include <signal.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_platform.h"
#include "engine/saver_engine.h"
#include "posix/monotonic_clock.h"
#include "posix/settings_file.h"
#include "wayland/idle_watch.h"
#include "wayland/surface_scale.h"
#include "wayland/wayland_options.h"
#include "wayland/wayland_presenter.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_viewporter;
struct wp_viewport;

namespace wayland_shell {

// The main loop's wake-up: a signal, the end of a run by the input rule.
extern int wake_pipe[2];
extern volatile sig_atomic_t ending_signal;
void wake_loop();
void install_signal_handlers();
// Ends the process by the signal, as if it had not been caught.
[[noreturn]] void die_of(int signal_number);

// What the end-to-end tests and the benchmarks ask through the
// environment: a number of frames shown before each surface holds its
// picture, a seed for the fields, a folder for each surface's last frame,
// a protocol error made on purpose, the overlay's text written out.
struct TestHooks {
    int32_t frames = 0;
    bool has_seed = false;
    uint32_t seed = 0;
    std::string dump_folder;
    bool protocol_error = false;
    bool echo_overlay = false;
};

TestHooks test_hooks_from_environment();

struct Program;

// An output as the compositor describes it.
struct Output {
    Program* program = nullptr;
    uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;  // its logical size, where the compositor offers it
    int32_t width = 0;  // the current mode, device pixels
    int32_t height = 0;
    int32_t scale = 1;
    int32_t transform = 0;       // wl_output's transform: odd ones turn the mode a quarter
    int32_t logical_width = 0;   // the logical size (xdg_output; 0 while unknown)
    int32_t logical_height = 0;
    std::string name;
    bool described = false;  // wl_output's first description is done
    bool ready = false;      // its first description is complete, the logical size too where offered
    // Its scale: the mode turned to the logical size's orientation.
    OutputScale scale_of() const;
    bool removed = false;  // the compositor took it away
    bool refused = false;  // the compositor closed the wallpaper on it: none again there
};

// A surface of the program's own and the engine drawing on it: an
// xdg_toplevel (a window, or full screen on an output), or a layer surface
// on an output's background (the wallpaper).
struct RunSurface {
    Program* program = nullptr;
    SurfaceTarget target;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* viewport = nullptr;  // where the compositor offers a viewporter
    Output* output = nullptr;  // full screen or the wallpaper: the output it covers
    bool closed = false;       // the compositor closed the layer surface
    std::vector<wl_output*> entered;
    std::unique_ptr<SaverEngine> engine;
    int32_t configured_width = 0;  // logical size of the last configure (0: the program's choice)
    int32_t configured_height = 0;
    uint32_t configure_serial = 0;
    bool configure_pending = false;
    bool configured = false;
    bool running = false;
    SurfaceGeometry geometry;  // the run's buffer size, buffer scale and viewport
};

struct Program {
    WaylandOptions options;
    TestHooks hooks;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zxdg_output_manager_v1* xdg_output_manager = nullptr;
    wp_viewporter* viewporter = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    ext_idle_notifier_v1* idle_notifier = nullptr;
    org_kde_kwin_idle* kde_idle = nullptr;
    ext_idle_notification_v1* idle_notification = nullptr;
    org_kde_kwin_idle_timeout* kde_idle_timeout = nullptr;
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

    IdleWatch idle_watch;  // --idle: whether the saver is shown

    bool closing = false;
    // The input rule (on a run's thread), a key or a button ended a full-screen run.
    std::atomic<bool> run_finished{false};
    int exit_code = 0;

    // A surface on every output: full screen, the wallpaper, the idle watch's saver while shown.
    bool covers_outputs() const {
        return options.mode == WaylandMode::fullscreen || options.mode == WaylandMode::wallpaper ||
               (options.mode == WaylandMode::idle && idle_watch.showing());
    }
    // The saver as --fullscreen shows it: a key, a button or the input rule ends it.
    bool ends_at_input() const {
        return options.mode == WaylandMode::fullscreen || (options.mode == WaylandMode::idle && idle_watch.showing());
    }
};

// Surfaces (wayland_surfaces).
Output* output_of(Program& program, wl_output* output);
RunSurface* surface_of(Program& program, wl_surface* surface);
// A surface of the program's own: full screen or the wallpaper on
// `output`, or the window (output null). Its run starts at its first configure.
RunSurface& make_surface(Program& program, Output* output);
// The buffer size in device pixels, the buffer scale and the viewport a
// surface's run takes now.
SurfaceGeometry run_geometry(const RunSurface& run);
// Starts the surface's run at its size now, or starts it again when its
// size or scale changed; acknowledges the configure it answers.
void apply_configure(RunSurface& run);
void destroy_surface(RunSurface& run);

// Outputs (wayland_outputs).
extern const wl_output_listener kOutputListener;
// Asks for the output's logical size (the program has an xdg_output manager).
void describe_logical_size(Program& program, Output& output);
void release_output(Output& output);

// The seat's input (wayland_input).
extern const wl_seat_listener kSeatListener;

// The connection (wayland_connection).
extern const wl_registry_listener kRegistryListener;
// One line for a connection that failed: a protocol error the compositor
// reported, or the compositor gone.
void say_connection_failed(wl_display* display);
void tear_down(Program& program);

// The mode's start (wayland_modes): the window made, the wallpaper's layer
// shell or the idle notice asked for; false, said in one line, where the
// compositor lacks what the mode needs.
bool begin_mode(Program& program);
// The idle notice's objects let go (wayland_modes).
void end_mode(Program& program);

// The main loop (wayland_loop): until the window closes, a full-screen run
// ends, a signal comes (0) or the connection fails (said; 1).
int run_until_closed(Program& program);

}  // namespace wayland_shell
