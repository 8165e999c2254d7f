#pragma once
#include <sys/stat.h>

#include <string>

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
                           const char* stem, std::string& error, struct stat* written = nullptr);

// The process's file-creation mask, read without changing it (umask()
// would change it for a moment under other threads); without /proc, 077.
mode_t creation_mask();
