#pragma once
#include <string>

/* The list of hacks in XScreenSaver's file (~/.xscreensaver): its
   `programs:` resource, one entry per line in the daemon's own form,

     programs:                          \
                     maze --root        \n\
     -               pyro --root        \n\
     - GL:           pipes --root       \n\

   each line continued with a backslash before its end, entries parted by
   the two characters \n; a '-' disables an entry, a first word with ':'
   names its visual (the text before the ':'), a "quoted" word its name.
   The daemon reads the value's escapes (\n a new entry, \t a tab, \\ a
   backslash, a backslash before any other character that character) and
   runs each entry's command as `exec COMMAND` through /bin/sh. From this
   file it reads only a resource named plainly `programs` (in any letter
   case, blanks before it, none before its ':'; the last one wins): a
   `*programs:` or `XScreenSaver.programs:` there is no list to it.

   Only the bytes of Pellidrift's entries change: every other byte of the
   file stays as it was, line ends (LF or CRLF) included, and taking out an
   entry that adding wrote gives back the file as it was before, byte for
   byte, whatever the form of its list. */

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
    refused,           // not a file the daemon would read as its own: `reason` says why
    unlistable         // the list would take the entry, but cannot carry the program's path: `reason` says why
};

struct ListEdit {
    ListOutcome outcome = ListOutcome::refused;
    std::string contents;  // added, removed: the new file
    std::string reason;    // refused, unlistable
    bool crlf = false;     // added: the list's lines end in CRLF, which the daemon does not read as continued
};

// The command of an entry that runs `program` on the daemon's window, as
// /bin/sh reads it: `PROGRAM --root`, the path bare when every character
// of it stands for itself in the shell, else in single quotes (a quote in
// it as '\''). Empty, with `reason` set, for a path the list cannot carry:
// one with a newline (which ends an entry) or another control character,
// or with a ':' before its first blank (the daemon would take what comes
// before it for the name of a visual).
std::string entry_command(const std::string& program, std::string& reason);

// The entry's line as the daemon writes it, without its line end: the
// command with its backslashes escaped, from column 32, the \n at column 76.
std::string format_entry(const std::string& command);

// Adds an enabled entry running `program` (entry_command's) at the end of
// the list, unless an entry already runs a program named pellidrift
// (enabled or not, through any path) or this very program; unlistable
// when it would add but entry_command refuses the program.
ListEdit add_to_list(const std::string& file, const std::string& program);
// Takes out every entry that runs a program named pellidrift, or `program`.
ListEdit remove_from_list(const std::string& file, const std::string& program);

// Whether the file says nothing (no bytes, or only blanks): the daemon
// then uses its defaults, as with no file.
bool says_nothing(const std::string& file);

// A new file in the daemon's form: the list of the daemon's defaults
// (`app_defaults`, the text of its app-defaults file, where the list is an
// X resource such as `*programs:`) followed by `program`'s entry. Refused
// when the defaults hold no list.
ListEdit file_from_defaults(const std::string& app_defaults, const std::string& program);
