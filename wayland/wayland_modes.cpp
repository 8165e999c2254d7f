// How each mode starts: the window made at once; full screen and the
// wallpaper covering each output as it is described (wayland_loop); --idle
// asking the compositor for a notice when the seat has been idle the time,
// and showing and hiding the saver as the notices and input say.
#include <cstdio>

#include "wayland/protocols/ext-idle-notify-v1-client-protocol.h"
#ifdef PELLIDRIFT_KDE_IDLE
#include "wayland/protocols/kde-idle-client-protocol.h"
#endif
#include "wayland/wayland_program.h"

namespace wayland_shell {

namespace {

// The idle notices: the loop that follows the events shows or hides the
// saver as the idle watch then says.
void seat_idled(Program& program) { program.idle_watch.idled(); }
void seat_resumed(Program& program) { program.idle_watch.resumed(); }

void on_notification_idled(void* data, ext_idle_notification_v1*) { seat_idled(*static_cast<Program*>(data)); }
void on_notification_resumed(void* data, ext_idle_notification_v1*) { seat_resumed(*static_cast<Program*>(data)); }
const ext_idle_notification_v1_listener kIdleNotificationListener{on_notification_idled, on_notification_resumed};

#ifdef PELLIDRIFT_KDE_IDLE
void on_kde_idle(void* data, org_kde_kwin_idle_timeout*) { seat_idled(*static_cast<Program*>(data)); }
void on_kde_resumed(void* data, org_kde_kwin_idle_timeout*) { seat_resumed(*static_cast<Program*>(data)); }
const org_kde_kwin_idle_timeout_listener kKdeIdleTimeoutListener{on_kde_idle, on_kde_resumed};
#endif

bool begin_idle_watch(Program& program) {
    const bool kde_idle =
#ifdef PELLIDRIFT_KDE_IDLE
        program.kde_idle != nullptr;
#else
        false;
#endif
    if (program.idle_notifier == nullptr && !kde_idle) {
        std::fputs("pellidrift: the compositor tells no client when the seat is idle (it offers neither "
                   "ext_idle_notifier_v1 nor org_kde_kwin_idle, as GNOME's does not), so --idle cannot work here: "
                   "run 'pellidrift --fullscreen' from the desktop's own idle action instead, or not at all\n",
                   stderr);
        return false;
    }
    if (program.seat == nullptr) {
        std::fputs("pellidrift: the compositor offers no seat, whose idleness --idle watches\n", stderr);
        return false;
    }
    const uint32_t timeout_ms = static_cast<uint32_t>(program.options.idle_seconds) * 1000u;
    if (program.idle_notifier != nullptr) {
        program.idle_notification =
            ext_idle_notifier_v1_get_idle_notification(program.idle_notifier, timeout_ms, program.seat);
        ext_idle_notification_v1_add_listener(program.idle_notification, &kIdleNotificationListener, &program);
        return true;
    }
#ifdef PELLIDRIFT_KDE_IDLE
    if (program.kde_idle != nullptr) {
        program.kde_idle_timeout = org_kde_kwin_idle_get_idle_timeout(program.kde_idle, program.seat, timeout_ms);
        org_kde_kwin_idle_timeout_add_listener(program.kde_idle_timeout, &kKdeIdleTimeoutListener, &program);
        return true;
    }
#endif
    return false;
}

}  // namespace

bool begin_mode(Program& program) {
    switch (program.options.mode) {
        case WaylandMode::window: make_surface(program, nullptr); return true;
        case WaylandMode::fullscreen: return true;
        case WaylandMode::wallpaper:
            if (program.layer_shell != nullptr) return true;
            std::fputs("pellidrift: the compositor offers no background layer (zwlr_layer_shell_v1), so "
                       "--wallpaper cannot work here\n",
                       stderr);
            return false;
        case WaylandMode::idle: return begin_idle_watch(program);
    }
    return false;
}

void end_mode(Program& program) {
    if (program.idle_notification != nullptr) ext_idle_notification_v1_destroy(program.idle_notification);
    program.idle_notification = nullptr;
#ifdef PELLIDRIFT_KDE_IDLE
    if (program.kde_idle_timeout != nullptr) org_kde_kwin_idle_timeout_release(program.kde_idle_timeout);
    program.kde_idle_timeout = nullptr;
#endif
}

}  // namespace wayland_shell
