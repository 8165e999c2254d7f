#include "posix/file_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

// The folder part of `path` with its slash; empty for a bare name.
std::string folder_with_slash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool follow_links(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        std::vector<char> link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1);
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return false;
        if (length == 0 || static_cast<std::size_t>(length) >= link.size()) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        const std::string points_to(link.data(), static_cast<std::size_t>(length));
        target = points_to[0] == '/' ? points_to : folder_with_slash(target) + points_to;
    }
    errno = ELOOP;
    return false;
}
