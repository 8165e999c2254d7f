// Pellidrift's entry in the list of hacks of ~/.xscreensaver: added once,
// taken out again, every other byte of the file kept, over the daemon's own
// file and the forms a hand or another program leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "x11/xscreensaver_list.h"

namespace {

const std::string kCommand = "/usr/libexec/xscreensaver/pellidrift --root";
const std::string kEntry = "\t\t\t\t/usr/libexec/xscreensaver/pellidrift --root \\n\\";

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PELLIDRIFT_XSCREENSAVER_FILES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The text with its line `line` (with its end) taken out, and where it stood.
std::string without_line(const std::string& text, const std::string& line, std::size_t& at) {
    at = text.find(line);
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('\n', at);
    return text.substr(0, at) + text.substr(end + 1);
}

TEST(XScreenSaverList, EntryInTheDaemonsLayout) {
    // The daemon's own lines: the command from column 32, the \n at column 76.
    EXPECT_EQ(format_entry("maze --root"), "\t\t\t\tmaze --root\t\t\t\t    \\n\\");
    EXPECT_EQ(format_entry("superquadrics --root"), "\t\t\t\tsuperquadrics --root\t\t\t    \\n\\");
    EXPECT_EQ(format_entry(kCommand), kEntry);
    EXPECT_EQ(format_entry(std::string(60, 'x')), "\t\t\t\t" + std::string(60, 'x') + " \\n\\");
}

// The daemon's fresh file (written by xscreensaver-settings 6.06), LF and
// CRLF: one line added after the last entry, the rest byte for byte;
// taken out again, the file as it was.
TEST(XScreenSaverList, FreshFileGainsOneLineAfterItsLastEntry) {
    const std::string fresh = fixture("fresh");
    for (const std::string& file : {fresh, fixture("crlf")}) {
        const bool crlf = file.find("\r\n") != std::string::npos;
        const ListEdit added = add_to_list(file, kCommand);
        ASSERT_EQ(added.outcome, ListOutcome::added) << crlf;
        EXPECT_EQ(added.crlf, crlf);
        std::size_t at = 0;
        EXPECT_EQ(without_line(added.contents, kEntry + (crlf ? "\r\n" : "\n"), at), file) << crlf;
        const std::string last = crlf ? "squirtorus --root\t\t\t    \\n\\\r\n" : "squirtorus --root\t\t\t    \\n\\\n";
        EXPECT_EQ(added.contents.rfind(last, at) + last.size(), at) << "not right after the last entry";
        if (crlf) {
            EXPECT_EQ(added.contents, with_crlf(add_to_list(fresh, kCommand).contents));
        }
        EXPECT_EQ(add_to_list(added.contents, kCommand).outcome, ListOutcome::already_enabled);
        const ListEdit removed = remove_from_list(added.contents);
        ASSERT_EQ(removed.outcome, ListOutcome::removed);
        EXPECT_EQ(removed.contents, file);
        EXPECT_EQ(remove_from_list(file).outcome, ListOutcome::not_listed);
    }
}

// Listed already, under any path, enabled or disabled: left as it is;
// taken out, the daemon's fresh file again.
TEST(XScreenSaverList, ListedOnceIsLeftAndTakenOut) {
    const std::string fresh = fixture("fresh");
    const struct {
        const char* name;
        ListOutcome on_adding;
    } cases[] = {{"listed", ListOutcome::already_enabled}, {"disabled", ListOutcome::already_disabled}};
    for (const auto& c : cases) {
        const std::string file = fixture(c.name);
        const ListEdit added = add_to_list(file, kCommand);
        EXPECT_EQ(added.outcome, c.on_adding) << c.name;
        EXPECT_TRUE(added.contents.empty()) << c.name;
        const ListEdit removed = remove_from_list(file);
        ASSERT_EQ(removed.outcome, ListOutcome::removed) << c.name;
        EXPECT_EQ(removed.contents, fresh) << c.name;
    }
}

TEST(XScreenSaverList, OneEntryList) {
    const std::string file = fixture("one-entry");
    const ListEdit added = add_to_list(file, kCommand);
    ASSERT_EQ(added.outcome, ListOutcome::added);
    const std::string qix = "\t\t\t\tqix --root\t\t\t\t    \\n\\\n";
    const std::size_t after = file.find(qix) + qix.size();
    EXPECT_EQ(added.contents, file.substr(0, after) + kEntry + "\n" + file.substr(after));
    EXPECT_EQ(remove_from_list(added.contents).contents, file);
}

// Files the daemon would not read as its own: refused, with a reason.
TEST(XScreenSaverList, ForeignFilesRefused) {
    for (const char* name : {"junk", "no-programs", "empty"}) {
        const std::string file = fixture(name);
        for (const ListEdit& edit : {add_to_list(file, kCommand), remove_from_list(file)}) {
            EXPECT_EQ(edit.outcome, ListOutcome::refused) << name;
            EXPECT_FALSE(edit.reason.empty()) << name;
            EXPECT_EQ(edit.reason.find('\n'), std::string::npos) << name;
        }
    }
    EXPECT_TRUE(says_nothing(fixture("empty")));
    EXPECT_TRUE(says_nothing(" \n\t\r\n"));
    EXPECT_FALSE(says_nothing(fixture("no-programs")));
    std::string nul = fixture("fresh");
    nul[100] = '\0';
    EXPECT_EQ(add_to_list(nul, kCommand).outcome, ListOutcome::refused);
}

// No file yet: the defaults' list, entry for entry, then Pellidrift's.
TEST(XScreenSaverList, NewFileFromTheDefaults) {
    const ListEdit made = file_from_defaults(fixture("app-defaults"), kCommand);
    ASSERT_EQ(made.outcome, ListOutcome::added);
    const std::string list = "programs:\t\t\t\t\t\t\t\t      \\\n"
                             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                             "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                             "-\t\t\t\tpyro --root\t\t\t\t    \\n\\\n"
                             "\t\t\t\tqix --root\t\t\t\t    \\n\\\n" +
                             kEntry + "\n\n";
    ASSERT_GE(made.contents.size(), list.size());
    EXPECT_EQ(made.contents.substr(made.contents.size() - list.size()), list);
    EXPECT_EQ(made.contents.rfind("programs:"), made.contents.find("programs:"));
    EXPECT_EQ(file_from_defaults("*timeout: 0:10:00\n", kCommand).outcome, ListOutcome::refused);
}

// Lists as a hand leaves them: the result, and the file again after taking it out.
TEST(XScreenSaverList, HandWrittenLists) {
    const struct {
        const char* file;
        const char* added;  // null: already listed
        const char* removed;
    } cases[] = {
        // One line, no continuation, no \n after the last entry.
        {"programs: maze --root\nlock: False\n",
         "programs: maze --root \\n\\\n\t\t\t\tpellidrift --root\t\t\t    \\n\\\n\nlock: False\n", nullptr},
        // The file ends inside the list.
        {"programs:\t\\\n\tmaze --root \\n\\\n\tqix --root",
         "programs:\t\\\n\tmaze --root \\n\\\n\tqix --root \\n\\\n\t\t\t\tpellidrift --root\t\t\t    \\n\\\n\n", nullptr},
        // An empty list.
        {"programs:\nmode: one\n", "programs:\\\n\t\t\t\tpellidrift --root\t\t\t    \\n\\\n\nmode: one\n", nullptr},
        // Bound to the program's name, the app-defaults form.
        {"xscreensaver.programs: \\\n  maze --root \\n\n",
         "xscreensaver.programs: \\\n  maze --root \\n\\\n\t\t\t\tpellidrift --root\t\t\t    \\n\\\n\n", nullptr},
        // Pellidrift shares a line, has a visual, a name; a later programs: wins.
        {"programs: maze --root \\n pellidrift --root \\n qix --root\n", nullptr,
         "programs: maze --root \\n qix --root\n"},
        {"programs: \\\n    GL: /opt/p/pellidrift --root --fps \\n\\\n  qix --root \\n\\\n\n", nullptr,
         "programs: \\\n  qix --root \\n\\\n\n"},
        {"programs: \\\n  \"Dots\" pellidrift --root \\n\\\n\n", nullptr, "programs: \\\n\n"},
        {"programs: maze --root\n! programs: qix\nprograms: \\\n  qix --root \\n\\\n  pellidrift --root\n", nullptr,
         "programs: maze --root\n! programs: qix\nprograms: \\\n  qix --root \\n\\\n\n"},
    };
    for (const auto& c : cases) {
        const ListEdit added = add_to_list(c.file, "pellidrift --root");
        if (c.added != nullptr) {
            ASSERT_EQ(added.outcome, ListOutcome::added) << c.file;
            EXPECT_EQ(added.contents, c.added) << c.file;
            const ListEdit removed = remove_from_list(added.contents);
            EXPECT_EQ(removed.outcome, ListOutcome::removed) << c.file;
            // The continued last line stays continued into a blank one.
            EXPECT_EQ(add_to_list(removed.contents, "pellidrift --root").contents, c.added) << c.file;
        } else {
            EXPECT_EQ(added.outcome, ListOutcome::already_enabled) << c.file;
            const ListEdit removed = remove_from_list(c.file);
            ASSERT_EQ(removed.outcome, ListOutcome::removed) << c.file;
            EXPECT_EQ(removed.contents, c.removed) << c.file;
        }
    }
    // Names that only resemble it are other hacks.
    for (const char* file : {"programs: pellidrifter --root\n", "programs: xpellidrift\n", "programs: run pellidrift\n",
                             "programs: \\\n  pellidrift.sh --root \\n\\\n\n"})
        EXPECT_EQ(add_to_list(file, "pellidrift --root").outcome, ListOutcome::added) << file;
}

}  // namespace
