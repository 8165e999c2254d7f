// The X11 program's arguments and environment: run mode and target window,
// option texts to settings, and the errors of a window of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/saver_engine.h"
#include "tests/engine/fake_platform.h"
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

TEST(RunOptions, OptionTextsBecomeSettingTexts) {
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
        {{"--dot-num", "4294967295"}, {{"dot_num", "4294967295"}}},
    };
    for (const SettingCase& c : cases) {
        const ParsedOptions parsed = parse_run_options(c.arguments, nullptr);
        EXPECT_EQ(parsed.error, "") << c.arguments[0];
        EXPECT_EQ(parsed.options.settings, c.settings) << c.arguments[0];
    }
}

struct BadValueCase {
    std::vector<std::string> arguments;
    const char* message;    // part of the error in a window of its own
    Settings under_daemon;  // what the same values give on the daemon's window
};

TEST(RunOptions, BadValuesAreErrorsInAWindowAndStoredTextsUnderTheDaemon) {
    const BadValueCase cases[] = {
        {{"--dot-num", "many"}, "--dot-num: 'many' is not a whole number from 0", {{"dot_num", "many"}}},
        {{"--dot-num", "-1"}, "--dot-num", {{"dot_num", "-1"}}},
        {{"--dot-num", "4294967296"}, "--dot-num", {{"dot_num", "4294967296"}}},
        {{"--dot-size", "12px"}, "--dot-size", {{"dot_size", "12px"}}},
        {{"--targetfps", "2147483648"},
         "--targetfps: '2147483648' is not a whole number",
         {{"targetfps", "2147483648"}}},
        {{"--showfps", ""}, "--showfps", {{"showfps", ""}}},
        {{"--color1", "#12345"}, "a colour", {{"color1", "#12345"}}},
        {{"--color1", "16777216"}, "--color1", {{"color1", "16777216"}}},
        {{"--radius1", "inf"}, "--radius1: 'inf' is not a finite number", {{"radius1", "inf"}}},
        {{"--radius2", "nan"}, "--radius2", {{"radius2", "nan"}}},
        {{"--sott", "0x10"}, "--sott", {{"sott", "0x10"}}},
        {{"--spri", "1e400"}, "--spri", {{"spri", "1e400"}}},
        {{"--spri", " 5"}, "--spri", {{"spri", " 5"}}},
        {{"--minstartspd", "5,5"}, "--minstartspd", {{"minstartspd", "5,5"}}},
        {{"--delay", "0"}, "--delay: '0' is not a whole number of microseconds from 1", {}},
        {{"--delay", "soon"}, "--delay", {}},
    };
    for (const BadValueCase& c : cases) {
        const ParsedOptions in_window = parse_run_options(c.arguments, nullptr);
        EXPECT_NE(in_window.error.find(c.message), std::string::npos) << c.arguments[0] << ": " << in_window.error;
        std::vector<std::string> on_root = c.arguments;
        on_root.push_back("--root");
        const ParsedOptions under_daemon = parse_run_options(on_root, "0x400007");
        EXPECT_EQ(under_daemon.error, "") << c.arguments[0];
        EXPECT_EQ(under_daemon.options.settings, c.under_daemon) << c.arguments[0];
    }
}

TEST(RunOptions, MalformedArgumentsAreErrorsInEveryMode) {
    const std::vector<std::string> cases[] = {
        {"--dot-num"},        {"--bogus"},        {"stray"},          {"--window-id"},
        {"--window-id", "0"}, {"--window-id", "0x"}, {"--window-id", "-3"}, {"--root=1"},
        {"--fps=1"},          {"--display"},       {"-"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        EXPECT_NE(parse_run_options(arguments, nullptr).error, "") << arguments[0];
        std::vector<std::string> on_root = arguments;
        on_root.insert(on_root.begin(), "--root");
        EXPECT_NE(parse_run_options(on_root, nullptr).error, "") << arguments[0];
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
        EXPECT_EQ(parsed.options.settings, (Settings{{name, text}})) << option;
        EXPECT_NE(usage_text().find("  " + option + " "), std::string::npos) << option;
    }
}

}  // namespace
