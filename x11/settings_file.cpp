#include "x11/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "settings/settings_store.h"

namespace {

constexpr RegistryStatus kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr RegistryStatus kAccessDenied = 5;  // ERROR_ACCESS_DENIED

// Makes every missing folder on the way to the file.
bool make_parent_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

bool SettingsFile::read_file() {
    lines_.clear();
    changed_ = false;
    struct stat status {};
    if (stat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || line[0] == '#')
            lines_.push_back(Line{"", line});
        else
            lines_.push_back(Line{line.substr(0, equals), line.substr(equals + 1)});
    }
    return true;
}

bool SettingsFile::write_file() const {
    // A new file beside the old one, named after this process, renamed over it.
    const std::string temporary = path_ + ".new-" + std::to_string(getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return false;
    bool written = true;
    for (const Line& line : lines_) {
        if (line.name.empty())
            written = written && std::fprintf(out, "%s\n", line.text.c_str()) >= 0;
        else
            written = written && std::fprintf(out, "%s=%s\n", line.name.c_str(), line.text.c_str()) >= 0;
    }
    written = (std::fclose(out) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path_.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

RegistryStatus SettingsFile::create_key(const char*, uint32_t, RegistryKey* key) {
    *key = nullptr;
    if (path_.empty() || !make_parent_folders(path_)) return kAccessDenied;
    if (!read_file() && access(path_.c_str(), F_OK) == 0) return kAccessDenied;
    open_ = true;
    *key = reinterpret_cast<RegistryKey>(this);
    return kRegistrySuccess;
}

RegistryStatus SettingsFile::open_key(const char*, uint32_t, RegistryKey* key) {
    *key = nullptr;
    if (path_.empty() || access(path_.c_str(), F_OK) != 0) return kFileNotFound;
    if (!read_file()) return kAccessDenied;
    open_ = true;
    *key = reinterpret_cast<RegistryKey>(this);
    return kRegistrySuccess;
}

const SettingsFile::Line* SettingsFile::value_at(uint32_t index) const {
    for (const Line& line : lines_) {
        if (line.name.empty()) continue;
        if (index == 0) return &line;
        --index;
    }
    return nullptr;
}

RegistryStatus SettingsFile::enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length,
                                        uint32_t* type, unsigned char* data, uint32_t* data_length) {
    if (key != reinterpret_cast<RegistryKey>(this) || !open_) return kAccessDenied;
    const Line* line = value_at(index);
    if (line == nullptr) return kRegistryNoMoreItems;
    if (line->name.size() + 1 > *name_length || line->text.size() + 1 > *data_length) return kRegistryMoreData;
    std::memcpy(name, line->name.c_str(), line->name.size() + 1);
    *name_length = static_cast<uint32_t>(line->name.size());
    std::memcpy(data, line->text.c_str(), line->text.size() + 1);
    *data_length = static_cast<uint32_t>(line->text.size() + 1);
    *type = kRegistryString;
    return kRegistrySuccess;
}

RegistryStatus SettingsFile::set_string_value(RegistryKey key, const char* name, const char* bytes,
                                              uint32_t length) {
    if (key != reinterpret_cast<RegistryKey>(this) || !open_) return kAccessDenied;
    // The text is the bytes up to the first zero (the stored zero included in length).
    const std::string text(bytes, strnlen(bytes, length));
    if (text.find('\n') != std::string::npos || std::strchr(name, '=') != nullptr || *name == '\0')
        return kAccessDenied;
    for (Line& line : lines_) {
        if (line.name.empty() || !registry_names_equal(line.name.c_str(), name)) continue;
        if (line.text != text) {
            line.text = text;
            changed_ = true;
        }
        return kRegistrySuccess;
    }
    lines_.push_back(Line{name, text});
    changed_ = true;
    return kRegistrySuccess;
}

void SettingsFile::close_key(RegistryKey key) {
    if (key != reinterpret_cast<RegistryKey>(this) || !open_) return;
    open_ = false;
    if (changed_) write_file();
    changed_ = false;
}

std::string settings_file_path(const char* xdg_config_home, const char* home) {
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/')
        return std::string(xdg_config_home) + "/pellidrift/settings";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/pellidrift/settings";
    return "";
}
