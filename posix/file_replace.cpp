#include "posix/file_replace.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every signal that can arrive from outside; the faults a thread raises
// itself stay unblocked.
sigset_t ending_signals() {
    sigset_t signals;
    sigfillset(&signals);
    for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&signals, own);
    return signals;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

mode_t creation_mask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 077;
    mode_t mask = 077;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, "Umask:", 6) == 0) mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
    std::fclose(status);
    return mask & 0777;
}

void copy_extended_attributes(const std::string& from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = listxattr(from.c_str(), nullptr, 0);
        if (size <= 0) return;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = listxattr(from.c_str(), names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            break;
        }
        if (errno != ERANGE) return;  // ERANGE: the list grew meanwhile
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0) continue;
        [[maybe_unused]] const int set = fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

bool replace_file_contents(const std::string& target, const std::string& contents, const struct stat* old,
                           const char* stem, std::string& error, struct stat* written_status,
                           const ReplaceSteps* steps) {
    const std::size_t slash = target.rfind('/');
    std::string temporary =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + stem + "XXXXXX";
    const sigset_t ending = ending_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    bool written = fd >= 0;
    if (written) {
        if (old != nullptr) {
            // As root the owner and group can be kept; a user can keep a group of theirs.
            [[maybe_unused]] const bool kept =
                fchown(fd, old->st_uid, old->st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
        }
        struct stat status {};
        const mode_t mode = old != nullptr ? old->st_mode & 07777 : 0666 & ~creation_mask();
        written = fchmod(fd, mode) == 0 && write_all(fd, contents);
        if (written && steps != nullptr && steps->prepare) steps->prepare(fd);
        written = written && fsync(fd) == 0 && fstat(fd, &status) == 0;
        written = close(fd) == 0 && written;
        if (!written) error = std::strerror(errno);
        if (written && steps != nullptr && steps->confirm) written = steps->confirm(error);
        if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            written = false;
        }
        if (written) {
            if (written_status != nullptr) *written_status = status;
        } else {
            unlink(temporary.c_str());
        }
    } else {
        error = std::strerror(errno);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}
