#pragma once
#include <string>
#include <vector>

// Which of the two programs `pellidrift` runs: the X11 program (also the
// XScreenSaver hack) or the Wayland client. The choice reads only the
// arguments and three environment variables, so it is a pure function.
enum class LinuxShell { x11, wayland };

// The environment the choice reads; null for a variable that is not set.
struct ShellEnvironment {
    const char* wayland_display = nullptr;      // $WAYLAND_DISPLAY: a Wayland session
    const char* wayland_socket = nullptr;       // $WAYLAND_SOCKET: a compositor's own client
    const char* xscreensaver_window = nullptr;  // $XSCREENSAVER_WINDOW: the daemon's window
};

struct ShellChoice {
    LinuxShell shell = LinuxShell::x11;
    // The command's usage is printed instead of a run.
    bool help = false;
    // Not empty: nothing runs; this one line (ending in a newline) goes to
    // stderr and the command ends with exit_code.
    std::string refusal;
    int exit_code = 0;
};

// The choice, in this order:
//   --help (or -h) anywhere: the usage, whatever else is given;
//   --wayland and --x11 together: refused (2);
//   an X11 option (--root, --window-id, --display, --add-to-xscreensaver,
//   --remove-from-xscreensaver): X11, which under the daemon is the hack as
//   ever, and refused (2) with --wayland;
//   --wayland: Wayland (refused, 1, when the program is built without it);
//   --x11: X11;
//   $XSCREENSAVER_WINDOW set: X11;
//   a Wayland session ($WAYLAND_DISPLAY not empty, or $WAYLAND_SOCKET) and
//   the program built with Wayland: Wayland; else X11.
// A Wayland option (--idle, --wallpaper) where X11 is chosen is refused
// (1) with the reason, except under the daemon (--root, --window-id), where
// the hack passes over what it does not know, as it always has.
// Options are read by the programs' own rules (one or two dashes, a value
// after '=' or as the next argument, never another option), so that an
// argument means here what it means to the program that runs.
ShellChoice choose_shell(const std::vector<std::string>& arguments, const ShellEnvironment& environment,
                         bool wayland_built);
