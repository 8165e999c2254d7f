#pragma once
#include <span>
#include <string>
#include <vector>

#include "settings/setting_table.h"

// One reader of command lines for the programs that take options (the X11
// program and pellidrift-sim): it splits the arguments into the program's
// own options, the settings given as options, unknown options and stray
// words, each with its value, by the program's table of options and its
// rules; what each means, and every message, is the program's own.

// One of a program's own options: its name without dashes ("root",
// "size"; a one-letter name is written with one dash, "-h").
struct OwnOption {
    const char* name;
    bool takes_value;
};

struct OptionRules {
    // Long options with one dash too ("-root" as "--root"), as the
    // XScreenSaver daemon's old configurations write them.
    bool single_dash_long = false;
    // "--name=value" gives the value in the argument itself.
    bool value_after_equals = false;
    // Each setting is an option under its row's option name ("--dot-num").
    bool settings_as_options = false;
    // An option's value is the next argument unless that names one of the
    // program's own options or settings (so that an option missing its
    // value takes nothing from the next one); otherwise whatever it is.
    bool value_stops_at_an_option = false;
    // An unknown option takes the next argument as its value unless that
    // looks like an option (a negative number does not).
    bool unknown_takes_a_value = false;
};

struct ReadArgument {
    enum class Kind {
        own,      // own_index names it in the program's table
        setting,  // setting names its row
        unknown,  // looks like an option, but names none
        stray     // not an option at all
    };
    Kind kind = Kind::stray;
    std::string written;  // the argument as written
    std::string name;     // without its dashes and "=value"
    int own_index = -1;
    const SettingRow* setting = nullptr;
    bool has_value = false;     // a value was given or taken
    bool value_in_argument = false;  // ... after '=' in the argument itself
    std::string value;
};

// Whether the option, as read, lacks the value it takes.
bool lacks_its_value(const ReadArgument& argument, std::span<const OwnOption> own);

std::vector<ReadArgument> read_arguments(const std::vector<std::string>& arguments, std::span<const OwnOption> own,
                                         const OptionRules& rules);
