/*
 * Walks a command line once, left to right, and turns each argument into one record, except that
 * an argument taken as the value of the one before it gets no record of its own. An argument is
 * first split into its dashes, its name and any value after '='. The name is then looked up among
 * the program's own options, then among the settings, and is unknown if neither has it. Only after
 * that is it decided whether the next argument is consumed. No message comes from here: a missing
 * value shows only as has_value staying false, which lacks_its_value reads.
 */
#include "settings/option_reader.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An argument after an unknown option is its value unless it looks like an
// option itself (a negative number does not).
bool looks_like_a_value(const std::string& argument) {
    // "-5" and "-.5" are values, and so is an empty argument; a lone "-" is not.
    return argument.empty() || argument[0] != '-' ||
           (argument.size() > 1 && (is_digit(argument[1]) || argument[1] == '.'));
}

const SettingRow* setting_option(const std::string& name) {
    for (const SettingRow& row : kSettingTable)
        if (name == row.option) return &row;
    return nullptr;
}

// An argument that begins with a dash and has more: its name, and where in
// the argument its value begins after '=' (npos: no value there).
struct OptionWords {
    std::string name;
    bool two_dashes = false;
    std::size_t value_at = std::string::npos;
};

bool option_words(const std::string& argument, const OptionRules& rules, OptionWords& words) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    words.two_dashes = argument[1] == '-';
    const std::size_t name_at = words.two_dashes ? 2 : 1;
    words.name = argument.substr(name_at);
    if (!rules.value_after_equals) return true;
    if (const std::size_t equals = words.name.find('='); equals != std::string::npos) {
        // Counted from the start of the argument, dashes included: in "--size=40" the name begins
        // at 2 and '=' is 4 further on, so the value begins at 7. The first '=' splits, so later
        // ones belong to the value, and "--size=" gives an empty value that still counts as given.
        words.value_at = name_at + equals + 1;
        words.name.resize(equals);
    }
    return true;
}

// The program's own option the words name; -1 for none. Without
// single_dash_long a long name takes two dashes and a one-letter name one.
int own_option(const OptionWords& words, std::span<const OwnOption> own, const OptionRules& rules) {
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (words.name != own[i].name) continue;
        // Without single_dash_long, "--root" and "-h" match while "-root" and "--h" do not.
        if (rules.single_dash_long || words.two_dashes == (std::strlen(own[i].name) > 1)) return static_cast<int>(i);
    }
    return -1;
}

const SettingRow* setting_named_by(const OptionWords& words, const OptionRules& rules) {
    if (!rules.settings_as_options || !(words.two_dashes || rules.single_dash_long)) return nullptr;
    return setting_option(words.name);
}

// Uses the same lookups as read_arguments, so the two agree on what an option is. An unknown one
// such as "-5" gives false and can still be taken as a value.
bool names_an_option(const std::string& argument, std::span<const OwnOption> own, const OptionRules& rules) {
    OptionWords words;
    if (!option_words(argument, rules, words)) return false;
    return own_option(words, own, rules) >= 0 || setting_named_by(words, rules) != nullptr;
}

}  // namespace

bool lacks_its_value(const ReadArgument& argument, std::span<const OwnOption> own) {
    // own_index is used only for the kind own, as it is -1 otherwise; the table must be the one
    // read_arguments was given.
    const bool takes_value = argument.kind == ReadArgument::Kind::setting ||
                             (argument.kind == ReadArgument::Kind::own && own[argument.own_index].takes_value);
    return takes_value && !argument.has_value;
}

std::vector<ReadArgument> read_arguments(const std::vector<std::string>& arguments, std::span<const OwnOption> own,
                                         const OptionRules& rules) {
    std::vector<ReadArgument> read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        ReadArgument argument;
        argument.written = arguments[i];
        OptionWords words;
        if (!option_words(argument.written, rules, words)) {
            read.push_back(std::move(argument));
            continue;
        }
        argument.name = words.name;
        if (words.value_at != std::string::npos) {
            argument.value = argument.written.substr(words.value_at);
            argument.has_value = true;
            argument.value_in_argument = true;
        }
        bool takes_value = false;
        // Own options come first, so one that shares a setting's name hides that setting.
        if ((argument.own_index = own_option(words, own, rules)) >= 0) {
            argument.kind = ReadArgument::Kind::own;
            takes_value = own[argument.own_index].takes_value;
        } else if ((argument.setting = setting_named_by(words, rules)) != nullptr) {
            argument.kind = ReadArgument::Kind::setting;
            takes_value = true;
        } else {
            argument.kind = ReadArgument::Kind::unknown;
            // takes_value stays false here, so the step below cannot take a second argument for
            // the same option.
            if (rules.unknown_takes_a_value && !argument.has_value && i + 1 < arguments.size() &&
                looks_like_a_value(arguments[i + 1])) {
                argument.value = arguments[++i];
                argument.has_value = true;
            }
        }
        // With value_stops_at_an_option, "--size --root" leaves "--size" without a value if
        // "--root" is an own option, and "--root" is read in the next round.
        if (takes_value && !argument.has_value && i + 1 < arguments.size() &&
            !(rules.value_stops_at_an_option && names_an_option(arguments[i + 1], own, rules))) {
            argument.value = arguments[++i];
            argument.has_value = true;
        }
        read.push_back(std::move(argument));
    }
    return read;
}
