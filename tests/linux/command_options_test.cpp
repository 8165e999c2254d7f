// The command's table of options against the programs that read them: every
// option the table gives to X11 (or to both, or to the choice) is one the
// X11 program takes, and so for the Wayland program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/command_options.h"
#include "x11/run_options.h"
#if PELLIDRIFT_WITH_WAYLAND
#include "wayland/wayland_options.h"
#endif

namespace {

// The option as a user would give it, with a value it takes.
std::vector<std::string> given(const CommandOption& option) {
    std::vector<std::string> arguments{std::string("--") + option.option.name};
    const std::string name = option.option.name;
    if (name == "window-id") arguments.push_back("0x2a00003");
    else if (name == "display") arguments.push_back(":0");
    else if (option.option.takes_value) arguments.push_back("1000");
    return arguments;
}

// --help takes whatever is written after it: the usage is shown anyway.
bool is_help(const CommandOption& option) {
    return std::string(option.option.name) == "help" || std::string(option.option.name) == "h";
}

bool for_x11(OptionShell shell) { return shell != OptionShell::wayland; }

TEST(CommandOptions, TheX11ProgramTakesItsOptions) {
    for (const CommandOption& option : kCommandOptions) {
        if (!for_x11(option.shell)) continue;
        const ParsedOptions parsed = parse_run_options(given(option), nullptr);
        EXPECT_EQ(parsed.error, "") << option.option.name;
        EXPECT_TRUE(parsed.warnings.empty()) << option.option.name;
        // A flag given a value is refused, as the program's own flags are.
        if (!option.option.takes_value && !is_help(option)) {
            EXPECT_NE(parse_run_options({std::string("--") + option.option.name + "=1"}, nullptr).error, "")
                << option.option.name;
        }
    }
}

#if PELLIDRIFT_WITH_WAYLAND
TEST(CommandOptions, TheWaylandProgramTakesItsOptions) {
    for (const CommandOption& option : kCommandOptions) {
        if (option.shell == OptionShell::x11) continue;
        const ParsedWaylandOptions parsed = parse_wayland_options(given(option));
        EXPECT_EQ(parsed.error, "") << option.option.name;
        if (!option.option.takes_value && !is_help(option)) {
            EXPECT_NE(parse_wayland_options({std::string("--") + option.option.name + "=1"}).error, "")
                << option.option.name;
        }
    }
}
#endif

}  // namespace
