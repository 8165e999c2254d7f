#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_place.h"

// The POSIX programs' settings (the X11 and Wayland programs): a text file
// of "name=text" lines (the form `pellidrift-sim defaults` prints), as the
// settings place the settings store works over, so that the store's load,
// canonical rewrite and handling of bad values are the same as on Windows.
// Each line is one text value; names match without regard to letter case, as the store's names
// do, and color1/color2 also read "#RRGGBB" as the colour options do.
//
// The file is the user's: what the program did not read stays byte for
// byte as it was. Lines that are not "name=text" (blank lines, comments)
// are kept as they are, with their own line ends (a value rewritten keeps
// its line's end too; settings added go at the end, each ending in "\n"). A
// value too long to read (a name or text that does not fit, with a zero
// after it, in kSettingsFileValueBytes) is skipped and never rewritten. A
// file reached through symbolic links is rewritten in place of the last
// link's target, so the links stay links. The rewrite goes through a new
// file in the same folder, with the old file's mode (and owner and group
// where the process may), renamed over it: a reader never sees half a
// file, and a failed rewrite leaves the old one as it was. A file without
// its owner's write permission, or one the process may not write, is read
// and never rewritten; a file over kMaxSettingsFileBytes is neither read
// nor rewritten (one line on stderr says so).
//
// The object reads the file once, when it is first visited or written,
// and works on what it read from then on (after a rewrite, on what it
// wrote).
class SettingsFile final : public SettingsPlace {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // Every "name=text" line of the file, however many precede the
    // settings; one too long to read is skipped, and never rewritten.
    // Absent when there is no file, or when it holds no "name=text" line:
    // an empty file is a first run like a missing one. Denied for a file
    // that cannot be read.
    StoreOutcome visit(SettingVisitor visitor, void* context) override;
    // Creates the file's folder (and its parents) as needed. Denied for a
    // file that is not rewritten.
    StoreOutcome begin_writing() override;
    // Denied outside writing, for a name or text that would not read back
    // as this one value, and for a value that was too long to read.
    StoreOutcome write(const char* name, const char* text) override;
    // Rewrites the file if a write changed it.
    void end_writing() override;

    const std::string& path() const { return path_; }

private:
    enum class State { unread, missing, read, unusable };
    // A "name=text" line: the name is file_[name_begin, equals), the text
    // file_(equals, text_end), before the line's end.
    struct Value {
        uint32_t name_begin;
        uint32_t equals;
        uint32_t text_end;
        bool refused = false;  // visited, and too long to read
    };
    void read_once();
    void find_values();
    std::string text_of(std::size_t index) const;
    std::string new_contents() const;
    bool write_file(const std::string& contents);
    void forget_contents();

    std::string path_;
    std::string target_;  // the file itself: path_ with its symbolic links followed
    State state_ = State::unread;
    bool writable_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string file_;  // the bytes read
    std::vector<Value> values_;
    std::map<std::size_t, std::string> rewritten_;              // value index -> its new text
    std::vector<std::pair<std::string, std::string>> added_;  // settings the file lacked
    bool writing_ = false;
    bool changed_ = false;
};

// A value's name, and its text, each with a zero after it, fit in this many
// bytes; a longer one is too long to read.
constexpr std::size_t kSettingsFileValueBytes = 1023;

// A file larger than this is no settings file (the program's own is a few
// hundred bytes); the bound keeps a hostile one from taking memory and time.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t{4} << 20;

// $XDG_CONFIG_HOME/pellidrift/settings, or $HOME/.config/pellidrift/settings;
// empty when neither is set.
std::string settings_file_path(const char* xdg_config_home, const char* home);
