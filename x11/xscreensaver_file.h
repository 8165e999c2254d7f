#pragma once
#include <functional>
#include <string>

// `pellidrift --add-to-xscreensaver` and `--remove-from-xscreensaver`: the
// list of hacks in the user's XScreenSaver file edited in place. The file
// is rewritten through a new file in its folder, with its mode (and owner
// and group where the process may) and its extended attributes, renamed
// over it; a symbolic link is followed and stays a link. A file that the
// rewrite would change in more than its bytes is left as it is, with one
// line that says why: one without its owner's write permission or that the
// process may not write, one owned by another user or by a group not the
// user's (as an ordinary user, who could not give them back), one with
// other hard links (which a new file would part from it). Just before the
// rename the file is read again: if it is no longer the file read (another
// file there, another size, time stamp or bytes: someone wrote it
// meanwhile), the edit starts again from the new file, a few times at most.
// The running daemon reads the changed file by itself (it checks the
// file's time stamp whenever it blanks), so nothing needs an X display.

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

// Readings of the file at most, each after a change made while it was edited.
constexpr int kListEditTries = 5;

// `after_reading` (for tests) runs between each reading of the file and the
// check before its rename, as another writer might.
ListCommandResult add_to_xscreensaver(const ListCommandPaths& paths, const std::function<void()>& after_reading = {});
ListCommandResult remove_from_xscreensaver(const ListCommandPaths& paths,
                                           const std::function<void()>& after_reading = {});

// $HOME/.xscreensaver, else the user's home from the password file; empty
// when neither is known.
std::string xscreensaver_file_path(const char* home);
// This program's path, from /proc/self/exe; empty when it cannot be read.
std::string running_program_path();
