#include "linux/shell_choice.h"

#include "linux/command_options.h"
#include "settings/option_reader.h"

namespace {

bool is_set(const char* variable) { return variable != nullptr && variable[0] != '\0'; }

ShellChoice refused(int exit_code, const std::string& text) {
    ShellChoice choice;
    choice.refusal = "pellidrift: " + text + "\n";
    choice.exit_code = exit_code;
    return choice;
}

ShellChoice runs(LinuxShell shell) {
    ShellChoice choice;
    choice.shell = shell;
    return choice;
}

}  // namespace

ShellChoice choose_shell(const std::vector<std::string>& arguments, const ShellEnvironment& environment,
                         bool wayland_built) {
    bool help = false, wayland = false, x11 = false, daemon = false;
    std::string first_x11_option;      // as "--name"
    std::string first_wayland_option;  // as "--name"
    for (const ReadArgument& argument : read_arguments(arguments, kCommandOwnOptions, kCommandOptionRules)) {
        if (argument.kind != ReadArgument::Kind::own) continue;
        const CommandOption& option = kCommandOptions[argument.own_index];
        const std::string name = option.option.name;
        help = help || name == "help" || name == "h";
        wayland = wayland || name == "wayland";
        x11 = x11 || name == "x11";
        // The daemon starts its hack with either, on its window.
        daemon = daemon || name == "root" || name == "window-id";
        if (option.shell == OptionShell::x11 && first_x11_option.empty()) first_x11_option = "--" + name;
        if (option.shell == OptionShell::wayland && first_wayland_option.empty()) first_wayland_option = "--" + name;
    }

    if (help) {
        ShellChoice choice;
        choice.help = true;
        return choice;
    }
    if (wayland && x11) return refused(2, "--wayland and --x11 exclude each other (see pellidrift --help)");

    // Why X11 is chosen, for a Wayland option's refusal; empty: Wayland.
    std::string x11_because;
    if (!first_x11_option.empty()) {
        if (wayland)
            return refused(2, first_x11_option + " is an X11 option and does not go with --wayland (see pellidrift "
                                                 "--help)");
        // The daemon's hack passes over options it does not know, as ever.
        if (daemon) return runs(LinuxShell::x11);
        x11_because = first_x11_option + " is an X11 option";
    } else if (wayland) {
        if (!wayland_built)
            return refused(1, "--wayland: this pellidrift is built without Wayland (no wayland-client at its build)");
        return runs(LinuxShell::wayland);
    } else if (x11) {
        x11_because = "--x11 asks for X11";
    } else if (is_set(environment.xscreensaver_window)) {
        x11_because = "$XSCREENSAVER_WINDOW is set (XScreenSaver's window)";
    } else if (!is_set(environment.wayland_display) && !is_set(environment.wayland_socket)) {
        x11_because = "$WAYLAND_DISPLAY is not set";
    } else if (!wayland_built) {
        x11_because = "this pellidrift is built without Wayland";
    } else {
        return runs(LinuxShell::wayland);
    }
    if (!first_wayland_option.empty())
        return refused(1, first_wayland_option + " needs a Wayland session: " + x11_because);
    return runs(LinuxShell::x11);
}
