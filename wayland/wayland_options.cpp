#include "wayland/wayland_options.h"

#include "posix/setting_options.h"
#include "settings/option_reader.h"
#include "settings/setting_text.h"

namespace {

enum OwnId { window, fullscreen, help, help_letter, fps, delay, wayland, x11 };
constexpr OwnOption kOwnOptions[] = {
    {"window", false}, {"fullscreen", false}, {"help", false}, {"h", false}, kFpsOption, kDelayOption,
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
    bool fullscreen_given = false;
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
        const auto flag = [&](bool& target) {
            if (argument.has_value) problems.push_back("--" + argument.name + " takes no value");
            else target = true;
        };
        bool ignored = false;
        switch (static_cast<OwnId>(argument.own_index)) {
            case window: flag(ignored); break;
            case fullscreen: flag(fullscreen_given); break;
            case help:
            case help_letter: parsed.help = true; break;
            case fps: setting_options.take_fps(argument, problems); break;
            case delay: setting_options.take_delay(argument, lacks_value, problems); break;
            case wayland:
            case x11: flag(ignored); break;
        }
    }
    setting_options.finish(parsed.options.settings, problems);
    if (fullscreen_given) parsed.options.mode = WaylandMode::fullscreen;
    if (!problems.empty()) parsed.error = problems.front();
    return parsed;
}

std::string wayland_usage_text() {
    return "usage: pellidrift-wayland [--window | --fullscreen] [--fps] [--delay MICROSECONDS] [--SETTING VALUE]...\n"
           "  --window                        a window of its own (the default)\n"
           "  --fullscreen                    the saver on every output; a key, a button or moving\n"
           "                                  the pointer ends it\n"
           "settings (see pellidrift(6)):\n" +
           setting_options_usage();
}
