// pellidrift: the one command of the Linux shells. It chooses the Wayland
// client or the X11 program (also the XScreenSaver hack) from its arguments
// and the session's environment (linux/shell_choice.h) and runs it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "linux/command_options.h"
#include "linux/shell_choice.h"
#include "x11/run_x11.h"
#if PELLIDRIFT_WITH_WAYLAND
#include "wayland/run_wayland.h"
#endif

namespace {

constexpr bool kWaylandBuilt = PELLIDRIFT_WITH_WAYLAND != 0;

// Whether all that was written to stdout got there: a full disk or a
// closed stdout is a failure, with nothing more said.
bool stdout_written() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::fclose(stdout) == 0; }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ShellEnvironment environment{std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"),
                                       std::getenv("XSCREENSAVER_WINDOW")};
    const ShellChoice choice = choose_shell(arguments, environment, kWaylandBuilt);
    if (choice.help) {
        std::fputs(command_usage_text(kWaylandBuilt).c_str(), stdout);
        return stdout_written() ? 0 : 1;
    }
    if (!choice.refusal.empty()) {
        std::fputs(choice.refusal.c_str(), stderr);
        return choice.exit_code;
    }
#if PELLIDRIFT_WITH_WAYLAND
    if (choice.shell == LinuxShell::wayland) return run_wayland(arguments);
#endif
    return run_x11(arguments);
}
