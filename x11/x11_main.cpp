// run_x11: the saver as an X11 program, on a window of its own or on a
// window it is given (the XScreenSaver daemon's, or the root). The main
// thread owns the X events; the engine's render thread draws over a
// connection of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "posix/monotonic_clock.h"
#include "software/software_canvas.h"
#include "x11/x11_errors.h"
#include "x11/x11_platform.h"
#include "x11/x11_presenter.h"
#include "x11/run_x11.h"
#include "x11/x11_windows.h"
#include "x11/run_options.h"
#include "posix/settings_file.h"
#include "x11/window_events.h"
#include "x11/xscreensaver_file.h"
#include "x11/xscreensaver_list.h"

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

// Wakes the event loop: a signal, an X error on either connection, the end
// of a run by the input rule.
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

// Dies of the signal that ended the run, as a program killed by it would.
[[noreturn]] void die_of(int signal_number) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}

// A lost connection cannot be survived; after a SIGTERM it is part of
// ending. Either thread may meet it; the first says so and ends the process.
int on_connection_lost(Display*) {
    static std::atomic_flag reported = ATOMIC_FLAG_INIT;
    if (ending_signal != 0) die_of(ending_signal);
    if (reported.test_and_set()) {
        for (;;) pause();
    }
    static const char message[] = "pellidrift: lost the connection to the X server\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

// Whether all that was written to stdout got there: a full disk or a
// closed stdout is a failure, with nothing more said.
bool stdout_written() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::fclose(stdout) == 0; }

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

struct RunWindow {
    Window window = 0;
    bool own = false;
    int32_t width = 0;
    int32_t height = 0;
    ScreenRect screen;  // the size of the window's screen
};

// An invisible pointer over a full-screen window.
void hide_pointer(Display* display, Window window) {
    static const char blank[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(display, window, blank, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XDefineCursor(display, window, cursor);
    XFreeCursor(display, cursor);
    XFreePixmap(display, pixmap);
}

bool open_own_window(Display* display, bool fullscreen, RunWindow& run, Atom wm_delete_window) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int32_t width = fullscreen ? DisplayWidth(display, screen) : kWindowWidth;
    const int32_t height = fullscreen ? DisplayHeight(display, screen) : kWindowHeight;
    run.window = XCreateSimpleWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
    run.own = true;
    run.width = width;
    run.height = height;
    run.screen = ScreenRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    XStoreName(display, run.window, "Pellidrift");
    XSetWMProtocols(display, run.window, &wm_delete_window, 1);
    if (fullscreen) {
        Atom state = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(display, run.window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
        hide_pointer(display, run.window);
    }
    XSelectInput(display, run.window, ExposureMask | StructureNotifyMask | KeyPressMask | PointerMotionMask);
    XMapRaised(display, run.window);
    XSync(display, False);
    return x_errors_seen() == 0;
}

bool use_existing_window(Display* display, Window window, RunWindow& run) {
    if (window == 0) window = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    run.window = window;
    run.own = false;
    run.width = attributes.width;
    run.height = attributes.height;
    run.screen = ScreenRect{0, 0, WidthOfScreen(attributes.screen), HeightOfScreen(attributes.screen)};
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XSync(display, False);
    return x_errors_seen() == 0;
}

// The area a run draws in, from the window's corner: a window far larger
// than any screen is drawn in part, so that its back image stays bounded.
ScreenRect placement_of(const RunWindow& run) { return bounded_drawing_area(run.width, run.height); }

bool point_at(Display* drawing, X11Platform& platform, const RunWindow& run) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(drawing, run.window, &attributes)) return false;
    platform.presenters.set_window(run.window, attributes.visual, attributes.depth);
    const ScreenRect drawn = placement_of(run);
    platform.windows.set_target(run.window, drawn.right, drawn.bottom);
    return true;
}

bool window_exists(Display* display, Window window) {
    XErrorTrap trap;
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    return found && !trap.caught();
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The main thread's loop: X events of the run's window, each turned into
// one named operation, until the run ends.
struct EventLoop {
    Display* events;
    SaverEngine& engine;
    X11Windows& windows;
    RunWindow& run;
    EventContext& context;
    bool closing = false;
    bool run_finished = false;  // the input rule ended the run
    bool resized = false;
    bool window_gone = false;
    int exit_code = 0;

    void on_event(XEvent& event) {
        const KeySym key = event.type == KeyPress ? XLookupKeysym(&event.xkey, 0) : NoSymbol;
        const EventOutcome outcome = classify_event(event, key, context);
        switch (outcome.action) {
            case EventAction::none: break;
            case EventAction::paint: engine.repaint(); break;
            case EventAction::resize: on_resize(outcome.width, outcome.height); break;
            case EventAction::input: engine.on_input(); break;
            case EventAction::close: closing = true; break;
            case EventAction::gone:
                window_gone = true;
                closing = true;
                break;
        }
    }

    // A resize is acted on once every queued event is taken, so that a burst
    // of ConfigureNotify (a window dragged larger) restarts the run once.
    void on_resize(int32_t width, int32_t height) {
        context.width = width;
        context.height = height;
        resized = true;
    }

    // The finish notice of a run: the loop wakes and ends.
    FinishNotice finish_notice() {
        return [this] {
            run_finished = true;
            wake_loop();
        };
    }

    // The run starts again with a back image and a field of the new size.
    void restart_at_new_size() {
        resized = false;
        run.width = context.width;
        run.height = context.height;
        const ScreenRect drawn = placement_of(run);
        engine.restart(0, drawn, finish_notice(),
                       [this, drawn] { windows.set_target(run.window, drawn.right, drawn.bottom); });
    }

    // Why the run ends, if it does: a close, a signal, the input rule, an X
    // error (most often a window destroyed under the render thread, before
    // its DestroyNotify is read).
    void check_ending() {
        if (ending_signal != 0 || run_finished) closing = true;
        if (x_errors_seen() != 0 && !window_gone) {
            if (!window_exists(events, run.window))
                window_gone = true;
            else if (ending_signal == 0) {
                std::fprintf(stderr, "pellidrift: X error, ending\n");
                exit_code = 1;
            }
            closing = true;
        }
    }

    int run_until_closed() {
        while (!closing) {
            while (!closing && XPending(events) > 0) {
                XEvent event;
                XNextEvent(events, &event);
                on_event(event);
            }
            if (resized && !closing) restart_at_new_size();
            check_ending();
            if (closing) break;
            // The main thread alone reads this connection, so nothing is
            // queued unseen while it waits here.
            pollfd waiting[2] = {{ConnectionNumber(events), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
            poll(waiting, 2, -1);
            drain_wake_pipe();
        }
        // After a signal a destroyed window is part of ending (the daemon
        // destroys its window as it sends SIGTERM).
        if (window_gone && ending_signal == 0) {
            std::fprintf(stderr, "pellidrift: the window 0x%lx is gone\n", run.window);
            exit_code = 1;
        }
        return exit_code;
    }
};

}  // namespace

int run_x11(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = parse_run_options(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (parsed.help) {
        std::fputs(usage_text().c_str(), stdout);
        return stdout_written() ? 0 : 1;
    }
    if (!parsed.error.empty()) {
        std::fputs(error_line(parsed.error).c_str(), stderr);
        return 2;
    }
    if (parsed.list_command != ListCommand::none) {
        ListCommandPaths paths{xscreensaver_file_path(std::getenv("HOME")), kXScreenSaverAppDefaults, kInstalledHack,
                               running_program_path()};
        const ListCommandResult result = parsed.list_command == ListCommand::add ? add_to_xscreensaver(paths)
                                                                                 : remove_from_xscreensaver(paths);
        std::fputs((result.line + "\n").c_str(), result.exit_code == 0 ? stdout : stderr);
        return stdout_written() ? result.exit_code : 1;
    }
    for (const std::string& warning : parsed.warnings) std::fputs(warning_line(warning).c_str(), stderr);
    const RunOptions& options = parsed.options;

    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
    install_signal_handlers();
    XInitThreads();
    install_x_error_handler();
    set_x_error_callback(wake_loop);
    XSetIOErrorHandler(on_connection_lost);

    const char* display_name = options.display_name.empty() ? nullptr : options.display_name.c_str();
    Display* events = XOpenDisplay(display_name);
    Display* drawing = events != nullptr ? XOpenDisplay(display_name) : nullptr;
    if (drawing == nullptr) {
        std::fprintf(stderr, "pellidrift: cannot open display '%s'\n", XDisplayName(display_name));
        if (events != nullptr) XCloseDisplay(events);
        return 1;
    }

    const bool own_window = options.target == TargetKind::own_window;
    const Atom wm_protocols = XInternAtom(events, "WM_PROTOCOLS", False);
    const Atom wm_delete_window = XInternAtom(events, "WM_DELETE_WINDOW", False);
    RunWindow run;
    const bool have_window = own_window ? open_own_window(events, options.fullscreen, run, wm_delete_window)
                                        : use_existing_window(events, options.window_id, run);
    if (!have_window) {
        std::fprintf(stderr, "pellidrift: no window 0x%lx to draw on\n", options.window_id);
        XCloseDisplay(drawing);
        XCloseDisplay(events);
        return 1;
    }

    // PELLIDRIFT_NO_SHM=1 shows every frame with XPutImage, as on a display without shared memory.
    const char* no_shm = std::getenv("PELLIDRIFT_NO_SHM");
    auto platform = std::make_unique<X11Platform>(drawing, no_shm == nullptr || std::string(no_shm) != "1");
    bool running = point_at(drawing, *platform, run);
    auto engine = std::make_unique<SaverEngine>(platform->services);

    // The settings file, then the options, which win over it.
    SettingsFile settings_file(settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    // Settings the file lacks take the screen's defaults, as on a first run,
    // not those of the window the engine was made for.
    engine->apply_area_defaults(run.screen);
    load_engine_settings(*engine, settings_file, run.screen);
    for (const SettingValue& value : options.settings) engine->set_value(value);

    EventContext context;
    context.window = run.window;
    context.own_window = own_window;
    context.fullscreen = own_window && options.fullscreen;
    context.width = run.width;
    context.height = run.height;
    context.wm_protocols = wm_protocols;
    context.wm_delete_window = wm_delete_window;

    EventLoop loop{events, *engine, platform->windows, run, context};
    if (running) {
        engine->set_finish_notice(loop.finish_notice());
        engine->start(0, placement_of(run));
    }
    const int exit_code = running ? loop.run_until_closed() : 1;

    engine->set_finish_notice(nullptr);
    engine.reset();  // stops the run: the render thread ends and frees its back image
    platform.reset();
    XCloseDisplay(drawing);
    if (run.own) XDestroyWindow(events, run.window);
    XCloseDisplay(events);
    // Under the daemon a signal ends the program as that signal; a window of
    // its own ends with 0.
    if (ending_signal != 0 && !own_window) die_of(ending_signal);
    return exit_code;
}
