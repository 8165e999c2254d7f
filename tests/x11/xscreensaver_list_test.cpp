// Pellidrift's entry in the list of hacks of ~/.xscreensaver: added once,
// taken out again, every other byte of the file kept, over the daemon's own
// file and the forms a hand or another program leaves.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "x11/xscreensaver_list.h"

namespace {

const std::string kProgram = "/usr/libexec/xscreensaver/pellidrift";
const std::string kCommand = kProgram + " --root";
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
        const ListEdit added = add_to_list(file, kProgram);
        ASSERT_EQ(added.outcome, ListOutcome::added) << crlf;
        EXPECT_EQ(added.crlf, crlf);
        std::size_t at = 0;
        EXPECT_EQ(without_line(added.contents, kEntry + (crlf ? "\r\n" : "\n"), at), file) << crlf;
        const std::string last = crlf ? "squirtorus --root\t\t\t    \\n\\\r\n" : "squirtorus --root\t\t\t    \\n\\\n";
        EXPECT_EQ(added.contents.rfind(last, at) + last.size(), at) << "not right after the last entry";
        if (crlf) {
            EXPECT_EQ(added.contents, with_crlf(add_to_list(fresh, kProgram).contents));
        }
        EXPECT_EQ(add_to_list(added.contents, kProgram).outcome, ListOutcome::already_enabled);
        const ListEdit removed = remove_from_list(added.contents, kProgram);
        ASSERT_EQ(removed.outcome, ListOutcome::removed);
        EXPECT_EQ(removed.contents, file);
        EXPECT_EQ(remove_from_list(file, kProgram).outcome, ListOutcome::not_listed);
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
        const ListEdit added = add_to_list(file, kProgram);
        EXPECT_EQ(added.outcome, c.on_adding) << c.name;
        EXPECT_TRUE(added.contents.empty()) << c.name;
        const ListEdit removed = remove_from_list(file, kProgram);
        ASSERT_EQ(removed.outcome, ListOutcome::removed) << c.name;
        EXPECT_EQ(removed.contents, fresh) << c.name;
    }
}

TEST(XScreenSaverList, OneEntryList) {
    const std::string file = fixture("one-entry");
    const ListEdit added = add_to_list(file, kProgram);
    ASSERT_EQ(added.outcome, ListOutcome::added);
    const std::string qix = "\t\t\t\tqix --root\t\t\t\t    \\n\\\n";
    const std::size_t after = file.find(qix) + qix.size();
    EXPECT_EQ(added.contents, file.substr(0, after) + kEntry + "\n" + file.substr(after));
    EXPECT_EQ(remove_from_list(added.contents, kProgram).contents, file);
}

// Files the daemon would not read as its own: refused, with a reason.
TEST(XScreenSaverList, ForeignFilesRefused) {
    for (const char* name : {"junk", "no-programs", "empty"}) {
        const std::string file = fixture(name);
        for (const ListEdit& edit : {add_to_list(file, kProgram), remove_from_list(file, kProgram)}) {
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
    EXPECT_EQ(add_to_list(nul, kProgram).outcome, ListOutcome::refused);
}

// No file yet: the defaults' list, entry for entry, then Pellidrift's.
TEST(XScreenSaverList, NewFileFromTheDefaults) {
    const ListEdit made = file_from_defaults(fixture("app-defaults"), kProgram);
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
    EXPECT_EQ(file_from_defaults("*timeout: 0:10:00\n", kProgram).outcome, ListOutcome::refused);
}

// Lists as a hand leaves them: the result, and the file again after taking it out.
TEST(XScreenSaverList, HandWrittenLists) {
    const struct {
        const char* file;
        const char* added;  // null: already listed
        const char* removed;
    } cases[] = {
        // One line, no continuation, no \n after the last entry: the line goes on to one line more.
        {"programs: maze --root\nlock: False\n",
         "programs: maze --root\\\n\\n\t\t\t\tpellidrift --root\t\t\t    \\n\nlock: False\n", nullptr},
        // The file ends inside the list.
        {"programs:\t\\\n\tmaze --root \\n\\\n\tqix --root",
         "programs:\t\\\n\tmaze --root \\n\\\n\tqix --root\\\n\\n\t\t\t\tpellidrift --root\t\t\t    \\n", nullptr},
        // An empty list.
        {"programs:\nmode: one\n", "programs:\\\n\t\t\t\tpellidrift --root\t\t\t    \\n\nmode: one\n", nullptr},
        // Pellidrift shares a line, has a visual, a name; a later programs: wins.
        {"programs: maze --root \\n pellidrift --root \\n qix --root\n", nullptr,
         "programs: maze --root \\n qix --root\n"},
        {"programs: \\\n    GL: /opt/p/pellidrift --root --fps \\n\\\n  qix --root \\n\\\n\n", nullptr,
         "programs: \\\n  qix --root \\n\\\n\n"},
        {"programs: \\\n  \"Dots\" pellidrift --root \\n\\\n\n", nullptr, "programs: \\\n\n"},
        {"programs: \\\n  \"Dots\" GL:pellidrift --root \\n\\\n\n", nullptr, "programs: \\\n\n"},
        // On the list's last line, without a continuation: the line before it ends the list.
        {"programs: maze --root\n! programs: qix\nprograms: \\\n  qix --root \\n\\\n  pellidrift --root\n", nullptr,
         "programs: maze --root\n! programs: qix\nprograms: \\\n  qix --root \\n\n"},
        // Quoted as the shell reads it.
        {"programs: \\\n  'pelli'\"drift\" --root \\n\\\n  qix \\n\\\n\n", nullptr, "programs: \\\n  qix \\n\\\n\n"},
    };
    for (const auto& c : cases) {
        const ListEdit added = add_to_list(c.file, "pellidrift");
        if (c.added != nullptr) {
            ASSERT_EQ(added.outcome, ListOutcome::added) << c.file;
            EXPECT_EQ(added.contents, c.added) << c.file;
            const ListEdit removed = remove_from_list(added.contents, "pellidrift");
            EXPECT_EQ(removed.outcome, ListOutcome::removed) << c.file;
            EXPECT_EQ(removed.contents, c.file) << c.file;
            EXPECT_EQ(add_to_list(removed.contents, "pellidrift").contents, c.added) << c.file;
        } else {
            EXPECT_EQ(added.outcome, ListOutcome::already_enabled) << c.file;
            const ListEdit removed = remove_from_list(c.file, "pellidrift");
            ASSERT_EQ(removed.outcome, ListOutcome::removed) << c.file;
            EXPECT_EQ(removed.contents, c.removed) << c.file;
        }
    }
    // Names that only resemble it are other hacks, and so are words the shell would expand.
    for (const char* file : {"programs: pellidrifter --root\n", "programs: xpellidrift\n", "programs: run pellidrift\n",
                             "programs: \\\n  pellidrift.sh --root \\n\\\n\n", "programs: $HOME/pellidrift --root\n",
                             "programs: /opt/*/pellidrift --root\n", "programs: ~/pellidrift\n",
                             "programs: \"$D/pellidrift\"\n", "programs: 'pellidrift --root\n"})
        EXPECT_EQ(add_to_list(file, "pellidrift").outcome, ListOutcome::added) << file;
}

// The entries of the list the daemon reads in the file, as it reads them:
// the last plain programs: line and the lines it continues, joined; its
// escapes read; split at each \n; blanks around each entry taken off.
std::vector<std::string> daemon_entries(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        lines.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    auto is_continued = [](const std::string& line) {
        std::size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
        return backslashes % 2 == 1;
    };
    std::string value;
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string joined;
        for (;; ++i) {
            const bool more = is_continued(lines[i]) && i + 1 < lines.size();
            joined += is_continued(lines[i]) ? lines[i].substr(0, lines[i].size() - 1) : lines[i];
            if (!more) break;
        }
        const std::size_t name = joined.find_first_not_of(" \t");
        const std::size_t colon = joined.find(':');
        if (name == std::string::npos || colon == std::string::npos) continue;
        std::string word = joined.substr(name, colon - name);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word != "programs") continue;
        value = joined.substr(colon + 1);
        found = true;
    }
    EXPECT_TRUE(found);
    std::vector<std::string> entries;
    std::string entry;
    auto close_entry = [&] {
        const std::size_t first = entry.find_first_not_of(" \t");
        if (first != std::string::npos) entries.push_back(entry.substr(first, entry.find_last_not_of(" \t") + 1 - first));
        entry.clear();
    };
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] != '\\' || at + 1 == value.size()) {
            entry += value[at];
            continue;
        }
        const char next = value[++at];
        if (next == 'n') close_entry();
        else entry += next == 't' ? '\t' : next;
    }
    close_entry();
    return entries;
}

// What /bin/sh makes of the command: its words, each as the program would
// get it; run in an empty folder, which stays empty.
std::vector<std::string> shell_words(const std::string& command) {
    char folder[] = "/tmp/pellidrift-shell-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string script = "cd '" + std::string(folder) + "' && set -- " + command + " && printf '%s\\0' \"$@\"";
    std::string words;
    if (std::FILE* shell = popen(script.c_str(), "r")) {
        char chunk[256];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, shell)) > 0;) words.append(chunk, got);
        EXPECT_EQ(pclose(shell), 0) << command;
    }
    EXPECT_EQ(rmdir(folder), 0) << "the shell made a file for " << command;
    std::vector<std::string> split;
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t end = words.find('\0', at);
        split.push_back(words.substr(at, end - at));
        at = end + 1;
    }
    return split;
}

// A program in any folder: the daemon's shell runs exactly it, with --root
// (the path quoted where the shell would read anything into it); a path
// the list cannot carry is refused with a reason.
TEST(XScreenSaverList, EntryCommandRunsExactlyThisProgram) {
    const struct {
        std::string program;
        const char* command;  // null: refused
    } cases[] = {
        {kProgram, "/usr/libexec/xscreensaver/pellidrift --root"},
        {"/opt/p-1.0/x_y+z,@%/pellidrift", "/opt/p-1.0/x_y+z,@%/pellidrift --root"},
        {"/home/u/a b/pellidrift", "'/home/u/a b/pellidrift' --root"},
        {"/home/u/a  b/pellidrift", "'/home/u/a  b/pellidrift' --root"},
        {"/tmp/q$(touch PWNED)/pellidrift", "'/tmp/q$(touch PWNED)/pellidrift' --root"},
        {"/tmp/`touch PWNED`;x&y|z/pellidrift", "'/tmp/`touch PWNED`;x&y|z/pellidrift' --root"},
        {"/tmp/it's/pellidrift", "'/tmp/it'\\''s/pellidrift' --root"},
        {"/tmp/'/pellidrift", "'/tmp/'\\''/pellidrift' --root"},
        {"/tmp/dq\"x/pellidrift", "'/tmp/dq\"x/pellidrift' --root"},
        {"/tmp/back\\slash\\n/pellidrift", "'/tmp/back\\slash\\n/pellidrift' --root"},
        {"/tmp/bs\\/pellidrift", "'/tmp/bs\\/pellidrift' --root"},
        {"/tmp/tab\there/pellidrift", "'/tmp/tab\there/pellidrift' --root"},
        {"/tmp/*?[x]~ $HOME {a,b} #!/pellidrift", "'/tmp/*?[x]~ $HOME {a,b} #!/pellidrift' --root"},
        {"/tmp/a=b/pellidrift", "'/tmp/a=b/pellidrift' --root"},
        {"/tmp/x y:z/pellidrift", "'/tmp/x y:z/pellidrift' --root"},
        {"/tmp/caf\xc3\xa9/lat\xe9/pellidrift", "'/tmp/caf\xc3\xa9/lat\xe9/pellidrift' --root"},
        {"-x/pellidrift", "'-x/pellidrift' --root"},
        {"/tmp/new\nline/pellidrift", nullptr},
        {"/tmp/ctl\x01/pellidrift", nullptr},
        {"/tmp/cr\r/pellidrift", nullptr},
        {"/tmp/del\x7f/pellidrift", nullptr},
        {"/tmp/x:y/pellidrift", nullptr},
        {"/tmp/x: y/pellidrift", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string reason;
        const std::string command = entry_command(c.program, reason);
        if (c.command == nullptr) {
            EXPECT_EQ(command, "") << c.program;
            EXPECT_FALSE(reason.empty()) << c.program;
            EXPECT_EQ(reason.find('\n'), std::string::npos) << c.program;
            const ListEdit edit = add_to_list(fixture("fresh"), c.program);
            EXPECT_EQ(edit.outcome, ListOutcome::unlistable) << c.program;
            EXPECT_EQ(edit.reason, reason) << c.program;
            EXPECT_EQ(add_to_list(fixture("listed"), c.program).outcome, ListOutcome::already_enabled) << c.program;
            continue;
        }
        EXPECT_EQ(command, c.command) << c.program;
        EXPECT_TRUE(reason.empty()) << c.program;
        EXPECT_EQ(shell_words("exec " + command).size(), 3u) << command;  // "exec" is the daemon's
        EXPECT_EQ(shell_words(command), (std::vector<std::string>{c.program, "--root"})) << command;
    }
}

// The entry in the file carries the command through the list's escapes:
// the daemon reads back that very command, the other entries stay, and
// taking it out gives back the file.
TEST(XScreenSaverList, HostilePathsInTheFile) {
    const std::string fresh = fixture("fresh");
    const std::vector<std::string> before = daemon_entries(fresh);
    for (const std::string program :
         {"/home/u/a b/pellidrift", "/tmp/q$(touch PWNED)/pellidrift", "/tmp/it's/pellidrift",
          "/tmp/back\\slash\\n\\/pellidrift", "/tmp/tab\there\\t/pellidrift", "/tmp/dq\"\\\"/pellidrift-dev"}) {
        std::string reason;
        const std::string command = entry_command(program, reason);
        const ListEdit added = add_to_list(fresh, program);
        ASSERT_EQ(added.outcome, ListOutcome::added) << program;
        std::vector<std::string> expected = before;
        expected.push_back(command);
        EXPECT_EQ(daemon_entries(added.contents), expected) << program;
        EXPECT_EQ(add_to_list(added.contents, program).outcome, ListOutcome::already_enabled) << program;
        const ListEdit removed = remove_from_list(added.contents, program);
        ASSERT_EQ(removed.outcome, ListOutcome::removed) << program;
        EXPECT_EQ(removed.contents, fresh) << program;
    }
}

// From ~/.xscreensaver the daemon reads a resource named plainly
// "programs" (any letter case, blanks before it, none before its ':'):
// only that is the list; a file whose list is bound otherwise has none.
TEST(XScreenSaverList, OnlyThePlainListIsTheList) {
    for (const char* file : {"*programs: \\\n  maze --root \\n\\\n\n", "XScreenSaver.programs: maze --root\n",
                             "xscreensaver.programs: maze\n", "xscreensaver*programs: maze\n"}) {
        for (const ListEdit& edit : {add_to_list(file, kProgram), remove_from_list(file, kProgram)}) {
            EXPECT_EQ(edit.outcome, ListOutcome::refused) << file;
            EXPECT_NE(edit.reason.find("reads only a plain 'programs:'"), std::string::npos) << edit.reason;
        }
    }
    EXPECT_EQ(add_to_list("programs : maze --root\n", kProgram).reason,
              "its list is written 'programs :', and XScreenSaver reads only a plain 'programs:' from this file");
    EXPECT_EQ(add_to_list("programs! maze --root\n", kProgram).reason, "it has no programs: list");
    for (const char* file : {"Programs: maze --root\n", "  programs: maze --root\n", "\tPROGRAMS: maze\n"})
        EXPECT_EQ(add_to_list(file, kProgram).outcome, ListOutcome::added) << file;
    // Beside a bound list, the plain one is edited and the other stays as it is.
    const std::string both = "*programs: pellidrift --root\nprograms: \\\n  qix --root \\n\\\n\nlock: False\n";
    const ListEdit added = add_to_list(both, kProgram);
    ASSERT_EQ(added.outcome, ListOutcome::added);
    EXPECT_EQ(added.contents, "*programs: pellidrift --root\nprograms: \\\n  qix --root \\n\\\n" + kEntry + "\n\nlock: False\n");
    EXPECT_EQ(remove_from_list(both, kProgram).outcome, ListOutcome::not_listed);
}

// A program of another name (a build's pellidrift-dev, a link's versioned
// target) finds its own entry again: added once, taken out.
TEST(XScreenSaverList, OtherNamesFindTheirEntry) {
    const std::string fresh = fixture("fresh");
    for (const std::string program : {"/home/u/build/pellidrift-dev", "/opt/pellidrift-0.1.0/bin/pellidrift-0.1.0",
                                      "/home/u/my builds/saver"}) {
        const ListEdit added = add_to_list(fresh, program);
        ASSERT_EQ(added.outcome, ListOutcome::added) << program;
        EXPECT_EQ(add_to_list(added.contents, program).outcome, ListOutcome::already_enabled) << program;
        EXPECT_EQ(remove_from_list(added.contents, kProgram).outcome, ListOutcome::not_listed) << program;
        const ListEdit removed = remove_from_list(added.contents, program);
        ASSERT_EQ(removed.outcome, ListOutcome::removed) << program;
        EXPECT_EQ(removed.contents, fresh) << program;
    }
}

// Every form a list may take: adding and then taking out gives back the
// file byte for byte, LF and CRLF, and the daemon reads the old entries
// and the new one.
TEST(XScreenSaverList, AddThenRemoveGivesBackEveryForm) {
    std::vector<std::string> forms = {
        "programs:",
        "programs:\n",
        "programs:   \nmode: one\n",
        "programs: maze --root",
        "programs: maze --root\n",
        "programs: maze --root \\n\n",
        "programs: maze --root \\n",
        "programs: maze --root   \nlock: False\n",
        "programs: maze --root \\n qix --root \\n\nlock: False\n",
        "programs: \\\n  maze --root \\n\\\n\n",
        "programs: \\\n  maze --root \\n\\\n  \t\nlock: False\n",
        "programs: \\\n  maze --root\\\n\n",
        "programs: \\\n  maze --root \\n\\\n  qix --root\n",
        "programs: \\\n  maze --root \\n\\\n  qix --root",
        "programs: \\\n  maze --root \\n\\\n",
        "programs: \\\n  maze --root \\n\\",
        "programs: maze --root\\",
        "programs: maze --root\\\n",
        "programs: \\\n  maze --root \\n\\\n\\\n\n",
        "programs: a\\\\\nlock: x\n",
        "programs: a \\\\n\\\n\n",
        "mode: one\nprograms:\t\\\n  maze --root \\n\\\n\n\n# end\n",
        fixture("fresh"),
        fixture("one-entry"),
    };
    for (std::size_t i = 0, n = forms.size(); i < n; ++i) forms.push_back(with_crlf(forms[i]));
    for (const std::string& file : forms) {
        const ListEdit added = add_to_list(file, kProgram);
        ASSERT_EQ(added.outcome, ListOutcome::added) << file;
        const ListEdit removed = remove_from_list(added.contents, kProgram);
        ASSERT_EQ(removed.outcome, ListOutcome::removed) << added.contents;
        EXPECT_EQ(removed.contents, file) << added.contents;
        if (file.find("\r\n") != std::string::npos) continue;  // the daemon reads no list from CRLF lines
        std::vector<std::string> expected = daemon_entries(file);
        expected.push_back(kCommand);
        EXPECT_EQ(daemon_entries(added.contents), expected) << added.contents;
    }
}

// A list of some megabytes, every other entry Pellidrift's: taken out in
// one pass over the file (the time it takes shows in the test's time, and
// is not held to a bound here).
TEST(XScreenSaverList, BigList) {
    std::string file = "programs:\t\\\n";
    std::string kept = file;
    const std::string other = format_entry("maze --root") + "\n";
    const std::string ours = kEntry + "\n";
    while (file.size() < (std::size_t{4} << 20) - 200) {
        file += other + ours;
        kept += other;
    }
    file += "\n";
    kept += "\n";
    const ListEdit removed = remove_from_list(file, kProgram);
    ASSERT_EQ(removed.outcome, ListOutcome::removed);
    EXPECT_TRUE(removed.contents == kept);
    const ListEdit added = add_to_list(kept, kProgram);
    ASSERT_EQ(added.outcome, ListOutcome::added);
    EXPECT_TRUE(remove_from_list(added.contents, kProgram).contents == kept);
}

}  // namespace
