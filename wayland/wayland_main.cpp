// run_wayland: the saver as a Wayland client, in a window of its own
// or full screen on every output. The main thread reads the connection's
// default queue (outputs, the seat's input, the toplevels' configures) and
// starts, restarts and stops one engine per surface; each engine's render
// thread draws and commits its surface, reading its buffers' and frame
// callbacks' events on a queue of its own (wayland_presenter). The pieces
// are in wayland_program.h.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "posix/settings_file.h"
#include "wayland/wayland_options.h"
#include "wayland/run_wayland.h"
#include "wayland/wayland_program.h"

using namespace wayland_shell;

namespace {

bool stdout_written() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::fclose(stdout) == 0; }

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
    if (!begin_mode(*program)) {
        tear_down(*program);
        return 1;
    }

    const int exit_code = run_until_closed(*program);
    tear_down(*program);
    program.reset();
    if (ending_signal != 0) die_of(ending_signal);
    return exit_code;
}
