// The X11 program's arguments and environment: run mode and target window,
// option texts to settings, and the errors of a window of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/saver_engine.h"
#include "tests/engine/fake_platform.h"
#include "tests/settings/given_values.h"
#include "x11/run_options.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct TargetCase {
    std::vector<std::string> arguments;
    const char* xscreensaver_window;
    TargetKind target;
    unsigned long window_id;
    bool fullscreen;
};

TEST(RunOptions, ArgumentsAndEnvironmentChooseTheWindow) {
    const TargetCase cases[] = {
        {{}, nullptr, TargetKind::own_window, 0, false},
        {{}, "0x400007", TargetKind::own_window, 0, false},
        {{"--window"}, nullptr, TargetKind::own_window, 0, false},
        {{"-window", "-fullscreen"}, nullptr, TargetKind::own_window, 0, true},
        {{"--fullscreen"}, nullptr, TargetKind::own_window, 0, true},
        {{"--root"}, nullptr, TargetKind::existing_window, 0, false},
        {{"-root"}, "0x400007", TargetKind::existing_window, 0x400007, false},
        {{"--root"}, "400007", TargetKind::existing_window, 0x400007, false},
        {{"--root"}, "garbage", TargetKind::existing_window, 0, false},
        {{"--root", "--fullscreen"}, nullptr, TargetKind::existing_window, 0, false},
        {{"--root", "--window-id", "0x1e00003"}, "0x400007", TargetKind::existing_window, 0x1e00003, false},
        {{"-window-id", "0x1e00003"}, nullptr, TargetKind::existing_window, 0x1e00003, false},
        {{"--window-id=123"}, nullptr, TargetKind::existing_window, 123, false},
        {{"--window", "--window-id", "0x20"}, nullptr, TargetKind::existing_window, 0x20, false},
        {{"--window", "--root"}, "0x400007", TargetKind::own_window, 0, false},
    };
    for (const TargetCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        const ParsedOptions parsed = parse_run_options(c.arguments, c.xscreensaver_window);
        EXPECT_EQ(parsed.error, "") << shown;
        EXPECT_EQ(parsed.options.target, c.target) << shown;
        EXPECT_EQ(parsed.options.window_id, c.window_id) << shown;
        EXPECT_EQ(parsed.options.fullscreen, c.fullscreen) << shown;
    }
}

struct SettingCase {
    std::vector<std::string> arguments;
    Settings settings;  // in a window of its own
};

TEST(RunOptions, OptionTextsBecomeSettingValues) {
    const SettingCase cases[] = {
        {{"--dot-num", "400"}, {{"dot_num", "400"}}},
        {{"-dot-num=400", "--dot-size", "7"}, {{"dot_num", "400"}, {"dot_size", "7"}}},
        {{"--fps"}, {{"showfps", "1"}}},
        {{"--showcpu", "1", "--targetfps", "-5"}, {{"showcpu", "1"}, {"targetfps", "-5"}}},
        {{"--delay", "20000"}, {{"targetfps", "50"}}},
        {{"--delay", "3000000"}, {{"targetfps", "1"}}},
        {{"--color1", "#7d7d64"}, {{"color1", "6585725"}}},
        {{"--color2=#FF0000"}, {{"color2", "255"}}},
        {{"--color2", "16777215"}, {{"color2", "16777215"}}},
        {{"--radius1", "72.5", "--radius2", "1e2", "--sott", "-3"},
         {{"radius1", "72.5"}, {"radius2", "1e2"}, {"sott", "-3"}}},
        {{"--spri", "0", "--minstartspd", ".5", "--maxstartspd", "4"},
         {{"spri", "0"}, {"minstartspd", ".5"}, {"maxstartspd", "4"}}},
    };
    for (const SettingCase& c : cases) {
        const ParsedOptions parsed = parse_run_options(c.arguments, nullptr);
        EXPECT_EQ(parsed.error, "") << c.arguments[0];
        EXPECT_EQ(parsed.options.settings, values_of(c.settings)) << c.arguments[0];
    }
}

struct BadValueCase {
    std::vector<std::string> arguments;
    const char* message;  // the error in a window of its own, and the warning on the daemon's window
};

// A value that is not one of its setting's kind and range is refused the
// same way everywhere: it stops a window of its own, and on the daemon's
// window, which must keep running, it is passed over with that line.
TEST(RunOptions, BadValuesAreErrorsInAWindowAndPassedOverUnderTheDaemon) {
    const BadValueCase cases[] = {
        {{"--dot-num", "many"}, "--dot-num: 'many' is not a whole number from 0 to 2147483647"},
        {{"--dot-num", "-1"}, "--dot-num: '-1' is not a whole number from 0 to 2147483647"},
        {{"--dot-num", "4294967296"}, "--dot-num: '4294967296' is not a whole number from 0 to 2147483647"},
        {{"--dot-num", "3000000000"}, "--dot-num: '3000000000' is not a whole number from 0 to 2147483647"},
        {{"--dot-size", "12px"}, "--dot-size: '12px' is not a whole number from 0 to 2147483647"},
        {{"--targetfps", "2147483648"},
         "--targetfps: '2147483648' is not a whole number from -2147483648 to 2147483647"},
        {{"--showfps", ""}, "--showfps: '' is not a whole number from -2147483648 to 2147483647"},
        {{"--color1", "#12345"}, "--color1: '#12345' is not a colour (#RRGGBB or 0 to 16777215)"},
        {{"--color1", "16777216"}, "--color1: '16777216' is not a colour (#RRGGBB or 0 to 16777215)"},
        {{"--radius1", "inf"}, "--radius1: 'inf' is not a finite number (decimal, within the range of a double)"},
        {{"--radius2", "nan"}, "--radius2: 'nan' is not a finite number (decimal, within the range of a double)"},
        {{"--sott", "0x10"}, "--sott: '0x10' is not a finite number (decimal, within the range of a double)"},
        {{"--spri", "1e400"}, "--spri: '1e400' is not a finite number (decimal, within the range of a double)"},
        {{"--spri", " 5"}, "--spri: ' 5' is not a finite number (decimal, within the range of a double)"},
        {{"--minstartspd", "5,5"},
         "--minstartspd: '5,5' is not a finite number (decimal, within the range of a double)"},
        {{"--delay", "0"}, "--delay: '0' is not a whole number of microseconds from 1 to 2147483647"},
        {{"--delay", "soon"}, "--delay: 'soon' is not a whole number of microseconds from 1 to 2147483647"},
    };
    for (const BadValueCase& c : cases) {
        const ParsedOptions in_window = parse_run_options(c.arguments, nullptr);
        EXPECT_EQ(in_window.error, c.message) << c.arguments[0];
        EXPECT_TRUE(in_window.warnings.empty()) << c.arguments[0];
        std::vector<std::string> on_root = c.arguments;
        on_root.push_back("--root");
        const ParsedOptions under_daemon = parse_run_options(on_root, "0x400007");
        EXPECT_EQ(under_daemon.error, "") << c.arguments[0];
        EXPECT_EQ(under_daemon.warnings, std::vector<std::string>{std::string(c.message) + "; passed over"})
            << c.arguments[0];
        EXPECT_EQ(under_daemon.options.settings, values_of(Settings{})) << c.arguments[0];
        EXPECT_EQ(under_daemon.options.target, TargetKind::existing_window) << c.arguments[0];
    }
}

// What cannot be used at all stops a window of its own; on the daemon's
// window (--root before or after it) the hack draws anyway, so that a list
// entry edited by hand never leaves the screen black.
TEST(RunOptions, MalformedArgumentsAreErrorsInAWindowAndPassedOverUnderTheDaemon) {
    struct MalformedCase {
        std::vector<std::string> arguments;
        const char* message;
    };
    const MalformedCase cases[] = {
        {{"--dot-num"}, "--dot-num needs a value"},
        {{"--dot-num", "--fps"}, "--dot-num needs a value"},  // the next option is not its value
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--window-id"}, "--window-id needs a window id"},
        {{"--window-id", "0"}, "--window-id: '0' is not a window id"},
        {{"--window-id", "0x"}, "--window-id: '0x' is not a window id"},
        {{"--window-id", "-3"}, "--window-id: '-3' is not a window id"},
        {{"--window-id", "--fps"}, "--window-id needs a window id"},
        {{"--root=1"}, "--root takes no value"},
        {{"--fps=1"}, "--fps takes no value"},
        {{"--display"}, "--display needs a display name"},
        {{"-"}, "unexpected argument '-'"},
        {{"--delay"}, "--delay needs a number of microseconds"},
    };
    for (const MalformedCase& c : cases) {
        const ParsedOptions in_window = parse_run_options(c.arguments, nullptr);
        EXPECT_EQ(in_window.error, c.message) << c.arguments[0];
        std::vector<std::string> root_first = c.arguments;
        root_first.insert(root_first.begin(), "--root");
        std::vector<std::string> root_last = c.arguments;
        root_last.push_back("--root");
        for (const std::vector<std::string>& arguments : {root_first, root_last}) {
            const ParsedOptions under_daemon = parse_run_options(arguments, "0x400007");
            EXPECT_EQ(under_daemon.error, "") << c.arguments[0];
            EXPECT_EQ(under_daemon.options.target, TargetKind::existing_window) << c.arguments[0];
            EXPECT_EQ(under_daemon.options.window_id, 0x400007u) << c.arguments[0];
            ASSERT_FALSE(under_daemon.warnings.empty()) << c.arguments[0];
            EXPECT_EQ(under_daemon.warnings.back(), std::string(c.message) + "; passed over") << c.arguments[0];
        }
    }
}

struct RangeCase {
    const char* option;
    const char* value;
    bool valid;  // in a window of its own
};

// Each setting's values at the ends of its type's range and just past them:
// 32-bit signed display settings, 32-bit signed counts from 0, 24-bit
// colours, finite doubles. Under the daemon a value out of range is passed over.
TEST(RunOptions, EachSettingTakesExactlyTheRangeOfItsType) {
    const RangeCase cases[] = {
        {"targetfps", "-2147483648", true},
        {"targetfps", "2147483647", true},
        {"targetfps", "-2147483649", false},
        {"targetfps", "2147483648", false},
        {"targetfps", "00000000000000000060", true},
        {"targetfps", "99999999999999999999999", false},
        {"showfps", "2147483647", true},
        {"showfps", "2147483648", false},
        {"showcpu", "-2147483648", true},
        {"showcpu", "-2147483649", false},
        {"dot-num", "0", true},
        {"dot-num", "+7", true},
        {"dot-num", "2147483647", true},
        {"dot-num", "2147483648", false},
        {"dot-num", "4294967295", false},
        {"dot-num", "18446744073709551616", false},
        {"dot-num", "-1", false},
        {"dot-num", "-2147483648", false},
        {"dot-num", "+", false},
        {"dot-size", "0", true},
        {"dot-size", "2147483647", true},
        {"dot-size", "2147483648", false},
        {"dot-size", "4294967295", false},
        {"dot-size", "-1", false},
        {"color1", "0", true},
        {"color1", "16777215", true},
        {"color1", "16777216", false},
        {"color2", "4294967295", false},
        {"color2", "-1", false},
        {"radius1", "1.7976931348623157e308", true},
        {"radius1", "-1.7976931348623157e308", true},
        {"radius1", "1.8e308", false},
        {"radius1", "-1e400", false},
        {"radius1", "1e99999999999", false},
        {"radius2", "4.9e-324", true},
        {"radius2", "1e-400", true},  // too small for a double: read as 0, as a stored text would be
        {"radius2", "inf", false},
        {"sott", "-inf", false},
        {"sott", "infinity", false},
        {"spri", "nan", false},
        {"spri", "-NaN", false},
        {"minstartspd", "nan(1)", false},
        {"minstartspd", "0x1p3", false},
        {"maxstartspd", "1e309", false},
        {"maxstartspd", "-0", true},
    };
    for (const RangeCase& c : cases) {
        std::string setting = c.option;
        for (char& ch : setting)
            if (ch == '-') ch = '_';
        const std::vector<std::string> arguments = {std::string("--") + c.option, c.value};
        const std::string shown = arguments[0] + " " + c.value;
        const ParsedOptions in_window = parse_run_options(arguments, nullptr);
        if (c.valid) {
            EXPECT_EQ(in_window.error, "") << shown;
            EXPECT_EQ(in_window.options.settings, values_of((Settings{{setting, c.value}}))) << shown;
        } else {
            EXPECT_EQ(in_window.error.rfind(arguments[0] + ": '" + c.value + "' is not ", 0), 0u)
                << shown << ": " << in_window.error;
        }
        for (const std::vector<std::string>& target :
             {std::vector<std::string>{"--root"}, std::vector<std::string>{"--window-id", "0x20"}}) {
            std::vector<std::string> on_existing = target;
            on_existing.insert(on_existing.end(), arguments.begin(), arguments.end());
            const ParsedOptions under_daemon = parse_run_options(on_existing, "0x400007");
            EXPECT_EQ(under_daemon.error, "") << target[0] << " " << shown;
            EXPECT_EQ(under_daemon.options.settings, values_of(c.valid ? Settings{{setting, c.value}} : Settings{}))
                << target[0] << " " << shown;
            EXPECT_EQ(under_daemon.warnings.size(), c.valid ? 0u : 1u) << target[0] << " " << shown;
        }
    }
}

struct UnknownOptionCase {
    std::vector<std::string> arguments;
    const char* error;                  // in a window of its own
    std::vector<std::string> warnings;  // on an existing window
    Settings settings;                  // on an existing window
};

// An option this version lacks (with the value that follows it, if any)
// stops a window of its own but only warns on the daemon's window, where a
// list entry written for another version must not stop the hack.
TEST(RunOptions, UnknownOptionsAreErrorsInAWindowAndWarningsOnAnExistingWindow) {
    const UnknownOptionCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'", {"unknown option '--bogus' ignored"}, {}},
        {{"-shadows", "3", "--dot-num", "5"},
         "unknown option '-shadows'",
         {"unknown option '-shadows' and its value '3' ignored"},
         {{"dot_num", "5"}}},
        {{"--bogus", "--dot-num", "5"}, "unknown option '--bogus'", {"unknown option '--bogus' ignored"},
         {{"dot_num", "5"}}},
        {{"--bogus=x", "7"},  // its value is given: 7 is a stray
         "unexpected argument '7'",
         {"unknown option '--bogus=x' and its value 'x' ignored", "unexpected argument '7'; passed over"},
         {}},
        {{"--tilt", "-5", "--fps"},
         "unknown option '--tilt'",
         {"unknown option '--tilt' and its value '-5' ignored"},
         {{"showfps", "1"}}},
        {{"--a", "x", "--b", "--c", ".5"},
         "unknown option '--a'",
         {"unknown option '--a' and its value 'x' ignored", "unknown option '--b' ignored",
          "unknown option '--c' and its value '.5' ignored"},
         {}},
        {{"--bell\a", "v\n"}, "unknown option '--bell\\x07'",
         {"unknown option '--bell\\x07' and its value 'v\\x0a' ignored"}, {}},
    };
    for (const UnknownOptionCase& c : cases) {
        const std::string shown = c.arguments[0];
        const ParsedOptions in_window = parse_run_options(c.arguments, nullptr);
        EXPECT_EQ(in_window.error, c.error) << shown;
        EXPECT_TRUE(in_window.warnings.empty()) << shown;

        // --root after the options, --window-id before them: the target
        // decides, wherever it is named.
        std::vector<std::string> on_root = c.arguments;
        on_root.push_back("--root");
        std::vector<std::string> on_window_id = {"--window-id", "0x20"};
        on_window_id.insert(on_window_id.end(), c.arguments.begin(), c.arguments.end());
        for (const std::vector<std::string>& arguments : {on_root, on_window_id}) {
            const ParsedOptions under_daemon = parse_run_options(arguments, "0x400007");
            if (c.warnings.empty()) {
                EXPECT_NE(under_daemon.error, "") << shown;
                continue;
            }
            EXPECT_EQ(under_daemon.error, "") << shown;
            EXPECT_EQ(under_daemon.options.target, TargetKind::existing_window) << shown;
            EXPECT_EQ(under_daemon.warnings, c.warnings) << shown;
            EXPECT_EQ(under_daemon.options.settings, values_of(c.settings)) << shown;
        }
    }
}

// What the program prints: one line each, the error with a hint of --help.
TEST(RunOptions, AnErrorIsOneLineWithAHintOfHelp) {
    EXPECT_EQ(error_line(parse_run_options({"--window", "--dot-num", "2147483648"}, nullptr).error),
              "pellidrift: --dot-num: '2147483648' is not a whole number from 0 to 2147483647 "
              "(see pellidrift --help)\n");
    EXPECT_EQ(error_line(parse_run_options({"--dot-size=-1"}, nullptr).error),
              "pellidrift: --dot-size: '-1' is not a whole number from 0 to 2147483647 (see pellidrift --help)\n");
    EXPECT_EQ(error_line(parse_run_options({"--bogus"}, nullptr).error),
              "pellidrift: unknown option '--bogus' (see pellidrift --help)\n");
    EXPECT_EQ(warning_line(parse_run_options({"--root", "--bogus", "1"}, nullptr).warnings.at(0)),
              "pellidrift: warning: unknown option '--bogus' and its value '1' ignored\n");
    // A value that holds line breaks or other control characters still
    // makes one line.
    const std::vector<std::string> cases[] = {
        {"--radius1", "1\n2"}, {"--color1", "\r#ffffff"}, {"stray\nline"}, {"--window-id", "0x1\n"},
        {"--delay", "\x1b[2J"}, {"--sott", std::string(5000, '9') + "\n"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ParsedOptions parsed = parse_run_options(arguments, nullptr);
        ASSERT_NE(parsed.error, "") << arguments[0];
        const std::string line = error_line(parsed.error);
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), line.size() - 1) << line;
    }
}

TEST(RunOptions, EverySettingOfAnEngineHasAnOption) {
    pd_test::FakePlatform fake;
    SaverEngine engine(fake.services);
    Settings settings;
    engine.visit_settings(
        [](const char* name, const char* text, void* context) {
            static_cast<Settings*>(context)->emplace_back(name, text);
        },
        &settings);
    ASSERT_EQ(settings.size(), 13u);
    for (const auto& [name, text] : settings) {
        std::string option = "--" + name;
        for (char& c : option)
            if (c == '_') c = '-';
        const ParsedOptions parsed = parse_run_options({option, text}, nullptr);
        EXPECT_EQ(parsed.error, "") << option << " " << text;
        EXPECT_EQ(parsed.options.settings, values_of((Settings{{name, text}}))) << option;
        EXPECT_NE(usage_text().find("  " + option + " "), std::string::npos) << option;
    }
}

}  // namespace

// --add-to-xscreensaver and --remove-from-xscreensaver stand alone.
TEST(RunOptions, XScreenSaverListCommandsStandAlone) {
    EXPECT_EQ(parse_run_options({"--add-to-xscreensaver"}, nullptr).list_command, ListCommand::add);
    EXPECT_EQ(parse_run_options({"-remove-from-xscreensaver"}, nullptr).list_command, ListCommand::remove);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--add-to-xscreensaver", "--fps"}, {"--root", "--remove-from-xscreensaver"},
          {"--add-to-xscreensaver=1"}, {"--add-to-xscreensaver", "--remove-from-xscreensaver"},
          {"--add-to-xscreensaver", "extra"}})
        EXPECT_FALSE(parse_run_options(arguments, nullptr).error.empty()) << arguments.back();
    EXPECT_NE(usage_text().find("--add-to-xscreensaver"), std::string::npos);
    EXPECT_NE(usage_text().find("--remove-from-xscreensaver"), std::string::npos);
}
