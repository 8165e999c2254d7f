#pragma once
#include <string>

/* The list of hacks in XScreenSaver's file (~/.xscreensaver): its
   `programs:` resource, one entry per line in the daemon's own form,

     programs:                          \
                     maze --root        \n\
     -               pyro --root        \n\
     - GL:           pipes --root       \n\

   each line continued with a backslash before its end, entries parted by
   the two characters \n; a '-' disables an entry, a word with ':' names
   its visual, a "quoted" word its name. Only the bytes of Pellidrift's
   entries change: every other byte of the file stays as it was, line ends
   (LF or CRLF) included. */

// The command of Pellidrift's entry, and the installed program's path.
constexpr const char* kInstalledHack = "/usr/libexec/xscreensaver/pellidrift";
// Where the daemon reads its defaults, the list used while the user has no file.
constexpr const char* kXScreenSaverAppDefaults = "/etc/X11/app-defaults/XScreenSaver";

enum class ListOutcome {
    added,
    already_enabled,   // listed and enabled: nothing to do
    already_disabled,  // listed but disabled by the user, who may keep it so
    removed,
    not_listed,        // nothing to remove
    refused            // not a file the daemon would read as its own: `reason` says why
};

struct ListEdit {
    ListOutcome outcome = ListOutcome::refused;
    std::string contents;  // added, removed: the new file
    std::string reason;    // refused
    bool crlf = false;     // added: the list's lines end in CRLF, which the daemon does not read as continued
};

// The entry's line as the daemon writes it, without its line end.
std::string format_entry(const std::string& command);

// Adds `command` (the program's path and --root) as an enabled entry at
// the end of the list, unless an entry already runs a program named
// pellidrift (enabled or not, through any path).
ListEdit add_to_list(const std::string& file, const std::string& command);
// Takes out every entry that runs a program named pellidrift.
ListEdit remove_from_list(const std::string& file);

// Whether the file says nothing (no bytes, or only blanks): the daemon
// then uses its defaults, as with no file.
bool says_nothing(const std::string& file);

// A new file in the daemon's form: the list of the daemon's defaults
// (`app_defaults`, the text of its app-defaults file) followed by
// `command`. Refused when the defaults hold no list.
ListEdit file_from_defaults(const std::string& app_defaults, const std::string& command);
