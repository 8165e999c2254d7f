#include "posix/setting_options.h"

#include <algorithm>
#include <cstdint>

#include "settings/setting_text.h"

void SettingOptions::take_setting(const ReadArgument& argument, bool lacks_value, std::vector<std::string>& problems) {
    if (lacks_value) problems.push_back("--" + argument.name + " needs a value");
    else pending_.push_back({argument.setting, argument.value});
}

void SettingOptions::take_fps(const ReadArgument& argument, std::vector<std::string>& problems) {
    if (argument.has_value) problems.push_back("--fps takes no value");
    else pending_.push_back({&setting_row(SettingId::showfps), "1"});
}

void SettingOptions::take_delay(const ReadArgument& argument, bool lacks_value, std::vector<std::string>& problems) {
    if (lacks_value) {
        problems.push_back("--delay needs a number of microseconds");
    } else {
        delay_text_ = argument.value;
        have_delay_ = true;
    }
}

void SettingOptions::finish(std::vector<SettingValue>& settings, std::vector<std::string>& problems) const {
    if (have_delay_) {
        int64_t microseconds = 0;
        if (parse_whole_integer(delay_text_, microseconds) && microseconds >= 1 && microseconds <= INT32_MAX)
            settings.push_back({.id = SettingId::targetfps,
                                .integer = static_cast<int32_t>(std::max<int64_t>(1, 1000000 / microseconds))});
        else
            problems.push_back("--delay: " + quoted_for_message(delay_text_) +
                               " is not a whole number of microseconds from 1 to 2147483647");
    }
    for (const Pending& setting : pending_) {
        if (const std::optional<SettingValue> value = given_setting_value(*setting.row, setting.value))
            settings.push_back(*value);
        else
            problems.push_back(std::string("--") + setting.row->option + ": " + quoted_for_message(setting.value) +
                               " is not " + setting_kind_description(setting.row->kind));
    }
}

std::string setting_options_usage() {
    std::string text;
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
