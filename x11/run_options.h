#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "posix/setting_options.h"
#include "settings/setting_table.h"

// How the X11 program runs, from its arguments and environment.
enum class TargetKind {
    own_window,      // --window (the default): a window of its own
    existing_window  // --root or --window-id: a window someone else made (the daemon's, the root)
};

struct RunOptions {
    TargetKind target = TargetKind::own_window;
    // existing_window: the window to draw on; 0 is the screen's root window.
    unsigned long window_id = 0;
    bool fullscreen = false;   // own_window only: covers the primary monitor
    std::string display_name;  // --display; empty for $DISPLAY
    // Settings from the options, in order, each read once as the value of
    // its kind; they are applied after the settings file, so they win over it.
    std::vector<SettingValue> settings;
};

// --add-to-xscreensaver and --remove-from-xscreensaver: the list of hacks
// in ~/.xscreensaver edited instead of a run.
enum class ListCommand { none, add, remove };

struct ParsedOptions {
    RunOptions options;
    bool help = false;
    // Given alone: any other argument with it is an error.
    ListCommand list_command = ListCommand::none;
    // Not empty: the arguments cannot be used; one line for the user.
    std::string error;
    // Arguments passed over on an existing window (unknown options), one
    // line each.
    std::vector<std::string> warnings;
};

// Reads the arguments (without the program name). Every option takes one or
// two leading dashes; a value follows as the next argument or after '='.
// xscreensaver_window is $XSCREENSAVER_WINDOW (null when unset): --root
// draws there, else on the root window; --window-id wins over both.
//
// Settings: --NAME VALUE for each of the thirteen settings, NAME being the
// setting's name with '-' for '_' (--dot-num 400, --targetfps 30, --color1
// '#7d7d64'); --fps is --showfps 1; --delay MICROSECONDS sets the target
// frame rate to one frame per that time (1000000 / MICROSECONDS, at least
// 1). A value is read as given_setting_value reads it (a colour is the
// stored number, red in the low byte, or #RRGGBB). An option's value is
// the next argument unless that is another of the program's options, so an
// option missing its value takes nothing from the next one.
//
// In a window of its own the first argument that cannot be used (a value
// that is no value of its setting, an option missing its value, an unknown
// option...) is the error. On an existing window (under the daemon, whose
// list may be old or edited by hand) nothing stops the hack: each such
// argument is passed over with a warning, and an unknown option's next
// argument, unless it looks like an option, is taken as its value and
// passed over with it.
ParsedOptions parse_run_options(const std::vector<std::string>& arguments, const char* xscreensaver_window);

// The usage text of --help, listing every option.
std::string usage_text();

// What the program prints on stderr for an error of the arguments: one
// line, with a hint of --help.
std::string error_line(const std::string& error);
// ... and for a warning: one line.
std::string warning_line(const std::string& warning);
