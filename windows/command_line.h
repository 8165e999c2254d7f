#pragma once
#include <cstddef>
#include <cstdint>

// The run mode chosen by the screen-saver host's command line.
enum class RunMode {
    full_screen,    // "/s": the saver over the primary screen
    preview,        // "/p <window>": the saver inside the host's preview window
    setup_owned,    // "/c": the Setup dialog, owned by the active window
    setup_unowned,  // anything else: the Setup dialog without owner
};

struct RunModeChoice {
    RunMode mode;
    int32_t preview_window;  // the number after "/p" (atoi-like); 0 in every other mode
};

// The command line is scanned in a copy of this many characters; its last
// element is always NUL, so at most the first 1023 characters count.
constexpr std::size_t kCommandLineBuffer = 1024;

// Scans the whole command line, program path included, as GetCommandLineA
// returns it: the path (double quotes toggle, the first blank outside quotes
// ends it), the blanks after it, then '/' or '-' and the mode letter in
// either case. Only 0x20 separates; a tab does not. A null text is a
// command line without arguments.
RunModeChoice scan_command_line(const char* command_line);
