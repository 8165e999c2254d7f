#pragma once
#include <string>

// `pellidrift --add-to-xscreensaver` and `--remove-from-xscreensaver`: the
// list of hacks in the user's XScreenSaver file edited in place. The file
// is rewritten through a new file in its folder, with its mode (and owner
// and group where the process may), renamed over it; a symbolic link is
// followed and stays a link. The running daemon reads the changed file by
// itself (it checks the file's time stamp whenever it blanks), so nothing
// needs an X display.

struct ListCommandPaths {
    std::string file;          // ~/.xscreensaver
    std::string app_defaults;  // the daemon's defaults, for a user without a file
    std::string installed;     // the installed hack
    std::string running;       // this program
};

struct ListCommandResult {
    int exit_code = 1;  // 0 done or nothing to do, 1 failed
    std::string line;   // what was done, one line for the user
};

ListCommandResult add_to_xscreensaver(const ListCommandPaths& paths);
ListCommandResult remove_from_xscreensaver(const ListCommandPaths& paths);

// $HOME/.xscreensaver, else the user's home from the password file; empty
// when neither is known.
std::string xscreensaver_file_path(const char* home);
// This program's path, from /proc/self/exe; empty when it cannot be read.
std::string running_program_path();
