#include "x11/xscreensaver_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "posix/file_links.h"
#include "posix/file_replace.h"
#include "x11/xscreensaver_list.h"

namespace {

// The daemon's file is some kilobytes; a larger one is something else.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

enum class ReadResult { read, missing, failed };

struct ReadFile {
    ReadResult result = ReadResult::failed;
    std::string bytes;
    std::string target;  // the file, its links followed
    struct stat status {};
    std::string error;
};

ReadFile read_file(const std::string& path) {
    ReadFile file;
    if (!follow_links(path, file.target)) {
        file.error = std::strerror(errno);
        return file;
    }
    const int fd = open(file.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) file.result = ReadResult::missing;
        file.error = std::strerror(errno);
        return file;
    }
    if (fstat(fd, &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
        file.error = "not a regular file";
        close(fd);
        return file;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) file.error = std::strerror(errno);
        if (got <= 0) break;
        file.bytes.append(chunk, static_cast<std::size_t>(got));
        if (file.bytes.size() > kMaxFileBytes) {
            file.error = "larger than any XScreenSaver file";
            break;
        }
    }
    close(fd);
    if (file.error.empty()) file.result = ReadResult::read;
    return file;
}

ListCommandResult done(int exit_code, const std::string& line) { return {exit_code, "pellidrift: " + line}; }

ListCommandResult cannot(const std::string& path, const std::string& why) {
    return done(1, "cannot use " + path + ": " + why);
}

// The entry's program: the installed hack if there is one, else this program.
std::string entry_program(const ListCommandPaths& paths, std::string& which) {
    if (access(paths.installed.c_str(), X_OK) == 0 || paths.running.empty()) {
        which = "the installed hack";
        return paths.installed;
    }
    which = "this program, as " + paths.installed + " is not installed";
    return paths.running;
}

}  // namespace

ListCommandResult add_to_xscreensaver(const ListCommandPaths& paths) {
    if (paths.file.empty()) return done(1, "no home folder ($HOME is not set)");
    std::string which;
    const std::string command = entry_program(paths, which) + " --root";
    const ReadFile file = read_file(paths.file);
    if (file.result == ReadResult::failed) return cannot(paths.file, file.error);

    ListEdit edit;
    const bool fresh = file.result == ReadResult::missing || says_nothing(file.bytes);
    if (fresh) {
        // No list yet: the daemon uses its defaults, which the new list starts from.
        const ReadFile defaults = read_file(paths.app_defaults);
        if (defaults.result != ReadResult::read)
            return done(1, "there is no " + paths.file + " and XScreenSaver's defaults (" + paths.app_defaults +
                               ") cannot be read: run xscreensaver-settings once, then try again");
        edit = file_from_defaults(defaults.bytes, command);
        if (edit.outcome == ListOutcome::refused) return cannot(paths.app_defaults, edit.reason);
    } else {
        edit = add_to_list(file.bytes, command);
    }
    switch (edit.outcome) {
        case ListOutcome::already_enabled: return done(0, paths.file + " already lists pellidrift; nothing to do");
        case ListOutcome::already_disabled:
            return done(0, paths.file + " lists pellidrift, disabled; left disabled (enable it in xscreensaver-settings)");
        case ListOutcome::refused: return cannot(paths.file, edit.reason);
        default: break;
    }
    std::string error;
    const bool exists = file.result == ReadResult::read;
    if (!replace_file_contents(file.target, edit.contents, exists ? &file.status : nullptr, ".xscreensaver-pellidrift-", error))
        return cannot(paths.file, "cannot write it: " + error);
    return done(0, "added '" + command + "' (" + which + ") to " + paths.file +
                       (fresh ? ", after XScreenSaver's default list" : "") +
                       (edit.crlf ? " (its CRLF line ends, kept, keep XScreenSaver from reading the list)" : ""));
}

ListCommandResult remove_from_xscreensaver(const ListCommandPaths& paths) {
    if (paths.file.empty()) return done(1, "no home folder ($HOME is not set)");
    const ReadFile file = read_file(paths.file);
    if (file.result == ReadResult::missing || (file.result == ReadResult::read && says_nothing(file.bytes)))
        return done(0, paths.file + " has no list of its own; nothing to remove");
    if (file.result == ReadResult::failed) return cannot(paths.file, file.error);
    const ListEdit edit = remove_from_list(file.bytes);
    if (edit.outcome == ListOutcome::refused) return cannot(paths.file, edit.reason);
    if (edit.outcome == ListOutcome::not_listed) return done(0, paths.file + " does not list pellidrift; nothing to do");
    std::string error;
    if (!replace_file_contents(file.target, edit.contents, &file.status, ".xscreensaver-pellidrift-", error))
        return cannot(paths.file, "cannot write it: " + error);
    return done(0, "removed pellidrift from " + paths.file);
}

std::string xscreensaver_file_path(const char* home) {
    std::string folder = home != nullptr ? home : "";
    if (folder.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) folder = user->pw_dir;
    }
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder + ".xscreensaver";
}

std::string running_program_path() {
    char path[4096];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return {};
    return std::string(path, static_cast<std::size_t>(size));
}
