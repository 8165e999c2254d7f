#pragma once
#include <sys/stat.h>

#include <functional>
#include <string>

// What a caller adds to a replacement: `prepare` runs on the new file once
// its contents are written (before they are synced), `confirm` just before
// the rename. A `confirm` that returns false (with its reason in `error`)
// leaves the old file as it is and takes the new one away.
struct ReplaceSteps {
    std::function<void(int new_file)> prepare;
    std::function<bool(std::string& error)> confirm;
};

// Replaces a file's contents whole: the new contents go to a new file in
// the target's folder (named stem followed by six random characters), which
// is then renamed over the target, so that a reader sees the old file or
// the new one, never part of either. The new file takes the old file's mode,
// and its owner and group where the process may set them (`old`), or for a
// new file (old null) 0666 less the process's file-creation mask. Signals
// that would end the process wait until the rename is done or the new file
// is gone. On success *written (when given) is the new file's status;
// otherwise error holds the reason.
bool replace_file_contents(const std::string& target, const std::string& contents, const struct stat* old,
                           const char* stem, std::string& error, struct stat* written = nullptr,
                           const ReplaceSteps* steps = nullptr);

// Gives the file `to` every extended attribute of the file `from` that the
// process may read there and set here (user.* ones for any user; an access
// control list; others as the system allows); the rest are left out.
void copy_extended_attributes(const std::string& from, int to);

// The process's file-creation mask, read without changing it (umask()
// would change it for a moment under other threads); without /proc, 077.
mode_t creation_mask();
