#pragma once
#include <string>
#include <vector>

#include "settings/option_reader.h"
#include "settings/setting_table.h"

// The settings given as options, which the X11 and Wayland programs take
// alike: --NAME VALUE for each of the thirteen settings (NAME being the
// setting's name with '-' for '_'), --fps for --showfps 1, and --delay
// MICROSECONDS for a target frame rate of one frame per that time
// (1000000 / MICROSECONDS, at least 1). A value is read as
// given_setting_value reads it. Each program lists "fps" and "delay" among
// its own options (kFpsOption, kDelayOption) and hands them here.
inline constexpr OwnOption kFpsOption{"fps", false};
inline constexpr OwnOption kDelayOption{"delay", true};

class SettingOptions {
public:
    // A setting read as an option; lacks_value as lacks_its_value says.
    void take_setting(const ReadArgument& argument, bool lacks_value, std::vector<std::string>& problems);
    void take_fps(const ReadArgument& argument, std::vector<std::string>& problems);
    void take_delay(const ReadArgument& argument, bool lacks_value, std::vector<std::string>& problems);
    // The values, in order: --delay's target frame rate, then each setting
    // in the order given; what cannot be read goes to problems, in that
    // order too.
    void finish(std::vector<SettingValue>& settings, std::vector<std::string>& problems) const;

private:
    struct Pending {
        const SettingRow* row;
        std::string value;
    };
    std::vector<Pending> pending_;
    std::string delay_text_;
    bool have_delay_ = false;
};

// The usage text's lines for the settings, one a setting:
// "  --NAME WORD" padded to a column, then the setting's help.
std::string setting_options_usage();

// The word that stands for a value of the kind in the usage text and the
// manual page.
const char* setting_value_word(SettingKind kind);
