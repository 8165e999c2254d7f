/*
 * Adds this program's entry to the user's XScreenSaver list or takes it out. Both commands hand a
 * planning function to one edit loop, which reads the file, lets the plan compute new contents in
 * memory through the list functions, checks that the file's links, owner, group and mode allow a
 * rewrite, and replaces it. A last comparison inside the replacement decides whether the plan
 * still fits. If it does not, the loop reads and plans again, so a plan may depend only on the
 * bytes it was given.
 */
#include "x11/xscreensaver_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "posix/file_links.h"
#include "posix/file_replace.h"
#include "x11/xscreensaver_list.h"

namespace {

// The daemon's file is some kilobytes; a larger one is something else.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// A missing file is kept apart from a failed read because edits accept it: adding then creates the
// file and removing has nothing to do, while a failure ends the edit.
enum class ReadResult { read, missing, failed };

// The result starts as failed, so an early return only has to set the error. For a missing file
// the status stays zeroed, but the target is set, and a new file is written there.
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
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the file's type is only checked afterwards.
    const int fd = open(file.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Other errors, such as EACCES, stay failures; taken for a missing file, an existing list
        // would be planned over from the defaults.
        if (errno == ENOENT) file.result = ReadResult::missing;
        file.error = std::strerror(errno);
        return file;
    }
    // The status comes from the open descriptor, not the path, so it describes the very file whose
    // bytes follow even if another is renamed there meanwhile.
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
        // Checked after each chunk, so memory passes the bound by one chunk at most: 4194304 bytes
        // are accepted, 4194305 are not.
        if (file.bytes.size() > kMaxFileBytes) {
            file.error = "larger than any XScreenSaver file";
            break;
        }
    }
    close(fd);
    // The empty error marks success, so a file of no bytes counts as read, not as missing.
    if (file.error.empty()) file.result = ReadResult::read;
    return file;
}

ListCommandResult done(int exit_code, const std::string& line) { return {exit_code, "pellidrift: " + line}; }

ListCommandResult cannot(const std::string& path, const std::string& why) {
    return done(1, "cannot use " + path + ": " + why);
}

// The entry's program: the installed hack if there is one, else this program.
std::string entry_program(const ListCommandPaths& paths, std::string& which) {
    // Without a known running path the installed one is the only candidate, and is returned even
    // if it cannot be executed now.
    if (access(paths.installed.c_str(), X_OK) == 0 || paths.running.empty()) {
        which = "the installed hack";
        return paths.installed;
    }
    which = "this program, as " + paths.installed + " is not installed";
    return paths.running;
}

// A path on one line: its control characters as escapes.
std::string shown(const std::string& path) {
    std::string text;
    for (const char c : path) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character; unsigned, it is kept as it is, while 0x1B becomes \x1b.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

bool in_own_groups(gid_t group) {
    // Asked separately because POSIX leaves open whether getgroups lists the effective group.
    if (group == getegid()) return true;
    // A size of 0 only asks for the count. An error in either call leaves nothing to search, so
    // the group counts as not the user's.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    const int listed = count > 0 ? getgroups(count, groups.data()) : 0;
    return std::find(groups.begin(), groups.begin() + (listed > 0 ? listed : 0), group) != groups.end();
}

// Why a rewrite would change the file in more than its bytes, so that it
// is left as it is; empty when it may be rewritten.
std::string kept_from_rewrite(const ReadFile& file) {
    const struct stat& status = file.status;
    // The file's own name is one of the links: a count of 3 is reported as 2 others.
    if (status.st_nlink > 1)
        return "it has " + std::to_string(status.st_nlink - 1) +
               " other hard link(s), from which a rewrite would part it; left as it is";
    // Tested on the mode itself, since the access check below lets root write whatever the mode
    // says.
    if ((status.st_mode & S_IWUSR) == 0) return "it is read-only (its owner may not write it); left as it is";
    const uid_t user = geteuid();
    if (user != 0 && status.st_uid != user)
        return "it belongs to another user (uid " + std::to_string(status.st_uid) +
               "), who would not own it once rewritten; left as it is";
    if (user != 0 && !in_own_groups(status.st_gid))
        return "its group (gid " + std::to_string(status.st_gid) +
               ") is none of this user's, so a rewrite could not keep it; left as it is";
    // Covers what the mode and owner do not show, such as a read-only file system. AT_EACCESS
    // tests the effective ids, the same ones as geteuid above.
    if (faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string("this user may not write it (") + std::strerror(errno) + "); left as it is";
    return {};
}

// Whether the file is still the one read: the same target of the same
// links, the same file there (device and inode), of the same size, time
// stamp and bytes; for one that was missing, still missing.
bool unchanged_since(const std::string& path, const ReadFile& read) {
    std::string target;
    // Comparing targets catches a link that was pointed elsewhere, even at a file with equal
    // bytes.
    if (!follow_links(path, target) || target != read.target) return false;
    const ReadFile again = read_file(path);
    if (read.result == ReadResult::missing) return again.result == ReadResult::missing;
    const struct stat& was = read.status;
    const struct stat& is = again.status;
    // The bytes are compared too, because a write of equal size within the clock's granularity can
    // leave the whole status the same. A second reading that fails counts as a change, and the
    // next attempt then reports its error.
    return again.result == ReadResult::read && is.st_dev == was.st_dev && is.st_ino == was.st_ino &&
           is.st_size == was.st_size && is.st_mtim.tv_sec == was.st_mtim.tv_sec &&
           is.st_mtim.tv_nsec == was.st_mtim.tv_nsec && again.bytes == read.bytes;
}

// What an edit makes of the file as read: an answer and nothing to write,
// or new contents and the answer once they are written.
struct Plan {
    ListCommandResult answer;
    // False by default, so a plan that returns early writes nothing. With true, the answer is
    // already worded as a success, and edit_file returns it only after the replacement succeeded.
    bool write = false;
    std::string contents;
};

// Reads the file, plans the edit and writes it, unless the file changed
// between its reading and the rename: then again from its new contents.
ListCommandResult edit_file(const ListCommandPaths& paths, const std::function<void()>& after_reading,
                            const std::function<Plan(const ReadFile&)>& plan_for) {
    for (int attempt = 0; attempt < kListEditTries; ++attempt) {
        const ReadFile file = read_file(paths.file);
        if (file.result == ReadResult::failed) return cannot(paths.file, file.error);
        const Plan plan = plan_for(file);
        // Returned before the rewrite checks, so a read-only file that needs no edit still gets
        // exit code 0.
        if (!plan.write) return plan.answer;
        const bool exists = file.result == ReadResult::read;
        if (exists) {
            if (const std::string why = kept_from_rewrite(file); !why.empty()) return cannot(paths.file, why);
        }
        // Tells the two ways a replacement can fail apart: changed leads to another attempt,
        // anything else is a write error and final.
        bool changed = false;
        ReplaceSteps steps;
        // The callbacks hold references to this attempt's variables, so they must not outlive the
        // loop's pass.
        if (exists) steps.prepare = [&file](int new_file) { copy_extended_attributes(file.target, new_file); };
        steps.confirm = [&](std::string& error) {
            if (after_reading) after_reading();
            changed = !unchanged_since(paths.file, file);
            if (changed) error = "it changed while it was edited";
            return !changed;
        };
        std::string error;
        // A new file has no earlier status to carry over, hence the null.
        if (replace_file_contents(file.target, plan.contents, exists ? &file.status : nullptr,
                                  ".xscreensaver-pellidrift-", error, nullptr, &steps))
            return plan.answer;
        if (!changed) return cannot(paths.file, "cannot write it: " + error);
    }
    return cannot(paths.file, "it changed while it was edited, " + std::to_string(kListEditTries) +
                                  " times in a row; left as it is");
}

}  // namespace

ListCommandResult add_to_xscreensaver(const ListCommandPaths& paths, const std::function<void()>& after_reading) {
    if (paths.file.empty()) return done(1, "no home folder ($HOME is not set)");
    std::string which;
    const std::string program = entry_program(paths, which);
    std::string unlisted;
    // The reason is dropped here: add_to_list works out the same command and reports an unlistable
    // program itself, so the command is shown only where it is not empty.
    const std::string command = entry_command(program, unlisted);  // shown once added
    return edit_file(paths, after_reading, [&](const ReadFile& file) {
        Plan plan;
        ListEdit edit;
        // A file of blanks and line ends alone starts from the defaults like a missing one, but it
        // was read, so the rewrite checks and its own status still apply.
        const bool fresh = file.result == ReadResult::missing || says_nothing(file.bytes);
        if (fresh) {
            // No list yet: the daemon uses its defaults, which the new list starts from.
            const ReadFile defaults = read_file(paths.app_defaults);
            if (defaults.result != ReadResult::read) {
                plan.answer = done(1, "there is no " + paths.file + " and XScreenSaver's defaults (" +
                                          paths.app_defaults +
                                          ") cannot be read: run xscreensaver-settings once, then try again");
                return plan;
            }
            edit = file_from_defaults(defaults.bytes, program);
        } else {
            edit = add_to_list(file.bytes, program);
        }
        switch (edit.outcome) {
            case ListOutcome::already_enabled:
                plan.answer = done(0, paths.file + " already lists pellidrift; nothing to do");
                return plan;
            case ListOutcome::already_disabled:
                plan.answer = done(0, paths.file +
                                          " lists pellidrift, disabled; left disabled (enable it in xscreensaver-settings)");
                return plan;
            case ListOutcome::refused:
                // The refused text came from the defaults when fresh, so the message must name
                // that file.
                plan.answer = cannot(fresh ? paths.app_defaults : paths.file, edit.reason);
                return plan;
            case ListOutcome::unlistable:
                plan.answer = done(1, "cannot list " + shown(program) + " (" + which + ") in " + paths.file + ": " +
                                          edit.reason);
                return plan;
            // Only an added entry gets here, with contents to write.
            default: break;
        }
        plan.write = true;
        plan.contents = std::move(edit.contents);
        // For /opt/pellidrift the command shown is '/opt/pellidrift --root'.
        plan.answer = done(0, "added '" + command + "' (" + which + ") to " + paths.file +
                                  (fresh ? ", after XScreenSaver's default list" : "") +
                                  (edit.crlf ? " (its CRLF line ends, kept, keep XScreenSaver from reading the list)" : ""));
        return plan;
    });
}

ListCommandResult remove_from_xscreensaver(const ListCommandPaths& paths, const std::function<void()>& after_reading) {
    if (paths.file.empty()) return done(1, "no home folder ($HOME is not set)");
    std::string which;
    // Entries are matched by this path as well as by the name pellidrift, so one for a renamed
    // program is found too.
    const std::string program = entry_program(paths, which);
    return edit_file(paths, after_reading, [&](const ReadFile& file) {
        Plan plan;
        // The defaults are not consulted: without a list in the user's file there is nothing to
        // take out.
        if (file.result == ReadResult::missing || says_nothing(file.bytes)) {
            plan.answer = done(0, paths.file + " has no list of its own; nothing to remove");
            return plan;
        }
        // Takes out each matching entry, enabled or disabled, not just the first.
        ListEdit edit = remove_from_list(file.bytes, program);
        if (edit.outcome == ListOutcome::refused) {
            plan.answer = cannot(paths.file, edit.reason);
        } else if (edit.outcome == ListOutcome::not_listed) {
            plan.answer = done(0, paths.file + " does not list pellidrift; nothing to do");
        } else {
            plan.write = true;
            plan.contents = std::move(edit.contents);
            plan.answer = done(0, "removed pellidrift from " + paths.file);
        }
        return plan;
    });
}

std::string xscreensaver_file_path(const char* home) {
    // A std::string must not be built from a null pointer, and an unset $HOME is treated like an
    // empty one.
    std::string folder = home != nullptr ? home : "";
    if (folder.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) folder = user->pw_dir;
    }
    // Both commands answer an empty path with an error before they read anything.
    if (folder.empty()) return {};
    // /home/a and /home/a/ both give /home/a/.xscreensaver.
    if (folder.back() != '/') folder += '/';
    return folder + ".xscreensaver";
}

std::string running_program_path() {
    char path[4096];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a full buffer may hold only
    // part of one: 4095 bytes are the most accepted. The empty result makes entry_program fall
    // back to the installed path.
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return {};
    return std::string(path, static_cast<std::size_t>(size));
}
