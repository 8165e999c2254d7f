/*
 * Turns the command line into a WaylandOptions: read_arguments sorts the arguments into kinds by
 * the table and rules here, and one loop hands settings, --fps and --delay to a SettingOptions and
 * handles the rest itself. Problems gather in a list rather than stopping the loop, and the mode
 * is settled only after the last argument, so the order of the mode options does not matter. The
 * caller must look at help and error before using the options.
 */
#include "wayland/wayland_options.h"

#include "posix/setting_options.h"
#include "settings/option_reader.h"
#include "settings/setting_text.h"

namespace {

// Each value is the index of its entry in kOwnOptions, so the two lists must keep the same order:
// idle is 7, and kOwnOptions[7] is "idle". An entry added to one alone makes the switch below act
// on the wrong option.
enum OwnId { window, fullscreen, help, help_letter, fps, delay, wallpaper, idle, wayland, x11 };
constexpr OwnOption kOwnOptions[] = {
    {"window", false}, {"fullscreen", false}, {"help", false},   {"h", false},
    kFpsOption,        kDelayOption,          {"wallpaper", false}, {"idle", true},
    // The shell's choice, which the command pellidrift makes before this
    // program runs (linux/shell_choice.h).
    {"wayland", false}, {"x11", false},
};
constexpr OptionRules kRules{.single_dash_long = true,
                             .value_after_equals = true,
                             .settings_as_options = true,
                             .value_stops_at_an_option = true,
                             .unknown_takes_a_value = true};

}  // namespace

ParsedWaylandOptions parse_wayland_options(const std::vector<std::string>& arguments) {
    ParsedWaylandOptions parsed;
    SettingOptions setting_options;
    std::vector<std::string> problems;
    bool window_given = false;
    bool fullscreen_given = false;
    bool wallpaper_given = false;
    bool idle_given = false;
    for (const ReadArgument& argument : read_arguments(arguments, kOwnOptions, kRules)) {
        const bool lacks_value = lacks_its_value(argument, kOwnOptions);
        switch (argument.kind) {
            case ReadArgument::Kind::stray:
                problems.push_back("unexpected argument " + quoted_for_message(argument.written));
                continue;
            case ReadArgument::Kind::unknown:
                problems.push_back("unknown option " + quoted_for_message(argument.written));
                continue;
            case ReadArgument::Kind::setting: setting_options.take_setting(argument, lacks_value, problems); continue;
            case ReadArgument::Kind::own: break;
        }
        // A flag written with a value, as --wallpaper=1, is a problem and leaves its target false,
        // so it does not count as a mode given.
        const auto flag = [&](bool& target) {
            if (argument.has_value) problems.push_back("--" + argument.name + " takes no value");
            else target = true;
        };
        switch (static_cast<OwnId>(argument.own_index)) {
            case window: flag(window_given); break;
            case fullscreen: flag(fullscreen_given); break;
            case help:
            // Reading goes on after --help, but run_wayland tests help before error, so --help
            // beside a bad option still prints the usage.
            case help_letter: parsed.help = true; break;
            case fps: setting_options.take_fps(argument, problems); break;
            case delay: setting_options.take_delay(argument, lacks_value, problems); break;
            case wallpaper: flag(wallpaper_given); break;
            case idle: {
                int64_t seconds = 0;
                // The range is checked on the 64-bit value, before the cast to int could cut it. A
                // refused value leaves idle_seconds as it was, and the problem recorded keeps the
                // run from starting.
                if (lacks_value)
                    problems.push_back("--idle needs a number of seconds");
                else if (!parse_whole_integer(argument.value, seconds) || seconds < kIdleSecondsLeast ||
                         seconds > kIdleSecondsMost)
                    problems.push_back("--idle: " + quoted_for_message(argument.value) +
                                       " is not a whole number of seconds from 1 to 86400");
                else
                    parsed.options.idle_seconds = static_cast<int>(seconds);
                idle_given = true;
                break;
            }
            case wayland:
            case x11: {
                // Thrown away: the flag is read only so that a value given to it is reported.
                bool chosen = false;
                flag(chosen);
                break;
            }
        }
    }
    setting_options.finish(parsed.options.settings, problems);
    // With --window and --fullscreen both given, full screen wins, since window is merely the
    // default left in place.
    if (fullscreen_given) parsed.options.mode = WaylandMode::fullscreen;
    if (wallpaper_given) parsed.options.mode = WaylandMode::wallpaper;
    if (idle_given) parsed.options.mode = WaylandMode::idle;
    // The wallpaper and the idle watch are modes of their own.
    const int modes = int{window_given || fullscreen_given} + int{wallpaper_given} + int{idle_given};
    // --window and --fullscreen count as one, so together they pass; --fullscreen --idle 60 makes
    // 2 and is refused. More than one means that --wallpaper or --idle was given, so the message
    // names an option really used.
    if (modes > 1)
        problems.push_back(std::string(wallpaper_given ? "--wallpaper" : "--idle") + " goes with no other of " +
                           "--window, --fullscreen, --wallpaper and --idle");
    // Only the earliest problem is told, so a clash of modes, added last, shows when nothing else
    // was wrong.
    if (!problems.empty()) parsed.error = problems.front();
    return parsed;
}

// The bounds of --idle are written out here and in the parser's message, so a change to
// kIdleSecondsLeast or kIdleSecondsMost must be made in both texts too.
std::string wayland_usage_text() {
    return "usage: pellidrift-wayland [--window | --fullscreen | --wallpaper | --idle SECONDS] [--fps]\n"
           "                          [--delay MICROSECONDS] [--SETTING VALUE]...\n"
           "  --window                        a window of its own (the default)\n"
           "  --fullscreen                    the saver on every output; a key, a button or moving\n"
           "                                  the pointer ends it\n"
           "  --wallpaper                     the field as the background of every output, under the\n"
           "                                  windows; it takes no input\n"
           "  --idle SECONDS                  waits in the foreground; once the seat has been idle\n"
           "                                  SECONDS (1 to 86400), the saver as --fullscreen, until\n"
           "                                  input; then waits again\n"
           "settings (see pellidrift(6)):\n" +
           setting_options_usage();
}
