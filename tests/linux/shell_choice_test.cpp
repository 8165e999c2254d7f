// The one command's choice of shell, case by case, and its usage text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "linux/command_options.h"
#include "linux/shell_choice.h"
#include "settings/setting_table.h"

namespace {

// What a case expects: a shell to run, the usage, or a refusal (its exit
// status and a piece of its line).
struct Expected {
    enum Kind { x11, wayland, help, refused } kind;
    int exit_code = 0;
    const char* says = "";
};
constexpr Expected kX11{Expected::x11};
constexpr Expected kWayland{Expected::wayland};
constexpr Expected kHelp{Expected::help};

struct Case {
    std::vector<std::string> arguments;
    ShellEnvironment environment;
    bool wayland_built;
    Expected expected;
};

constexpr ShellEnvironment kNoSession{};
constexpr ShellEnvironment kWaylandSession{.wayland_display = "wayland-1"};
constexpr ShellEnvironment kDaemon{.xscreensaver_window = "0x2a00003"};
constexpr ShellEnvironment kDaemonOnWayland{.wayland_display = "wayland-1", .xscreensaver_window = "0x2a00003"};

const Case kCases[] = {
    // The session decides.
    {{}, kWaylandSession, true, kWayland},
    {{}, kNoSession, true, kX11},
    {{"--fullscreen", "--dot-num", "400"}, kWaylandSession, true, kWayland},
    {{"--window"}, kNoSession, true, kX11},
    {{}, {.wayland_display = ""}, true, kX11},  // set but empty: no session
    {{}, {.wayland_socket = "5"}, true, kWayland},
    {{}, kWaylandSession, false, kX11},  // built without Wayland: X11 (XWayland) alone
    // The daemon's hack, exactly as before, whatever the session.
    {{"--root"}, kWaylandSession, true, kX11},
    {{"-root"}, kWaylandSession, true, kX11},
    {{"--window-id", "0x2a00003"}, kWaylandSession, true, kX11},
    {{"--window-id=0x2a00003"}, kWaylandSession, true, kX11},
    {{"--root", "--dot-num", "400"}, kDaemonOnWayland, true, kX11},
    {{}, kDaemonOnWayland, true, kX11},
    {{"--fullscreen"}, kDaemon, true, kX11},
    // ... which passes over what it does not know, a Wayland option too.
    {{"--root", "--idle", "300"}, kWaylandSession, true, kX11},
    {{"--root", "--wallpaper"}, kNoSession, true, kX11},
    // Forced.
    {{"--x11"}, kWaylandSession, true, kX11},
    {{"-x11", "--fullscreen"}, kWaylandSession, true, kX11},
    {{"--wayland"}, kNoSession, true, kWayland},  // the Wayland program says what is missing
    {{"--wayland", "--fullscreen"}, kDaemon, true, kWayland},
    {{"--wayland"}, kNoSession, false, {Expected::refused, 1, "built without Wayland"}},
    {{"--wayland"}, kWaylandSession, false, {Expected::refused, 1, "built without Wayland"}},
    {{"--wayland", "--x11"}, kWaylandSession, true, {Expected::refused, 2, "--wayland and --x11 exclude each other"}},
    {{"--x11", "-wayland"}, kNoSession, true, {Expected::refused, 2, "--wayland and --x11 exclude each other"}},
    // X11's own options choose it, and do not go with --wayland.
    {{"--display", ":1"}, kWaylandSession, true, kX11},
    {{"--add-to-xscreensaver"}, kWaylandSession, true, kX11},
    {{"--remove-from-xscreensaver"}, kWaylandSession, true, kX11},
    {{"--wayland", "--root"}, kWaylandSession, true,
     {Expected::refused, 2, "--root is an X11 option and does not go with --wayland"}},
    {{"--window-id", "7", "--wayland"}, kWaylandSession, true,
     {Expected::refused, 2, "--window-id is an X11 option and does not go with --wayland"}},
    {{"--wayland", "--display=:0"}, kWaylandSession, true, {Expected::refused, 2, "--display is an X11 option"}},
    // Wayland's own options where X11 is chosen: one line, exit 1.
    {{"--idle", "300"}, kNoSession, true, {Expected::refused, 1, "--idle needs a Wayland session: $WAYLAND_DISPLAY is not set"}},
    {{"--wallpaper"}, kNoSession, true, {Expected::refused, 1, "--wallpaper needs a Wayland session"}},
    {{"--idle", "300"}, kWaylandSession, true, kWayland},
    {{"--wallpaper"}, kWaylandSession, true, kWayland},
    {{"--x11", "--idle", "300"}, kWaylandSession, true, {Expected::refused, 1, "--idle needs a Wayland session: --x11"}},
    {{"--idle=300"}, kDaemonOnWayland, true, {Expected::refused, 1, "$XSCREENSAVER_WINDOW is set"}},
    {{"--display", ":0", "--wallpaper"}, kWaylandSession, true,
     {Expected::refused, 1, "--wallpaper needs a Wayland session: --display is an X11 option"}},
    {{"--idle", "300"}, kWaylandSession, false, {Expected::refused, 1, "built without Wayland"}},
    {{"--idle"}, kNoSession, true, {Expected::refused, 1, "--idle needs a Wayland session"}},  // lacking its value
    // Arguments split as the programs split them: a value is never an
    // option, and a value that only looks like one is a value.
    {{"--display", "--wayland"}, kWaylandSession, true, {Expected::refused, 2, "--display is an X11 option"}},
    {{"--dot-num", "--idle", "300"}, kNoSession, true, {Expected::refused, 1, "--idle needs a Wayland session"}},
    {{"--color1=--wayland"}, kNoSession, true, kX11},
    {{"--bogus", "--wayland"}, kNoSession, true, kWayland},
    {{"--bogus", "wayland"}, kWaylandSession, true, kWayland},
    {{"wayland", "x11", "root"}, kWaylandSession, true, kWayland},  // stray words: the program says so
    {{"---wayland"}, kNoSession, true, kX11},  // three dashes name no option
    // --help wins over everything, as the programs' --help did.
    {{"--help"}, kWaylandSession, true, kHelp},
    {{"-h"}, kNoSession, false, kHelp},
    {{"--root", "--help"}, kDaemon, true, kHelp},
    {{"--wayland", "--x11", "-help"}, kNoSession, true, kHelp},
    {{"--idle", "5", "--help"}, kNoSession, true, kHelp},
};

std::string shown(const Case& c) {
    std::ostringstream text;
    text << "arguments:";
    for (const std::string& argument : c.arguments) text << " '" << argument << "'";
    const auto variable = [&](const char* name, const char* value) {
        if (value != nullptr) text << " " << name << "='" << value << "'";
    };
    variable("WAYLAND_DISPLAY", c.environment.wayland_display);
    variable("WAYLAND_SOCKET", c.environment.wayland_socket);
    variable("XSCREENSAVER_WINDOW", c.environment.xscreensaver_window);
    text << (c.wayland_built ? " (built with Wayland)" : " (built without Wayland)");
    return text.str();
}

TEST(ShellChoice, TableOfCases) {
    for (const Case& c : kCases) {
        const ShellChoice choice = choose_shell(c.arguments, c.environment, c.wayland_built);
        switch (c.expected.kind) {
            case Expected::x11:
            case Expected::wayland:
                EXPECT_FALSE(choice.help) << shown(c);
                EXPECT_EQ(choice.refusal, "") << shown(c);
                EXPECT_EQ(choice.shell, c.expected.kind == Expected::x11 ? LinuxShell::x11 : LinuxShell::wayland)
                    << shown(c);
                break;
            case Expected::help:
                EXPECT_TRUE(choice.help) << shown(c);
                EXPECT_EQ(choice.refusal, "") << shown(c);
                break;
            case Expected::refused:
                EXPECT_FALSE(choice.help) << shown(c);
                EXPECT_EQ(choice.exit_code, c.expected.exit_code) << shown(c);
                EXPECT_NE(choice.refusal.find(c.expected.says), std::string::npos)
                    << shown(c) << "\n  refusal: " << choice.refusal;
                // One line, the program's name first.
                EXPECT_EQ(choice.refusal.rfind("pellidrift: ", 0), 0u) << choice.refusal;
                EXPECT_EQ(choice.refusal.find('\n'), choice.refusal.size() - 1) << choice.refusal;
                break;
        }
    }
}

// The lines under a heading of the usage text, up to the next heading.
std::string section(const std::string& usage, const std::string& heading) {
    const std::size_t begin = usage.find("\n" + heading + "\n");
    if (begin == std::string::npos) return "";
    const std::size_t body = begin + heading.size() + 2;
    std::size_t end = body;
    while (end < usage.size() && usage[end] == ' ') end = usage.find('\n', end) + 1;
    return usage.substr(body, end - body);
}

const char* heading_of(OptionShell shell) {
    switch (shell) {
        case OptionShell::choice: return "where it runs:";
        case OptionShell::both: return "on Wayland and X11:";
        case OptionShell::wayland: return "on Wayland only:";
        case OptionShell::x11: return "on X11 only:";
    }
    return "";
}

TEST(CommandUsage, ListsEveryOptionUnderItsShell) {
    const std::string usage = command_usage_text(true);
    ASSERT_EQ(usage.rfind("usage: pellidrift ", 0), 0u);
    for (const CommandOption& option : kCommandOptions) {
        EXPECT_EQ(option.value_word != nullptr, option.option.takes_value) << option.option.name;
        if (option.help == nullptr) continue;
        std::string listed = std::string("  --") + option.option.name;
        if (option.value_word != nullptr) listed += std::string(" ") + option.value_word;
        EXPECT_NE(section(usage, heading_of(option.shell)).find(listed + " "), std::string::npos)
            << listed << " under " << heading_of(option.shell) << "\n" << usage;
    }
    const std::string settings = section(usage, "settings, on Wayland and X11 (see pellidrift(6)):");
    for (const SettingRow& row : kSettingTable)
        EXPECT_NE(settings.find(std::string("  --") + row.option + " "), std::string::npos) << row.option;
    // The six options users' configurations name.
    for (const char* option : {"--fullscreen", "--idle SECONDS", "--window", "--wallpaper", "--wayland", "--x11"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_NE(usage.find("$WAYLAND_DISPLAY"), std::string::npos);
    EXPECT_NE(usage.find("$XSCREENSAVER_WINDOW"), std::string::npos);
    // Lines a terminal of 80 columns shows whole (but for the settings'
    // help, which is the settings table's).
    std::istringstream lines(usage.substr(0, usage.find("settings, on")));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(usage.find("built without Wayland"), std::string::npos);
    EXPECT_NE(command_usage_text(false).find("built without Wayland"), std::string::npos);
}

// The options the choice reads are the command's table itself, so a
// Wayland option the table gains is refused on X11 without another word here.
TEST(ShellChoice, EveryOptionOfOneShellIsReadAsItsShells) {
    for (const CommandOption& option : kCommandOptions) {
        std::vector<std::string> arguments{std::string("--") + option.option.name};
        if (option.option.takes_value) arguments.push_back("1");
        const ShellChoice on_wayland = choose_shell(arguments, kWaylandSession, true);
        const ShellChoice on_x11 = choose_shell(arguments, kNoSession, true);
        switch (option.shell) {
            case OptionShell::both:
                EXPECT_EQ(on_wayland.shell, LinuxShell::wayland) << option.option.name;
                EXPECT_EQ(on_x11.shell, LinuxShell::x11) << option.option.name;
                break;
            case OptionShell::x11:
                EXPECT_EQ(on_wayland.refusal, "") << option.option.name;
                EXPECT_EQ(on_wayland.shell, LinuxShell::x11) << option.option.name;
                break;
            case OptionShell::wayland:
                EXPECT_EQ(on_wayland.shell, LinuxShell::wayland) << option.option.name;
                EXPECT_EQ(on_x11.exit_code, 1) << option.option.name;
                break;
            case OptionShell::choice: break;
        }
    }
}

}  // namespace
