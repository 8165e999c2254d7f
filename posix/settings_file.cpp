#include "posix/settings_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "posix/file_links.h"
#include "posix/file_replace.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

// Makes every missing folder on the way to the file.
bool make_parent_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Whether the name bytes name `name` to the store, which sees them up to
// their first zero and compares them as it compares names.
bool names_match(const char* bytes, std::size_t size, const char* name) {
    return value_names_equal(std::string(bytes, strnlen(bytes, size)).c_str(), name);
}

}  // namespace

void SettingsFile::read_once() {
    if (state_ != State::unread) return;
    forget_contents();
    state_ = State::unusable;
    if (path_.empty() || !follow_links(path_, target_)) return;
    const int fd = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) state_ = State::missing;
        return;
    }
    struct stat status {};
    bool usable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    bool too_large = usable && static_cast<std::size_t>(status.st_size) > kMaxSettingsFileBytes;
    // The file may grow while it is read: the bound holds for what is read.
    if (usable && !too_large) file_.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    while (usable && !too_large) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        usable = got >= 0;
        if (got <= 0) break;
        file_.append(chunk, static_cast<std::size_t>(got));
        too_large = file_.size() > kMaxSettingsFileBytes;
    }
    ::close(fd);
    if (too_large) {
        std::fprintf(stderr, "pellidrift: %s is larger than %zu bytes, so it is neither read nor rewritten\n",
                     target_.c_str(), kMaxSettingsFileBytes);
        usable = false;
    }
    if (!usable) {
        file_.clear();
        return;
    }
    state_ = State::read;
    mode_ = status.st_mode & 07777;
    owner_ = status.st_uid;
    group_ = status.st_gid;
    // A file its owner made read-only stays so, whoever runs the program.
    writable_ = (mode_ & S_IWUSR) != 0 && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) == 0;
    find_values();
}

void SettingsFile::find_values() {
    values_.clear();
    std::size_t at = 0;
    while (at < file_.size()) {
        const char* line = file_.data() + at;
        const void* newline = std::memchr(line, '\n', file_.size() - at);
        const std::size_t end = newline != nullptr ? static_cast<const char*>(newline) - file_.data() : file_.size();
        // A "\r\n" line end is the line's end, not part of its text.
        const std::size_t text_end = end > at && file_[end - 1] == '\r' ? end - 1 : end;
        const void* equals = std::memchr(line, '=', text_end - at);
        if (equals != nullptr && equals != line && line[0] != '#')
            values_.push_back(Value{static_cast<uint32_t>(at),
                                    static_cast<uint32_t>(static_cast<const char*>(equals) - file_.data()),
                                    static_cast<uint32_t>(text_end)});
        at = end + 1;
    }
}

void SettingsFile::forget_contents() {
    file_.clear();
    values_.clear();
    rewritten_.clear();
    added_.clear();
    changed_ = false;
}

StoreOutcome SettingsFile::begin_writing() {
    read_once();
    if (state_ == State::unusable || (state_ == State::read && !writable_)) return StoreOutcome::denied;
    if (state_ == State::missing && !make_parent_folders(target_)) return StoreOutcome::denied;
    writing_ = true;
    return StoreOutcome::done;
}

StoreOutcome SettingsFile::visit(SettingVisitor visitor, void* context) {
    read_once();
    if (state_ == State::unusable) return StoreOutcome::denied;
    if (state_ == State::missing || values_.empty()) return StoreOutcome::absent;
    for (std::size_t index = 0; index < values_.size(); ++index) {
        Value& value = values_[index];
        const std::size_t name_size = value.equals - value.name_begin;
        // The name as the visitor sees it: up to its first zero.
        const std::string name(file_.data() + value.name_begin, strnlen(file_.data() + value.name_begin, name_size));
        std::string text = text_of(index);
        // A colour setting's line may read #RRGGBB, stored as its number.
        const SettingRow* row = setting_named(name);
        uint32_t colour_number = 0;
        if (row != nullptr && row->kind == SettingKind::colour && parse_hash_colour(text, colour_number))
            text = std::to_string(colour_number);
        if (name_size + 1 > kSettingsFileValueBytes || text.size() + 1 > kSettingsFileValueBytes) {
            value.refused = true;
            continue;
        }
        visitor(name.c_str(), text.c_str(), context);
    }
    return StoreOutcome::done;
}

std::string SettingsFile::text_of(std::size_t index) const {
    const auto rewritten = rewritten_.find(index);
    if (rewritten != rewritten_.end()) return rewritten->second;
    const Value& value = values_[index];
    return file_.substr(value.equals + 1, value.text_end - value.equals - 1);
}

StoreOutcome SettingsFile::write(const char* name, const char* new_text) {
    if (!writing_) return StoreOutcome::denied;
    const std::string text(new_text);
    // Only what reads back as this one value can be written.
    if (*name == '\0' || *name == '#' || std::strpbrk(name, "=\r\n") != nullptr ||
        text.find_first_of("\r\n") != std::string::npos)
        return StoreOutcome::denied;
    bool refused = false;
    for (std::size_t index = 0; index < values_.size(); ++index) {
        const Value& value = values_[index];
        if (!names_match(file_.data() + value.name_begin, value.equals - value.name_begin, name)) continue;
        // A value too long to read stays as it is: its text was never seen.
        if (value.refused) {
            refused = true;
            continue;
        }
        if (text_of(index) != text) {
            rewritten_[index] = text;
            changed_ = true;
        }
        return StoreOutcome::done;
    }
    if (refused) return StoreOutcome::denied;
    for (auto& [added_name, added_text] : added_) {
        if (!value_names_equal(added_name.c_str(), name)) continue;
        changed_ = changed_ || added_text != text;
        added_text = text;
        return StoreOutcome::done;
    }
    added_.emplace_back(name, text);
    changed_ = true;
    return StoreOutcome::done;
}

std::string SettingsFile::new_contents() const {
    std::string contents;
    contents.reserve(file_.size() + 1024);
    std::size_t at = 0;
    for (const auto& [index, text] : rewritten_) {
        const Value& value = values_[index];
        contents.append(file_, at, value.equals + 1 - at);
        contents += text;
        at = value.text_end;
    }
    contents.append(file_, at, std::string::npos);
    // A last line without a line end gets one before the settings added after it.
    if (!added_.empty() && !contents.empty() && contents.back() != '\n') contents += '\n';
    for (const auto& [name, text] : added_) contents += name + "=" + text + "\n";
    return contents;
}

bool SettingsFile::write_file(const std::string& contents) {
    // A short name of its own in the target's folder: whatever the target's
    // name, the new file's can be made, and renamed within the file system.
    struct stat old {};
    old.st_mode = mode_;
    old.st_uid = owner_;
    old.st_gid = group_;
    struct stat status {};
    std::string error;
    if (!replace_file_contents(target_, contents, state_ == State::read ? &old : nullptr, ".pellidrift-", error,
                               &status))
        return false;
    mode_ = status.st_mode & 07777;
    owner_ = status.st_uid;
    group_ = status.st_gid;
    return true;
}

void SettingsFile::end_writing() {
    if (!writing_) return;
    writing_ = false;
    if (!changed_) return;
    const std::string contents = new_contents();
    if (!write_file(contents)) {
        // What was not written is forgotten: the next visit or writing reads
        // the file again.
        forget_contents();
        state_ = State::unread;
        return;
    }
    // From now on the file is what was written; the values stand in the same
    // order, so what was too long to read is known still.
    std::vector<bool> refused;
    for (const Value& value : values_) refused.push_back(value.refused);
    forget_contents();
    file_ = contents;
    find_values();
    for (std::size_t index = 0; index < refused.size() && index < values_.size(); ++index)
        values_[index].refused = refused[index];
    state_ = State::read;
    writable_ = true;
}

std::string settings_file_path(const char* xdg_config_home, const char* home) {
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/')
        return std::string(xdg_config_home) + "/pellidrift/settings";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/pellidrift/settings";
    return "";
}
