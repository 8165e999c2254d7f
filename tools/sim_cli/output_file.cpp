#include "tools/sim_cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "posix/file_links.h"
#include "tools/sim_cli/ending_signals.h"

namespace {

// ".NAME.XXXXXX" must fit a file name of 255 bytes.
constexpr std::size_t kMaxTempStem = 255 - 8;

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string failure(const std::string& name, int code) {
    return "cannot write '" + name + "': " + std::strerror(code);
}

// The temporary file's stem: the name itself, cut (at a character's start)
// where the full temporary name would be too long.
std::string temp_stem(const std::string& name) {
    if (name.size() <= kMaxTempStem) return name;
    std::size_t cut = kMaxTempStem;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// The descriptor "-", /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N means, read from the name alone; -1 for any other name.
int descriptor_spelled(const std::string& name) {
    if (name == "-" || name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string prefix = folder;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

// The descriptor of this process that a link leads into ends a chain of
// links: it is written through, as the descriptor's own name would be.
bool leads_into_own_descriptor(const std::string& link) { return own_descriptor_named(link) >= 0; }

}  // namespace

OutputFile::~OutputFile() { discard(); }

int OutputFile::unwritable_descriptor(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

bool OutputFile::create(const std::string& name, std::string& error) {
    discard();
    name_ = name;
    write_path_.clear();
    target_path_.clear();
    streamed_ = false;
    standard_descriptor_ = -1;
    // A descriptor of the process, by its usual names or by any path that
    // leads into its descriptor folder, directly or through links.
    std::string target;
    int descriptor = descriptor_spelled(name);
    if (descriptor < 0) descriptor = own_descriptor_named(name);
    if (descriptor < 0) {
        if (!follow_links(name, target, leads_into_own_descriptor)) {
            error = failure(name, errno);
            return false;
        }
        descriptor = own_descriptor_named(target);
    }
    if (descriptor >= 0) {
        const int unwritable = unwritable_descriptor(descriptor);
        if (unwritable != 0) {
            error = failure(name, unwritable);
            return false;
        }
        streamed_ = true;
        write_path_ = name;
        standard_descriptor_ = descriptor;
        return true;
    }

    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = "'" + name + "' is a folder";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A FIFO or a device, opened when it is written (a FIFO's opening
        // waits for its reader): until then, the right to write it.
        if (access(target.c_str(), W_OK) != 0) {
            error = failure(name, errno);
            return false;
        }
        streamed_ = true;
        write_path_ = name;
        return true;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        error = failure(name, errno);
        return false;
    }
    char* real_folder = realpath(folder_of(target).c_str(), nullptr);
    if (real_folder == nullptr) {
        error = failure(name, errno);
        return false;
    }
    const std::string folder = real_folder;
    std::free(real_folder);
    const std::string file_name = name_of(target);
    if (file_name.empty() || file_name == "." || file_name == "..") {  // "folder/", "folder/."
        error = "'" + name + "' is a folder";
        return false;
    }

    std::string hidden_name = ".";
    hidden_name += temp_stem(file_name);
    hidden_name += ".XXXXXX";
    const std::string pattern = joined(folder, hidden_name);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    EndingSignalsHeld held;
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = failure(name, errno);
        return false;
    }
    removal_slot_ = remove_on_signal(buffer.data());
    // mkstemp makes the file private. A replaced file keeps its owner (where
    // the process may give it) and then its mode; a new one gets the usual
    // permissions of a new file.
    if (exists) {
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            [[maybe_unused]] const int kept_group = fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        }
        fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    write_path_ = buffer.data();
    target_path_ = joined(folder, file_name);
    pending_ = true;
    return true;
}

int OutputFile::open_descriptor(std::string& error) const {
    const int fd = standard_descriptor_ >= 0 ? fcntl(standard_descriptor_, F_DUPFD_CLOEXEC, 0)
                   : streamed_             ? open(write_path_.c_str(), O_WRONLY | O_CLOEXEC)
                                           : open(write_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) error = failure(name_, errno);
    return fd;
}

bool OutputFile::commit(std::string& error) {
    if (streamed_ || !pending_) return true;
    EndingSignalsHeld held;
    if (std::rename(write_path_.c_str(), target_path_.c_str()) != 0) {
        error = failure(name_, errno);
        discard();
        return false;
    }
    forget_removal(removal_slot_);
    removal_slot_ = -1;
    pending_ = false;
    return true;
}

void OutputFile::discard() {
    if (!pending_) return;
    EndingSignalsHeld held;
    std::remove(write_path_.c_str());
    forget_removal(removal_slot_);
    removal_slot_ = -1;
    pending_ = false;
}
