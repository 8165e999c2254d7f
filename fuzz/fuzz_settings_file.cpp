// The X11 program's settings file, loaded into an engine as the program
// loads it (the screen's defaults first): the load ends and leaves a
// regular file and no other name in its folder; the rewritten file is the
// input with only the texts of the settings' first readable lines replaced
// and the settings it lacked appended, so every other line stays byte for
// byte with its own line end; the engine holds what each setting's last
// readable line says; and a second load keeps the rewritten file as it is
// and gives the same settings.
//
// Input: the bytes of the file, as they are (no escapes: the file's own
// line ends, zeros and carriage returns are what is fuzzed).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/engine/fake_platform.h"
#include "posix/settings_file.h"

namespace {

using pd_fuzz::SettingPairs;

// Not the fake platform's 1152 x 864, from which a new engine takes its
// values: the screen's defaults then differ from those.
constexpr ScreenRect kScreen{0, 0, 1280, 1024};

const char* const kOwnNames[] = {"targetfps", "showfps", "showcpu", "dot_num", "dot_size", "color1", "color2",
                                 "radius1", "radius2", "sott", "spri", "minstartspd", "maxstartspd"};
constexpr std::size_t kSettingCount = std::size(kOwnNames);
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The folder the file lives in: one per process, emptied after each input
// and removed at exit.
const std::string& work_folder();

std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    DIR* dir = opendir(work_folder().c_str());
    if (dir == nullptr) pd_fuzz::fail("the folder can be listed", work_folder());
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

void empty_folder() {
    for (const std::string& name : folder_names()) unlink((work_folder() + "/" + name).c_str());
}

const std::string& work_folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/pellidrift-fuzz-settings-file-XXXXXX";
        if (mkdtemp(pattern) == nullptr) pd_fuzz::fail("a temporary folder can be made");
        return std::string(pattern);
    }();
    static const bool removed_at_exit = [] {
        std::atexit([] {
            empty_folder();
            rmdir(work_folder().c_str());
        });
        return true;
    }();
    (void)removed_at_exit;
    return folder;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pd_fuzz::require(fd >= 0, "the input can be written to a file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        pd_fuzz::require(written > 0, "the input can be written to a file");
        done += static_cast<std::size_t>(written);
    }
    close(fd);
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    pd_fuzz::require(static_cast<bool>(in), "the file can be read after a load");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Property 1: the load leaves the file, a regular file, and nothing else.
void require_only_the_file(const std::string& path) {
    struct stat status {};
    pd_fuzz::require(lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode), "the file is a regular file");
    const std::vector<std::string> names = folder_names();
    pd_fuzz::require(names.size() == 1 && names[0] == "settings", "no other name is left in the folder",
                     names.size() > 1 ? names[0] + " " + names[1] : std::string());
}

bool same_name(const std::string& a, const char* b) {
    const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return i == a.size() && b[i] == '\0';
}

// A line of the file: its bytes are [begin, end), end past its '\n' if it
// has one; the text stops before a "\r" that ends the line. A "name=text"
// line has an '=' before that, not first, and does not start with '#'.
struct FileLine {
    std::size_t begin, equals, text_end, end;
    bool is_value;
    std::size_t setting;  // index into kOwnNames, kNone for a foreign name
    bool readable;        // name and text fit the file's 1023-byte bound, each with a zero
};

std::vector<FileLine> file_lines(const std::string& file) {
    std::vector<FileLine> lines;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t newline = file.find('\n', at);
        const std::size_t line_end = newline == std::string::npos ? file.size() : newline;
        const std::size_t text_end = line_end > at && file[line_end - 1] == '\r' ? line_end - 1 : line_end;
        FileLine line{at, kNone, text_end, newline == std::string::npos ? file.size() : newline + 1, false, kNone, false};
        const std::size_t equals = file.find('=', at);
        if (equals != std::string::npos && equals < text_end && equals != at && file[at] != '#') {
            line.is_value = true;
            line.equals = equals;
            // The store sees a name up to its first zero.
            const std::string name = file.substr(at, equals - at).c_str();
            for (std::size_t s = 0; s < kSettingCount; ++s)
                if (same_name(name, kOwnNames[s])) line.setting = s;
            line.readable = equals - at + 1 <= kSettingsFileValueBytes && text_end - equals - 1 + 1 <= kSettingsFileValueBytes;
        }
        lines.push_back(line);
        at = line.end;
    }
    return lines;
}

bool is_colour(std::size_t setting) { return setting == 5 || setting == 6; }

// The text the engine gets from a readable line: "#RRGGBB" of a colour as
// its stored colour number, and only what precedes a zero.
std::string applied_text(const std::string& file, const FileLine& line) {
    const std::string text = file.substr(line.equals + 1, line.text_end - line.equals - 1);
    if (is_colour(line.setting) && text.size() == 7 && text[0] == '#') {
        uint32_t rgb = 0;
        bool hex = true;
        for (std::size_t i = 1; i < 7; ++i) {
            const int digit = pd_fuzz::hex_digit(text[i]);
            hex = hex && digit >= 0;
            rgb = rgb * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
        }
        if (hex) return std::to_string(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    return text.c_str();
}

std::string text_of(const SettingPairs& pairs, const char* name) {
    for (const auto& [own, text] : pairs)
        if (own == name) return text;
    pd_fuzz::fail("the engine has every setting", name);
}

// Property 4: the screen's defaults, with each setting that has a readable
// line set from the last of them (a setting's text alone decides its value).
SettingPairs expected_settings(const std::string& file, const std::vector<FileLine>& lines,
                               EnginePlatform& platform) {
    std::vector<std::size_t> last_readable(kSettingCount, kNone);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].is_value && lines[i].setting != kNone && lines[i].readable) last_readable[lines[i].setting] = i;
    SaverEngine expected(platform);
    expected.apply_area_defaults(kScreen);
    for (std::size_t s = 0; s < kSettingCount; ++s)
        if (last_readable[s] != kNone) expected.set_setting(kOwnNames[s], applied_text(file, lines[last_readable[s]]).c_str());
    return pd_fuzz::setting_texts(expected);
}

// Property 2: the input with the text of each setting's first readable line
// replaced by the engine's text, and the settings without any line of their
// name appended, in the engine's order (after a line end, if the last line
// had none). A setting whose lines are all unreadable is neither rewritten
// nor added: its text was never seen.
std::string expected_rewrite(const std::string& file, const std::vector<FileLine>& lines, const SettingPairs& loaded) {
    std::vector<std::size_t> first_readable(kSettingCount, kNone);
    std::vector<bool> named(kSettingCount, false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        if (!line.is_value || line.setting == kNone) continue;
        named[line.setting] = true;
        if (line.readable && first_readable[line.setting] == kNone) first_readable[line.setting] = i;
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        const bool rewritten = line.is_value && line.setting != kNone && first_readable[line.setting] == i;
        if (!rewritten) {
            out.append(file, line.begin, line.end - line.begin);
            continue;
        }
        out.append(file, line.begin, line.equals + 1 - line.begin);
        out += text_of(loaded, kOwnNames[line.setting]);
        out.append(file, line.text_end, line.end - line.text_end);
    }
    std::string added;
    for (const auto& [name, text] : loaded) {
        for (std::size_t s = 0; s < kSettingCount; ++s)
            if (name == kOwnNames[s] && !named[s]) added += name + "=" + text + "\n";
    }
    if (!added.empty() && !out.empty() && out.back() != '\n') out += '\n';
    return out + added;
}

// Loads the file at `path` into a fresh engine as the X11 program does.
SettingPairs load_file(const std::string& path, EnginePlatform& platform) {
    SaverEngine engine(platform);
    engine.apply_area_defaults(kScreen);
    SettingsFile settings_file(path);
    load_engine_settings(engine, settings_file, kScreen);
    return pd_fuzz::setting_texts(engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Past the size bound the file is left alone; such inputs say nothing more.
    if (size > kMaxSettingsFileBytes) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = work_folder() + "/settings";
    empty_folder();
    write_bytes(path, input);

    pd_test::FakePlatform platform;
    const SettingPairs loaded = load_file(path, platform.services);
    require_only_the_file(path);
    const std::string rewritten = read_bytes(path);
    pd_fuzz::require(loaded.size() == kSettingCount, "the engine has thirteen settings");

    const std::vector<FileLine> lines = file_lines(input);
    const SettingPairs expected = expected_settings(input, lines, platform.services);
    pd_fuzz::require(loaded == expected, "the engine holds what the last readable lines say",
                     pd_fuzz::describe(loaded) + " instead of " + pd_fuzz::describe(expected));
    const std::string expected_file = expected_rewrite(input, lines, loaded);
    pd_fuzz::require(rewritten == expected_file,
                     "the file is rewritten in its settings' texts only, other lines kept byte for byte",
                     std::to_string(rewritten.size()) + " bytes instead of " + std::to_string(expected_file.size()));

    // Canonical: a second load applies the same and leaves the file as it is.
    const SettingPairs again = load_file(path, platform.services);
    require_only_the_file(path);
    pd_fuzz::require(again == loaded, "the rewritten file loads as it was",
                     pd_fuzz::describe(again) + " instead of " + pd_fuzz::describe(loaded));
    pd_fuzz::require(read_bytes(path) == rewritten, "a rewritten file stays as it is");
    empty_folder();
    return 0;
}
