#include "posix/file_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

// The folder part of `path` with its slash; empty for a bare name.
std::string folder_with_slash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool follow_links(const std::string& path, std::string& target, bool (*ends_chain)(const std::string& link)) {
    target = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        if (ends_chain != nullptr && ends_chain(target)) return true;
        std::vector<char> link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1);
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return false;
        if (length == 0 || static_cast<std::size_t>(length) >= link.size()) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        const std::string points_to(link.data(), static_cast<std::size_t>(length));
        const std::string next = points_to[0] == '/' ? points_to : folder_with_slash(target) + points_to;
        // Where the link leads, the text must lead too; a link whose text
        // names nothing there (or something else) is one the kernel
        // resolves by itself.
        struct stat reached {};
        if (stat(target.c_str(), &reached) == 0) {
            struct stat named {};
            if (stat(next.c_str(), &named) != 0 || !same_file(reached, named)) return true;
        }
        target = next;
    }
    errno = ELOOP;
    return false;
}

int own_descriptor_named(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string number = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!all_digits(number) || number.size() > 9) return -1;
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return -1;
    const std::string real_folder = resolved;
    std::free(resolved);
    // The process's descriptors, seen from the process or from one of its threads.
    const std::string process = "/proc/" + std::to_string(getpid());
    bool own = real_folder == process + "/fd";
    const std::string tasks = process + "/task/";
    if (!own && real_folder.size() > tasks.size() + 3 && real_folder.compare(0, tasks.size(), tasks) == 0 &&
        real_folder.compare(real_folder.size() - 3, 3, "/fd") == 0)
        own = all_digits(real_folder.substr(tasks.size(), real_folder.size() - 3 - tasks.size()));
    return own ? std::atoi(number.c_str()) : -1;
}
