// pellidrift-test-pointer: a pointer device of the test's own, through the
// compositor's virtual pointer protocol (the headless compositor has no real
// pointer, so this is how a test moves one and presses its button).
//
//   pellidrift-test-pointer move DX DY   relative motion by DX, DY (logical pixels)
//   pellidrift-test-pointer button       a press and a release of the left button
//   pellidrift-test-pointer serve        one device for as long as standard input
//                                        lasts: each line "move DX DY" or "button"
//                                        is done and answered with "done"
//
// Each action ends with a frame and waits for the compositor's roundtrip, so
// that the compositor has handled it when the tool answers or exits (0). A
// compositor without the protocol: one line, exit 1; bad arguments: exit 2.

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

uint32_t milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool parse_number(const char* text, double& value) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && value > -1e6 && value < 1e6;
}

// One action: "move DX DY" or "button" as words; false when they are neither.
bool act(zwlr_virtual_pointer_v1* pointer, int count, const char* const* words) {
    if (count == 3 && std::strcmp(words[0], "move") == 0) {
        double dx = 0, dy = 0;
        if (!parse_number(words[1], dx) || !parse_number(words[2], dy)) {
            return false;
        }
        zwlr_virtual_pointer_v1_motion(pointer, milliseconds(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    }
    if (count == 1 && std::strcmp(words[0], "button") == 0) {
        zwlr_virtual_pointer_v1_button(pointer, milliseconds(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, milliseconds(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    }
    return false;
}

int usage() {
    std::fputs("usage: pellidrift-test-pointer move DX DY | button | serve\n", stderr);
    return 2;
}

int lost(wl_display* display) {
    std::fprintf(stderr, "pellidrift-test-pointer: the compositor connection failed (%s)\n",
                 std::strerror(wl_display_get_error(display)));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool serve = argc == 2 && std::strcmp(argv[1], "serve") == 0;
    if (!serve && !(argc == 4 && std::strcmp(argv[1], "move") == 0) && !(argc == 2 && std::strcmp(argv[1], "button") == 0)) {
        return usage();
    }
    double ignored = 0;
    if (argc == 4 && (!parse_number(argv[2], ignored) || !parse_number(argv[3], ignored))) {
        return usage();
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("pellidrift-test-pointer: cannot connect to the Wayland display ($WAYLAND_DISPLAY)\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    if (wl_display_roundtrip(display) < 0) {
        return lost(display);
    }
    if (globals.manager == nullptr) {
        std::fputs("pellidrift-test-pointer: the compositor offers no virtual pointer "
                   "(zwlr_virtual_pointer_manager_v1)\n", stderr);
        if (globals.seat != nullptr) {
            wl_seat_destroy(globals.seat);
        }
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    int status = 0;
    if (serve) {
        if (wl_display_roundtrip(display) < 0) {
            return lost(display);
        }
        std::puts("ready");
        std::fflush(stdout);
        char line[256];
        while (std::fgets(line, sizeof line, stdin) != nullptr) {
            const char* words[4] = {};
            int count = 0;
            for (char* word = std::strtok(line, " \t\r\n"); word != nullptr; word = std::strtok(nullptr, " \t\r\n")) {
                if (count == 4) {
                    count = 0;  // too many words: no action
                    break;
                }
                words[count++] = word;
            }
            if (!act(pointer, count, words)) {
                std::fputs("pellidrift-test-pointer: not an action (move DX DY, or button)\n", stderr);
                status = 2;
                break;
            }
            if (wl_display_roundtrip(display) < 0) {
                return lost(display);
            }
            std::puts("done");
            std::fflush(stdout);
        }
    } else {
        act(pointer, argc - 1, argv + 1);
        if (wl_display_roundtrip(display) < 0) {
            return lost(display);
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (globals.seat != nullptr) {
        wl_seat_destroy(globals.seat);
    }
    wl_registry_destroy(registry);
    if (wl_display_roundtrip(display) < 0) {
        return lost(display);
    }
    wl_display_disconnect(display);
    return status;
}
