#include "x11/run_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "posix/setting_options.h"
#include "settings/option_reader.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

std::string quoted(const std::string& value) { return quoted_for_message(value); }

// The program's own options, in the order of OwnId.
enum OwnId {
    root, window, fullscreen, help, help_letter, add_to_list, remove_from_list, fps, window_id, display, delay,
    wayland, x11
};
constexpr OwnOption kOwnOptions[] = {
    {"root", false},     {"window", false},     {"fullscreen", false},
    {"help", false},     {"h", false},          {"add-to-xscreensaver", false},
    {"remove-from-xscreensaver", false},        kFpsOption,
    {"window-id", true}, {"display", true},     kDelayOption,
    // The shell's choice, which the command pellidrift makes before this
    // program runs (linux/shell_choice.h).
    {"wayland", false},  {"x11", false},
};
constexpr OptionRules kRules{.single_dash_long = true,
                             .value_after_equals = true,
                             .settings_as_options = true,
                             .value_stops_at_an_option = true,
                             .unknown_takes_a_value = true};

// base 0: 0x... hexadecimal, else decimal; base 16: hexadecimal with or without 0x.
bool parse_window_id(const std::string& text, unsigned long& id, int base) {
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    id = std::strtoul(text.c_str(), &end, base);
    return *end == '\0' && errno == 0 && text[0] != '-';
}

}  // namespace

ParsedOptions parse_run_options(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    ParsedOptions parsed;
    RunOptions& options = parsed.options;
    bool root_given = false;
    bool window_given = false;
    bool have_window_id = false;
    unsigned long window_id_given = 0;
    SettingOptions setting_options;
    // Unknown options, each with the value taken with it (empty: none).
    std::vector<std::pair<std::string, std::string>> unknown;
    // What cannot be used, in order: the first stops a window of its own;
    // on an existing window each is passed over with a warning.
    std::vector<std::string> problems;

    for (const ReadArgument& argument : read_arguments(arguments, kOwnOptions, kRules)) {
        const std::string option = "--" + argument.name;
        const bool lacks_value = lacks_its_value(argument, kOwnOptions);
        auto flag = [&](bool& target) {
            if (argument.has_value) problems.push_back(option + " takes no value");
            else target = true;
        };
        switch (argument.kind) {
            case ReadArgument::Kind::stray: problems.push_back("unexpected argument " + quoted(argument.written)); continue;
            case ReadArgument::Kind::unknown: unknown.emplace_back(argument.written, argument.value); continue;
            case ReadArgument::Kind::setting: setting_options.take_setting(argument, lacks_value, problems); continue;
            case ReadArgument::Kind::own: break;
        }
        switch (static_cast<OwnId>(argument.own_index)) {
            case root: flag(root_given); break;
            case window: flag(window_given); break;
            case fullscreen: flag(options.fullscreen); break;
            case help:
            case help_letter: parsed.help = true; break;
            case add_to_list:
            case remove_from_list: {
                const ListCommand command = argument.own_index == add_to_list ? ListCommand::add : ListCommand::remove;
                if (argument.has_value)
                    problems.push_back(option + " takes no value");
                else if (parsed.list_command != ListCommand::none && parsed.list_command != command)
                    problems.push_back("--add-to-xscreensaver and --remove-from-xscreensaver exclude each other");
                else
                    parsed.list_command = command;
                break;
            }
            case fps: setting_options.take_fps(argument, problems); break;
            case window_id:
                if (lacks_value)
                    problems.push_back("--window-id needs a window id");
                else if (!parse_window_id(argument.value, window_id_given, 0) || window_id_given == 0)
                    problems.push_back("--window-id: " + quoted(argument.value) + " is not a window id");
                else
                    have_window_id = true;
                break;
            case display:
                if (lacks_value) problems.push_back("--display needs a display name");
                else options.display_name = argument.value;
                break;
            case delay: setting_options.take_delay(argument, lacks_value, problems); break;
            case wayland:
            case x11: {
                bool chosen = false;
                flag(chosen);
                break;
            }
        }
    }

    auto fail = [&](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    if (parsed.list_command != ListCommand::none && !parsed.help) {
        if (!problems.empty()) return fail(problems.front());
        for (const std::string& argument : arguments) {
            const std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
            if (name != "add-to-xscreensaver" && name != "remove-from-xscreensaver")
                return fail(std::string(parsed.list_command == ListCommand::add ? "--add-to-xscreensaver"
                                                                                : "--remove-from-xscreensaver") +
                            " takes no other options");
        }
        return parsed;
    }

    if (have_window_id) {
        options.target = TargetKind::existing_window;
        options.window_id = window_id_given;
    } else if (root_given && !window_given) {
        options.target = TargetKind::existing_window;
        unsigned long from_environment = 0;
        if (xscreensaver_window != nullptr && parse_window_id(xscreensaver_window, from_environment, 16))
            options.window_id = from_environment;
    }
    if (options.target == TargetKind::existing_window) options.fullscreen = false;

    // An option this version lacks stops a window of its own; under the
    // daemon, whose list may be older or edited by hand, it is passed over.
    for (const auto& [option, value] : unknown) {
        if (options.target == TargetKind::own_window) {
            problems.push_back("unknown option " + quoted(option));
        } else {
            parsed.warnings.push_back("unknown option " + quoted(option) +
                                      (value.empty() ? "" : " and its value " + quoted(value)) + " ignored");
        }
    }

    setting_options.finish(options.settings, problems);

    if (options.target == TargetKind::own_window) {
        if (!problems.empty()) return fail(problems.front());
    } else {
        // A hand-edited list of the daemon never stops the hack.
        for (const std::string& problem : problems) parsed.warnings.push_back(problem + "; passed over");
    }
    return parsed;
}

std::string usage_text() {
    std::string text =
        "usage: pellidrift [--window [--fullscreen] | --root | --window-id ID] [--display NAME]\n"
        "                  [--fps] [--delay MICROSECONDS] [--SETTING VALUE]...\n"
        "       pellidrift --add-to-xscreensaver | --remove-from-xscreensaver\n"
        "  --add-to-xscreensaver           list pellidrift --root in ~/.xscreensaver's programs\n"
        "  --remove-from-xscreensaver      take it out of that list again\n"
        "settings (see pellidrift(6)):\n";
    return text + setting_options_usage();
}

std::string error_line(const std::string& error) { return "pellidrift: " + error + " (see pellidrift --help)\n"; }

std::string warning_line(const std::string& warning) { return "pellidrift: warning: " + warning + "\n"; }
