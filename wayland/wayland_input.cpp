// The seat's input: in full screen (and the idle watch's saver), pointer
// motion counts for the input rule, and a button or a key ends the run; in a
// window, Escape closes it; the wallpaper takes none (its input region is
// empty, and it never has the keyboard's focus).
#include <linux/input-event-codes.h>
#include <unistd.h>

#include "wayland/wayland_program.h"

namespace wayland_shell {

namespace {

// Only sets a flag, which the main loop reads after dispatching: in --idle it becomes a hide
// through idle_watch.input_ended(), in the other modes that end at input it ends the program.
void end_full_screen_run(Program& program) {
    if (!program.ends_at_input()) return;
    program.run_finished = true;
}

void on_pointer_enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
    Program& program = *static_cast<Program*>(data);
    // Motion events name no surface, so the run entered is remembered here for on_pointer_motion.
    program.pointer_focus = surface_of(program, surface);
    // A null surface hides the cursor. The request must carry this enter's serial, and is made
    // again at each enter because the cursor's image is undefined after one.
    if (program.ends_at_input()) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void on_pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<Program*>(data)->pointer_focus = nullptr;
}
void on_pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {
    Program& program = *static_cast<Program*>(data);
    // Motion is dropped when the focus is no run of ours or the run has no engine yet to apply the
    // input rule.
    if (!program.ends_at_input() || program.pointer_focus == nullptr || !program.pointer_focus->engine) return;
    program.pointer_focus->engine->on_input();
}
void on_pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    // Presses alone count: letting go of a button that was already down when the saver appeared
    // ends nothing.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) end_full_screen_run(*static_cast<Program*>(data));
}
// These events are not used, but libwayland aborts when an event arrives whose listener entry is
// null, so each needs a handler.
void on_pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void on_pointer_frame(void*, wl_pointer*) {}
void on_pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void on_pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
// The last entry may stay null: its event is newer than version 5, the most the seat is bound at,
// so it is not sent.
const wl_pointer_listener kPointerListener{on_pointer_enter,       on_pointer_leave,     on_pointer_motion,
                                           on_pointer_button,      on_pointer_axis,      on_pointer_frame,
                                           on_pointer_axis_source, on_pointer_axis_stop, on_pointer_axis_discrete,
                                           nullptr};

// The descriptor belongs to the client once delivered; left open, each new keymap would leak one.
// The map itself is not needed, as on_key compares raw key codes.
void on_keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void on_keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Program& program = *static_cast<Program*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // The key is a Linux input code, so KEY_ESC matches the same physical key under any layout.
    // Where input ends the run any key does; a wallpaper falls through both tests.
    if (program.ends_at_input())
        end_full_screen_run(program);
    else if (program.options.mode == WaylandMode::window && key == KEY_ESC)
        program.closing = true;
}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{on_keymap, on_keyboard_enter, on_keyboard_leave,
                                             on_key,    on_modifiers,      on_repeat_info};

// Comes after the seat is bound and again whenever a device kind appears or goes. Each kind is
// compared with what is already held, so a repeated notice neither takes a second pointer nor
// releases one twice.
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
        // A released pointer sends no leave event, so the focus is cleared here; otherwise it
        // could outlive the surface it names.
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
}  // namespace

const wl_seat_listener kSeatListener{on_seat_capabilities, on_seat_name};

}  // namespace wayland_shell
