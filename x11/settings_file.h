#pragma once
#include <string>
#include <vector>

#include "settings/registry.h"

// The X11 program's settings: a text file of "name=text" lines (the form
// `pellidrift-sim defaults` prints), behind the registry interface the
// settings store works over, so that the store's load, canonical rewrite
// and handling of bad values are the same as on Windows. Each line is one
// string value; names match without regard to letter case, as registry
// names do. Lines that are not "name=text" (blank lines, comments) are kept
// as they are but not offered as values. Opening reads the file; closing a
// key that was written rewrites the file whole, through a new file renamed
// over it, so that a reader never sees half a file.
class SettingsFile final : public RegistryApi {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // Creates the file's folder (and its parents) as needed; the subkey is
    // ignored: the file is the one key.
    RegistryStatus create_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    // Fails with 2 (file not found) when there is no file.
    RegistryStatus open_key(const char* subkey, uint32_t access, RegistryKey* key) override;
    RegistryStatus enum_value(RegistryKey key, uint32_t index, char* name, uint32_t* name_length, uint32_t* type,
                              unsigned char* data, uint32_t* data_length) override;
    RegistryStatus set_string_value(RegistryKey key, const char* name, const char* bytes, uint32_t length) override;
    void close_key(RegistryKey key) override;

    const std::string& path() const { return path_; }

private:
    struct Line {
        std::string name;  // empty: a line kept as it is
        std::string text;  // the value's text, or the whole kept line
    };
    bool read_file();
    bool write_file() const;
    const Line* value_at(uint32_t index) const;

    std::string path_;
    std::vector<Line> lines_;
    bool open_ = false;
    bool changed_ = false;
};

// $XDG_CONFIG_HOME/pellidrift/settings, or $HOME/.config/pellidrift/settings;
// empty when neither is set.
std::string settings_file_path(const char* xdg_config_home, const char* home);
