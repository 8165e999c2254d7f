#include "x11/run_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "settings/setting_table.h"
#include "x11/colour_text.h"

namespace {

// The row of the setting whose option is exactly that name.
const SettingRow* find_option_row(const std::string& name) {
    for (const SettingRow& row : kSettingTable)
        if (name == row.option) return &row;
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number within [low, high], with an optional sign; any
// number of digits (leading zeros included).
bool whole_number_in(const std::string& text, long long low, long long high, long long& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    if (at == text.size()) return false;
    // Past the limit every further digit only grows the number, which is
    // then out of every range.
    constexpr long long kBeyondEveryRange = 1LL << 40;
    long long magnitude = 0;
    for (; at < text.size(); ++at) {
        if (!is_digit(text[at])) return false;
        magnitude = std::min(kBeyondEveryRange, magnitude * 10 + (text[at] - '0'));
    }
    value = negative ? -magnitude : magnitude;
    return value >= low && value <= high;
}

// A decimal number that a double holds: strtod's reading of the whole text
// is finite (a number beyond the double range overflows to infinity; one
// too small for it rounds toward 0, as it is read anyway), and the text is
// none of the forms that strtod takes but the stored text's reading does
// not (leading blanks, hexadecimal, "inf", "nan").
bool finite_decimal(const std::string& value) {
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0]))) return false;
    if (value.find_first_of("xXnN") != std::string::npos) return false;
    char* end = nullptr;
    const double real = std::strtod(value.c_str(), &end);
    return *end == '\0' && std::isfinite(real);
}

// The setting's text for an option value; false when it is not a valid value.
bool setting_text(SettingKind kind, const std::string& value, std::string& text) {
    long long number = 0;
    text = value;
    const SettingRange range = option_range(kind);
    switch (kind) {
        case SettingKind::signed_int:
        case SettingKind::count: return whole_number_in(value, range.low, range.high, number);
        case SettingKind::colour: {
            uint32_t colour_number = 0;
            if (parse_hash_colour(value, colour_number)) {
                text = std::to_string(colour_number);
                return true;
            }
            return whole_number_in(value, range.low, range.high, number);
        }
        case SettingKind::real: return finite_decimal(value);
    }
    return false;
}

// A value between quotes in a message of one line: control characters
// are shown as \xHH.
std::string quoted(const std::string& value) {
    std::string text = "'";
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text + "'";
}

// An argument after an unknown option is taken as its value unless it
// looks like an option itself (a negative number does not).
bool looks_like_a_value(const std::string& argument) {
    return argument.empty() || argument[0] != '-' ||
           (argument.size() > 1 && (is_digit(argument[1]) || argument[1] == '.'));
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

    auto fail = [&](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') return fail("unexpected argument " + quoted(argument));
        std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
        std::string value;
        bool has_value = false;
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            has_value = true;
        }
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= arguments.size()) return false;
            value = arguments[++i];
            return true;
        };
        auto flag = [&](bool& target) -> bool {
            if (has_value) return false;
            target = true;
            return true;
        };

        if (name == "root") {
            if (!flag(root)) return fail("--root takes no value");
        } else if (name == "window") {
            if (!flag(window)) return fail("--window takes no value");
        } else if (name == "fullscreen") {
            if (!flag(options.fullscreen)) return fail("--fullscreen takes no value");
        } else if (name == "help" || name == "h") {
            parsed.help = true;
        } else if (name == "add-to-xscreensaver" || name == "remove-from-xscreensaver") {
            if (has_value) return fail("--" + name + " takes no value");
            const ListCommand command = name[0] == 'a' ? ListCommand::add : ListCommand::remove;
            if (parsed.list_command != ListCommand::none && parsed.list_command != command)
                return fail("--add-to-xscreensaver and --remove-from-xscreensaver exclude each other");
            parsed.list_command = command;
        } else if (name == "fps") {
            if (has_value) return fail("--fps takes no value");
            pending.push_back({&setting_row(SettingId::showfps), "1"});
        } else if (name == "window-id") {
            if (!take_value()) return fail("--window-id needs a window id");
            if (!parse_window_id(value, window_id, 0) || window_id == 0)
                return fail("--window-id: " + quoted(value) + " is not a window id");
            have_window_id = true;
        } else if (name == "display") {
            if (!take_value()) return fail("--display needs a display name");
            options.display_name = value;
        } else if (name == "delay") {
            if (!take_value()) return fail("--delay needs a number of microseconds");
            delay = value;
            have_delay = true;
        } else if (const SettingRow* row = find_option_row(name)) {
            if (!take_value()) return fail("--" + name + " needs a value");
            pending.push_back({row, value});
        } else {
            // Its value, if it has one as the next argument, goes with it.
            if (!has_value && i + 1 < arguments.size() && looks_like_a_value(arguments[i + 1]))
                value = arguments[++i];
            unknown.emplace_back(argument, value);
        }
    }

    if (parsed.list_command != ListCommand::none && !parsed.help) {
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
        if (options.target == TargetKind::own_window) return fail("unknown option " + quoted(option));
        parsed.warnings.push_back("unknown option " + quoted(option) +
                                  (value.empty() ? "" : " and its value " + quoted(value)) + " ignored");
    }

    if (have_delay) {
        long long microseconds = 0;
        if (whole_number_in(delay, 1, INT32_MAX, microseconds))
            options.settings.emplace_back("targetfps", std::to_string(std::max(1LL, 1000000 / microseconds)));
        else if (options.target == TargetKind::own_window)
            return fail("--delay: " + quoted(delay) + " is not a whole number of microseconds from 1 to 2147483647");
    }
    for (const PendingSetting& setting : pending) {
        std::string text;
        const bool valid = setting_text(setting.row->kind, setting.value, text);
        if (!valid && options.target == TargetKind::own_window)
            return fail(std::string("--") + setting.row->option + ": " + quoted(setting.value) + " is not " +
                        setting_kind_description(setting.row->kind));
        options.settings.emplace_back(setting.row->name, text);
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

const char* setting_kind_description(SettingKind kind) {
    switch (kind) {
        case SettingKind::signed_int: return "a whole number from -2147483648 to 2147483647";
        case SettingKind::count: return "a whole number from 0 to 2147483647";
        case SettingKind::colour: return "a colour (#RRGGBB or 0 to 16777215)";
        case SettingKind::real: return "a finite number (decimal, within the range of a double)";
    }
    return "";
}

std::string error_line(const std::string& error) { return "pellidrift: " + error + " (see pellidrift --help)\n"; }

std::string warning_line(const std::string& warning) { return "pellidrift: warning: " + warning + "\n"; }
