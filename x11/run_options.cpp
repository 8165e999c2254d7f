#include "x11/run_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

// The row of the setting whose option is exactly that name.
const SettingRow* find_option_row(const std::string& name) {
    for (const SettingRow& row : kSettingTable)
        if (name == row.option) return &row;
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(const std::string& value) { return quoted_for_message(value); }

// An argument after an unknown option is taken as its value unless it
// looks like an option itself (a negative number does not).
bool looks_like_a_value(const std::string& argument) {
    return argument.empty() || argument[0] != '-' ||
           (argument.size() > 1 && (is_digit(argument[1]) || argument[1] == '.'));
}

// One of this program's own options, with one or two dashes and perhaps
// "=VALUE".
bool names_an_option(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
    name = name.substr(0, name.find('='));
    for (const char* own : {"root", "window", "fullscreen", "help", "h", "add-to-xscreensaver",
                            "remove-from-xscreensaver", "fps", "window-id", "display", "delay"})
        if (name == own) return true;
    return find_option_row(name) != nullptr;
}

struct PendingSetting {
    const SettingRow* row;
    std::string value;
};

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
    bool root = false;
    bool window = false;
    bool have_window_id = false;
    unsigned long window_id = 0;
    std::vector<PendingSetting> pending;
    std::string delay;
    bool have_delay = false;
    // Unknown options, each with the value taken with it (empty: none).
    std::vector<std::pair<std::string, std::string>> unknown;
    // What cannot be used, in order: the first stops a window of its own;
    // on an existing window each is passed over with a warning.
    std::vector<std::string> problems;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') {
            problems.push_back("unexpected argument " + quoted(argument));
            continue;
        }
        std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
        std::string value;
        bool has_value = false;
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            has_value = true;
        }
        // The next argument is the value unless it is another of the
        // program's options, so that an option missing its value (a list
        // entry edited by hand) does not swallow the next one.
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= arguments.size() || names_an_option(arguments[i + 1])) return false;
            value = arguments[++i];
            return true;
        };
        auto flag = [&](bool& target) {
            if (has_value) problems.push_back("--" + name + " takes no value");
            else target = true;
        };

        if (name == "root") {
            flag(root);
        } else if (name == "window") {
            flag(window);
        } else if (name == "fullscreen") {
            flag(options.fullscreen);
        } else if (name == "help" || name == "h") {
            parsed.help = true;
        } else if (name == "add-to-xscreensaver" || name == "remove-from-xscreensaver") {
            const ListCommand command = name[0] == 'a' ? ListCommand::add : ListCommand::remove;
            if (has_value)
                problems.push_back("--" + name + " takes no value");
            else if (parsed.list_command != ListCommand::none && parsed.list_command != command)
                problems.push_back("--add-to-xscreensaver and --remove-from-xscreensaver exclude each other");
            else
                parsed.list_command = command;
        } else if (name == "fps") {
            if (has_value) problems.push_back("--fps takes no value");
            else pending.push_back({&setting_row(SettingId::showfps), "1"});
        } else if (name == "window-id") {
            if (!take_value())
                problems.push_back("--window-id needs a window id");
            else if (!parse_window_id(value, window_id, 0) || window_id == 0)
                problems.push_back("--window-id: " + quoted(value) + " is not a window id");
            else
                have_window_id = true;
        } else if (name == "display") {
            if (!take_value()) problems.push_back("--display needs a display name");
            else options.display_name = value;
        } else if (name == "delay") {
            if (!take_value()) {
                problems.push_back("--delay needs a number of microseconds");
            } else {
                delay = value;
                have_delay = true;
            }
        } else if (const SettingRow* row = find_option_row(name)) {
            if (!take_value()) problems.push_back("--" + name + " needs a value");
            else pending.push_back({row, value});
        } else {
            // Its value, if it has one as the next argument, goes with it.
            if (!has_value && i + 1 < arguments.size() && looks_like_a_value(arguments[i + 1]))
                value = arguments[++i];
            unknown.emplace_back(argument, value);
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
        options.window_id = window_id;
    } else if (root && !window) {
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

    if (have_delay) {
        int64_t microseconds = 0;
        if (parse_whole_integer(delay, microseconds) && microseconds >= 1 && microseconds <= INT32_MAX)
            options.settings.emplace_back(setting_row(SettingId::targetfps).name,
                                          std::to_string(std::max<int64_t>(1, 1000000 / microseconds)));
        else
            problems.push_back("--delay: " + quoted(delay) +
                               " is not a whole number of microseconds from 1 to 2147483647");
    }
    for (const PendingSetting& setting : pending) {
        if (const std::optional<std::string> text = given_setting_text(*setting.row, setting.value))
            options.settings.emplace_back(setting.row->name, *text);
        else
            problems.push_back(std::string("--") + setting.row->option + ": " + quoted(setting.value) + " is not " +
                               setting_kind_description(setting.row->kind));
    }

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
    for (const SettingRow& row : kSettingTable) {
        std::string line = std::string("  --") + row.option + " " + setting_value_word(row.kind);
        line.resize(std::max<std::size_t>(line.size() + 2, 34), ' ');
        text += line + row.help + "\n";
    }
    return text;
}

const char* setting_value_word(SettingKind kind) {
    switch (kind) {
        case SettingKind::signed_int: return "INTEGER";
        case SettingKind::count: return "COUNT";
        case SettingKind::colour: return "#RRGGBB|NUMBER";
        case SettingKind::real: return "NUMBER";
    }
    return "";
}

std::string error_line(const std::string& error) { return "pellidrift: " + error + " (see pellidrift --help)\n"; }

std::string warning_line(const std::string& warning) { return "pellidrift: warning: " + warning + "\n"; }
