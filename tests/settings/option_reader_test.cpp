// The command-line reader both programs use: own options, settings as
// options, unknown options and stray words, each with its value, under each
// program's rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/option_reader.h"

namespace {

constexpr OwnOption kOwn[] = {{"root", false}, {"h", false}, {"size", true}, {"window-id", true}};

// What each argument read as, in one line: kind, name, value.
std::vector<std::string> shown(const std::vector<std::string>& arguments, const OptionRules& rules) {
    std::vector<std::string> lines;
    for (const ReadArgument& a : read_arguments(arguments, kOwn, rules)) {
        std::string line;
        switch (a.kind) {
            case ReadArgument::Kind::own: line = std::string("own ") + kOwn[a.own_index].name; break;
            case ReadArgument::Kind::setting: line = std::string("setting ") + a.setting->name; break;
            case ReadArgument::Kind::unknown: line = "unknown " + a.name; break;
            case ReadArgument::Kind::stray: line = "stray " + a.written; break;
        }
        if (a.has_value) line += (a.value_in_argument ? " =" : " ") + a.value;
        if (lacks_its_value(a, kOwn)) line += " (no value)";
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(OptionReader, TheDaemonsRules) {
    const OptionRules rules{.single_dash_long = true,
                            .value_after_equals = true,
                            .settings_as_options = true,
                            .value_stops_at_an_option = true,
                            .unknown_takes_a_value = true};
    EXPECT_EQ(shown({"-root", "--dot-num", "400", "--size=3x4", "-window-id", "0x20"}, rules),
              (Lines{"own root", "setting dot_num 400", "own size =3x4", "own window-id 0x20"}));
    // A value is the next argument unless that names an option of the program.
    EXPECT_EQ(shown({"--dot-num", "--root", "--size", "-dot-size=3"}, rules),
              (Lines{"setting dot_num (no value)", "own root", "own size (no value)", "setting dot_size =3"}));
    EXPECT_EQ(shown({"--radius1", "-inf", "--size", "--bogus"}, rules),
              (Lines{"setting radius1 -inf", "own size --bogus"}));
    // An unknown option takes what looks like a value after it.
    EXPECT_EQ(shown({"--tilt", "-5", "--a", "x", "--b", "--c", ".5", "--d=e", "f"}, rules),
              (Lines{"unknown tilt -5", "unknown a x", "unknown b", "unknown c .5", "unknown d =e", "stray f"}));
    EXPECT_EQ(shown({"-", "word", "--", "--dot-num"}, rules),
              (Lines{"stray -", "stray word", "unknown ", "setting dot_num (no value)"}));
    EXPECT_EQ(shown({"--root=1"}, rules), (Lines{"own root =1"}));
}

TEST(OptionReader, TwoDashesAndTheNextArgumentWhateverItIs) {
    const OptionRules rules{};
    EXPECT_EQ(shown({"--size", "--root", "-h", "--h", "-root", "--size=3x4", "--dot-num", "5"}, rules),
              (Lines{"own size --root", "own h", "unknown h", "unknown root", "unknown size=3x4", "unknown dot-num",
                     "stray 5"}));
    EXPECT_EQ(shown({"--window-id"}, rules), (Lines{"own window-id (no value)"}));
    EXPECT_EQ(shown({"--window-id", "-3"}, rules), (Lines{"own window-id -3"}));
}

}  // namespace
