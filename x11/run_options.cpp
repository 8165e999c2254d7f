#include "x11/run_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum class ValueKind { signed_int, unsigned_int, colour, real };

struct SettingOption {
    const char* setting;
    const char* option;
    ValueKind kind;
};

// The thirteen settings as options, in the settings' own order.
constexpr SettingOption kSettingOptions[] = {
    {"targetfps", "targetfps", ValueKind::signed_int},  {"showfps", "showfps", ValueKind::signed_int},
    {"showcpu", "showcpu", ValueKind::signed_int},      {"dot_num", "dot-num", ValueKind::unsigned_int},
    {"dot_size", "dot-size", ValueKind::unsigned_int},  {"color1", "color1", ValueKind::colour},
    {"color2", "color2", ValueKind::colour},            {"radius1", "radius1", ValueKind::real},
    {"radius2", "radius2", ValueKind::real},            {"sott", "sott", ValueKind::real},
    {"spri", "spri", ValueKind::real},                  {"minstartspd", "minstartspd", ValueKind::real},
    {"maxstartspd", "maxstartspd", ValueKind::real},
};

const SettingOption* find_setting_option(const std::string& name) {
    for (const SettingOption& option : kSettingOptions)
        if (name == option.option) return &option;
    return nullptr;
}

bool all_digits(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// A whole decimal number within [low, high], with an optional sign.
bool whole_number_in(const std::string& text, long long low, long long high, long long& value) {
    const char* digits = text.c_str();
    if (*digits == '-' || *digits == '+') ++digits;
    if (!all_digits(digits) || std::strlen(digits) > 12) return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// #RRGGBB as the COLORREF number (red in the low byte); false for other texts.
bool hash_colour(const std::string& text, unsigned long& colourref) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned long rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return false;
        rgb = rgb * 16 + static_cast<unsigned long>(digit);
    }
    colourref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// The setting's text for an option value; false when it is not a valid value.
bool setting_text(ValueKind kind, const std::string& value, std::string& text) {
    long long number = 0;
    text = value;
    switch (kind) {
        case ValueKind::signed_int:
            return whole_number_in(value, INT32_MIN, INT32_MAX, number);
        case ValueKind::unsigned_int:
            return value[0] != '-' && whole_number_in(value, 0, UINT32_MAX, number);
        case ValueKind::colour: {
            unsigned long colourref = 0;
            if (hash_colour(value, colourref)) {
                text = std::to_string(colourref);
                return true;
            }
            return value[0] != '-' && whole_number_in(value, 0, 0xFFFFFF, number);
        }
        case ValueKind::real: {
            if (value.empty() || std::isspace(static_cast<unsigned char>(value[0]))) return false;
            char* end = nullptr;
            errno = 0;
            const double real = std::strtod(value.c_str(), &end);
            return *end == '\0' && errno == 0 && std::isfinite(real) &&
                   value.find_first_of("xXnN") == std::string::npos;
        }
    }
    return false;
}

struct PendingSetting {
    const SettingOption* option;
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

    auto fail = [&](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') return fail("unexpected argument '" + argument + "'");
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
        } else if (name == "fps") {
            if (has_value) return fail("--fps takes no value");
            pending.push_back({find_setting_option("showfps"), "1"});
        } else if (name == "window-id") {
            if (!take_value()) return fail("--window-id needs a window id");
            if (!parse_window_id(value, window_id, 0) || window_id == 0)
                return fail("--window-id: '" + value + "' is not a window id");
            have_window_id = true;
        } else if (name == "display") {
            if (!take_value()) return fail("--display needs a display name");
            options.display_name = value;
        } else if (name == "delay") {
            if (!take_value()) return fail("--delay needs a number of microseconds");
            delay = value;
            have_delay = true;
        } else if (const SettingOption* option = find_setting_option(name)) {
            if (!take_value()) return fail("--" + name + " needs a value");
            pending.push_back({option, value});
        } else {
            return fail("unknown option '" + argument + "'");
        }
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

    if (have_delay) {
        long long microseconds = 0;
        if (whole_number_in(delay, 1, INT32_MAX, microseconds))
            options.settings.emplace_back("targetfps", std::to_string(std::max(1LL, 1000000 / microseconds)));
        else if (options.target == TargetKind::own_window)
            return fail("--delay: '" + delay + "' is not a whole number of microseconds from 1");
    }
    for (const PendingSetting& setting : pending) {
        std::string text;
        const bool valid = setting_text(setting.option->kind, setting.value, text);
        if (!valid && options.target == TargetKind::own_window)
            return fail(std::string("--") + setting.option->option + ": '" + setting.value + "' is not " +
                        (setting.option->kind == ValueKind::real          ? "a finite number"
                         : setting.option->kind == ValueKind::colour      ? "a colour (#RRGGBB or 0 to 16777215)"
                         : setting.option->kind == ValueKind::unsigned_int ? "a whole number from 0"
                                                                           : "a whole number"));
        options.settings.emplace_back(setting.option->setting, text);
    }
    return parsed;
}

std::string usage_text() {
    std::string text =
        "usage: pellidrift [--window [--fullscreen] | --root | --window-id ID] [--display NAME]\n"
        "                  [--fps] [--delay MICROSECONDS] [--SETTING VALUE]...\n"
        "settings (see pellidrift(6)):\n";
    for (const SettingOption& option : kSettingOptions) {
        text += std::string("  --") + option.option;
        switch (option.kind) {
            case ValueKind::signed_int: text += " INTEGER\n"; break;
            case ValueKind::unsigned_int: text += " COUNT\n"; break;
            case ValueKind::colour: text += " #RRGGBB|COLORREF\n"; break;
            case ValueKind::real: text += " NUMBER\n"; break;
        }
    }
    return text;
}
