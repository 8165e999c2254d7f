// The main loop: reads the connection's default queue and the wake pipe,
// and follows what the events say (surfaces for outputs that came, none
// for those that went, runs restarted at new sizes) until the program ends.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "wayland/wayland_program.h"

namespace wayland_shell {

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t ending_signal = 0;

void wake_loop() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
}

namespace {

void on_ending_signal(int signal_number) {
    ending_signal = signal_number;
    wake_loop();
}

}  // namespace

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

namespace {

// While runs read the connection, the longest the main thread goes without
// reading it itself.
constexpr int kOwnReadMs = 100;

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// What follows the events just dispatched: surfaces for outputs that came,
// none for those that went (nor for a wallpaper the compositor closed, nor
// any while the idle watch waits), runs started or restarted at new sizes.
void follow_events(Program& program) {
    const bool hidden = program.options.mode == WaylandMode::idle && !program.idle_watch.showing();
    for (auto it = program.surfaces.begin(); it != program.surfaces.end();) {
        RunSurface& run = **it;
        if (hidden || run.closed || (run.output != nullptr && run.output->removed)) {
            destroy_surface(run);
            it = program.surfaces.erase(it);
        } else {
            ++it;
        }
    }
    // With its surfaces gone, no run can end the saver any more: an ending
    // told by a second output's run is not the next showing's.
    if (hidden) program.run_finished = false;
    // The window's outputs that went no longer count for its scale.
    for (auto& output : program.outputs)
        if (output->removed)
            for (auto& run : program.surfaces)
                run->entered.erase(std::remove(run->entered.begin(), run->entered.end(), output->output),
                                   run->entered.end());
    for (auto it = program.outputs.begin(); it != program.outputs.end();) {
        Output& output = **it;
        if (output.removed) {
            release_output(output);
            it = program.outputs.erase(it);
            continue;
        }
        const bool covered = std::any_of(program.surfaces.begin(), program.surfaces.end(),
                                         [&](const auto& run) { return run->output == &output; });
        if (program.covers_outputs() && output.ready && !output.refused && !covered && output.width > 0 &&
            output.height > 0)
            make_surface(program, &output);
        ++it;
    }
    for (auto& run : program.surfaces) {
        if (!run->configured || program.closing || program.run_finished) continue;
        const bool changed = !run->running || !(run_geometry(*run) == run->geometry);
        if (run->configure_pending || changed) apply_configure(*run);
    }
}

// In --idle, input ends only the showing: the idle watch hides the saver
// and waits again. True when it did.
bool idle_showing_ended(Program& program) {
    if (program.options.mode != WaylandMode::idle || !program.run_finished) return false;
    program.run_finished = false;
    return program.idle_watch.input_ended() == IdleStep::hide;
}

// Whether the program ends now: a signal, the window closed, a full-screen
// run ended by input.
bool ended(const Program& program) { return ending_signal != 0 || program.closing || program.run_finished; }

// Reads what the connection holds now, without waiting; false once it has failed.
bool read_waiting_events(wl_display* display) {
    if (wl_display_prepare_read(display) != 0) return true;  // events queued already: dispatched next
    wl_display_flush(display);
    pollfd waiting{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        return wl_display_read_events(display) >= 0;
    wl_display_cancel_read(display);
    return true;
}

}  // namespace

int run_until_closed(Program& program) {
    wl_display* display = program.display;
    const int fd = wl_display_get_fd(display);
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) break;
        idle_showing_ended(program);
        if (ended(program)) return 0;
        follow_events(program);
        if (idle_showing_ended(program)) follow_events(program);
        if (ended(program)) return 0;
        if (wl_display_get_error(display) != 0) break;
        const bool runs_read = std::any_of(program.surfaces.begin(), program.surfaces.end(),
                                           [](const auto& run) { return run->running; });
        if (runs_read) {
            // The runs' threads read the connection at each frame and wake this
            // one when they leave events for it: it does not wake at every
            // frame's events as well. It reads for itself every
            // kOwnReadMs, for a run that reads nothing (its buffer not had, its
            // picture held) or has no frames called for.
            wl_display_flush(display);
            pollfd woken{wake_pipe[0], POLLIN, 0};
            poll(&woken, 1, kOwnReadMs);
            drain_wake_pipe();
            if (!read_waiting_events(display)) break;
            continue;
        }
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

}  // namespace wayland_shell
