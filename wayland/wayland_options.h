#pragma once
#include <string>
#include <vector>

#include "settings/setting_table.h"

// How the Wayland program runs, from its arguments.
enum class WaylandMode {
    window,     // --window (the default): a toplevel window of its own
    fullscreen,  // --fullscreen: a full-screen surface on every output, ended by input
    wallpaper,   // --wallpaper: the field on the background layer of every output
    idle         // --idle SECONDS: no surface until the seat has been idle that long,
                 // then full screen as --fullscreen until input; and again
};

// --idle's bounds, in seconds: a second to a day.
constexpr int kIdleSecondsLeast = 1;
constexpr int kIdleSecondsMost = 86400;

struct WaylandOptions {
    WaylandMode mode = WaylandMode::window;
    int idle_seconds = 0;  // --idle's time
    // Settings from the options, in order, each read once; applied after
    // the settings file, so they win over it.
    std::vector<SettingValue> settings;
};

struct ParsedWaylandOptions {
    WaylandOptions options;
    bool help = false;
    // Not empty: the arguments cannot be used; one line for the user.
    std::string error;
};

// Reads the arguments (without the program name) by the X11 program's
// rules: one or two leading dashes, a value as the next argument or after
// '=', the settings as options with --fps and --delay (posix/setting_options.h).
// --window and --fullscreen choose the mode (both: full screen, as the X11
// program's --window --fullscreen); --wallpaper and --idle SECONDS (a whole
// number from 1 to 86400) go with no other mode. The first argument that cannot be used
// is the error.
ParsedWaylandOptions parse_wayland_options(const std::vector<std::string>& arguments);

// The usage text of --help, listing every option.
std::string wayland_usage_text();
