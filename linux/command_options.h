#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "posix/setting_options.h"
#include "settings/option_reader.h"

// The options of the one command, `pellidrift`: every option of the X11
// program and of the Wayland client, each with the shell it applies to.
// The settings (--dot-num and the rest) apply to both and come from the
// settings table.
enum class OptionShell {
    choice,  // chooses the shell: --wayland, --x11 (and --help)
    both,
    x11,
    wayland
};

struct CommandOption {
    OwnOption option;
    const char* value_word;  // the value's word in the usage text; null: takes none
    OptionShell shell;
    const char* help;        // lines for the usage text, '\n' between them; null: not listed
};

inline constexpr CommandOption kCommandOptions[] = {
    {{"wayland", false}, nullptr, OptionShell::choice, "the Wayland client, whatever the session"},
    {{"x11", false}, nullptr, OptionShell::choice, "the X11 program, whatever the session"},
    {{"help", false}, nullptr, OptionShell::choice, "this text (also -h)"},
    {{"h", false}, nullptr, OptionShell::choice, nullptr},
    {{"window", false}, nullptr, OptionShell::both, "a window of its own (the default); Esc or\n"
     "closing it ends it"},
    {{"fullscreen", false}, nullptr, OptionShell::both,
     "the saver: full screen (every output on\n"
     "Wayland), the pointer hidden; input ends it\n"
     "(Wayland: a key, a button, moving the pointer;\n"
     "X11: Esc, or sustained keys or motion)"},
    {kFpsOption, nullptr, OptionShell::both, "show the frame rate (--showfps 1)"},
    {kDelayOption, "MICROSECONDS", OptionShell::both, "one frame per that time (--targetfps\n"
     "1000000 / MICROSECONDS)"},
    {{"idle", true}, "SECONDS", OptionShell::wayland,
     "wait without a surface; show the saver when\n"
     "the seat has been idle that long, end it at\n"
     "input, and wait again"},
    {{"wallpaper", false}, nullptr, OptionShell::wayland,
     "the field on the background layer of every\n"
     "output, under the windows, taking no input"},
    {{"root", false}, nullptr, OptionShell::x11,
     "draw on $XSCREENSAVER_WINDOW, else on the\n"
     "root window (the XScreenSaver hack)"},
    {{"window-id", true}, "ID", OptionShell::x11, "draw on that window (0x... or decimal)"},
    {{"display", true}, "NAME", OptionShell::x11, "the X display, instead of $DISPLAY"},
    {{"add-to-xscreensaver", false}, nullptr, OptionShell::x11, "list pellidrift --root in the programs of\n"
     "~/.xscreensaver"},
    {{"remove-from-xscreensaver", false}, nullptr, OptionShell::x11, "take it out of that list again"},
};

// The options as the option reader takes them, in the same order.
inline constexpr std::array<OwnOption, std::size(kCommandOptions)> kCommandOwnOptions = [] {
    std::array<OwnOption, std::size(kCommandOptions)> own{};
    for (std::size_t i = 0; i < own.size(); ++i) own[i] = kCommandOptions[i].option;
    return own;
}();

// The rules the two programs read their arguments by: one or two leading
// dashes, a value after '=' or as the next argument unless that is an
// option, the settings as options.
inline constexpr OptionRules kCommandOptionRules{.single_dash_long = true,
                                                 .value_after_equals = true,
                                                 .settings_as_options = true,
                                                 .value_stops_at_an_option = true,
                                                 .unknown_takes_a_value = true};

// The usage text of `pellidrift --help`: every option under the shell it
// applies to, then the settings. Built without Wayland, it says so at the end.
std::string command_usage_text(bool wayland_built);
