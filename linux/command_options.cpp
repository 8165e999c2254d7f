/*
 * Builds the usage text: a fixed synopsis, then the option table filtered once per shell, each
 * group under its own heading, then the settings' help. The groups keep the table's order, and
 * nothing is printed here; the caller gets one string.
 */
#include "linux/command_options.h"

#include <algorithm>

#include "posix/setting_options.h"

namespace {

// "  --name WORD" padded to the column where the settings' help begins too.
constexpr std::size_t kHelpColumn = 34;

std::string option_lines(const CommandOption& option) {
    std::string line = std::string("  --") + option.option.name;
    if (option.value_word != nullptr) line += std::string(" ") + option.value_word;
    // At least two blanks part the head from its help: "  --fps" (7 characters) is padded to 34,
    // while a head of 33 grows to 35 and pushes its first help line one column right.
    line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
    std::string text;
    for (const char c : std::string(option.help)) {
        if (c == '\n') {
            text += line + "\n";
            // Continuation lines start at the help column, however long the head was.
            line = std::string(kHelpColumn, ' ');
        } else {
            line += c;
        }
    }
    // The last help line is still pending here, so help texts need no final line feed.
    return text + line + "\n";
}

std::string options_of(OptionShell shell) {
    std::string text;
    // A null help keeps an option out of the usage.
    for (const CommandOption& option : kCommandOptions)
        if (option.shell == shell && option.help != nullptr) text += option_lines(option);
    return text;
}

}  // namespace

std::string command_usage_text(bool wayland_built) {
    std::string text =
        "usage: pellidrift [--window | --fullscreen | --idle SECONDS | --wallpaper]\n"
        "                  [--wayland | --x11] [--fps] [--delay MICROSECONDS]\n"
        "                  [--SETTING VALUE]...\n"
        "       pellidrift --root | --window-id ID [--display NAME] [--fps]\n"
        "                  [--delay MICROSECONDS] [--SETTING VALUE]...\n"
        "       pellidrift --add-to-xscreensaver | --remove-from-xscreensaver\n"
        "It speaks Wayland where the session offers it ($WAYLAND_DISPLAY) and X11\n"
        "otherwise; under XScreenSaver (--root, --window-id, $XSCREENSAVER_WINDOW)\n"
        "it is the X11 hack. Settings come from ~/.config/pellidrift/settings;\n"
        "options win over it.\n"
        "where it runs:\n" +
        options_of(OptionShell::choice) + "on Wayland and X11:\n" + options_of(OptionShell::both) +
        "on Wayland only:\n" + options_of(OptionShell::wayland) + "on X11 only:\n" + options_of(OptionShell::x11) +
        "settings, on Wayland and X11 (see pellidrift(6)):\n" + setting_options_usage();
    // Only this note depends on the build; the Wayland options are listed either way.
    if (!wayland_built) text += "This pellidrift is built without Wayland: it is the X11 program alone.\n";
    return text;
}
