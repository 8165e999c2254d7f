#include "tools/sim_cli/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& final_path, std::string& error) {
    discard();
    struct stat existing;
    if (stat(final_path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        error = "'" + final_path + "' is a folder";
        return false;
    }
    const std::size_t slash = final_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : final_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = "cannot write '" + final_path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the finished file gets the usual
    // permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    final_path_ = final_path;
    temp_path_ = buffer.data();
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
        error = "cannot write '" + final_path_ + "': " + std::strerror(errno);
        discard();
        return false;
    }
    temp_path_.clear();
    return true;
}

void OutputFile::discard() {
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
}
