// --add-to-xscreensaver and --remove-from-xscreensaver on files in a
// folder of the test's own: a change made while the file is edited, files
// a rewrite would change in more than their bytes, and the program's path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "x11/xscreensaver_file.h"
#include "x11/xscreensaver_list.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void append_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

class XScreenSaverFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellidrift-xss-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        paths_.file = folder_ + "/.xscreensaver";
        paths_.app_defaults = std::string(PELLIDRIFT_XSCREENSAVER_FILES) + "/app-defaults";
        paths_.installed = folder_ + "/not-installed/pellidrift";
        paths_.running = folder_ + "/build/pellidrift";
        fresh_ = read_text(std::string(PELLIDRIFT_XSCREENSAVER_FILES) + "/fresh");
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    std::set<std::string> folder_entries() const {
        std::set<std::string> names;
        const std::string listing = folder_ + "/listing";
        EXPECT_EQ(std::system(("ls -A '" + folder_ + "' > '" + listing + "'").c_str()), 0);
        std::istringstream lines(read_text(listing));
        for (std::string name; std::getline(lines, name);)
            if (name != "listing") names.insert(name);
        unlink(listing.c_str());
        return names;
    }

    std::string folder_;
    ListCommandPaths paths_;
    std::string fresh_;
};

// A line written into the file between its reading and its rewrite is
// kept: the edit starts again from the file as it is then.
TEST_F(XScreenSaverFileTest, AChangeMadeWhileEditingIsKept) {
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding);
        const std::string start = adding ? fresh_ : add_to_list(fresh_, paths_.running).contents;
        write_text(paths_.file, start);
        int calls = 0;
        const auto after_reading = [&] {
            if (++calls == 1) append_text(paths_.file, "# written meanwhile\n");
        };
        const ListCommandResult result =
            adding ? add_to_xscreensaver(paths_, after_reading) : remove_from_xscreensaver(paths_, after_reading);
        EXPECT_EQ(result.exit_code, 0) << result.line;
        EXPECT_EQ(calls, 2);
        const std::string changed = start + "# written meanwhile\n";
        EXPECT_EQ(read_text(paths_.file), adding ? add_to_list(changed, paths_.running).contents
                                                 : remove_from_list(changed, paths_.running).contents);
        EXPECT_EQ(folder_entries(), std::set<std::string>{".xscreensaver"});
    }
}

// A file made while a missing one is edited is edited in turn, not replaced.
TEST_F(XScreenSaverFileTest, AFileMadeWhileEditingIsKept) {
    int calls = 0;
    const auto after_reading = [&] {
        if (++calls == 1) write_text(paths_.file, fresh_);
    };
    const ListCommandResult result = add_to_xscreensaver(paths_, after_reading);
    EXPECT_EQ(result.exit_code, 0) << result.line;
    EXPECT_EQ(read_text(paths_.file), add_to_list(fresh_, paths_.running).contents);
}

// A file that changes on every reading: a few tries, then one line and exit 1, the file as the last writer left it.
TEST_F(XScreenSaverFileTest, AFileThatKeepsChangingIsLeftAlone) {
    write_text(paths_.file, fresh_);
    int calls = 0;
    const auto after_reading = [&] {
        ++calls;
        append_text(paths_.file, "# again\n");
    };
    const ListCommandResult result = add_to_xscreensaver(paths_, after_reading);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.line, "pellidrift: cannot use " + paths_.file + ": it changed while it was edited, " +
                               std::to_string(kListEditTries) + " times in a row; left as it is");
    EXPECT_EQ(calls, kListEditTries);
    std::string expected = fresh_;
    for (int i = 0; i < kListEditTries; ++i) expected += "# again\n";
    EXPECT_EQ(read_text(paths_.file), expected);
    EXPECT_EQ(folder_entries(), std::set<std::string>{".xscreensaver"});
}

// Files a rewrite would change in more than their bytes stay as they are,
// with one line; whoever runs the program (the tests may run as root).
TEST_F(XScreenSaverFileTest, ReadOnlyAndLinkedFilesAreLeftAlone) {
    const std::string listed = add_to_list(fresh_, paths_.running).contents;
    const struct {
        const char* name;
        mode_t mode;
        bool linked;
        const char* says;
    } cases[] = {
        {"read-only", 0444, false, "it is read-only (its owner may not write it); left as it is"},
        {"owner read-only", 0466, false, "it is read-only (its owner may not write it); left as it is"},
        {"hard link", 0644, true, "it has 1 other hard link(s), from which a rewrite would part it; left as it is"},
    };
    for (const auto& c : cases) {
        for (const bool adding : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (adding ? " add" : " remove"));
            const std::string before = adding ? fresh_ : listed;
            write_text(paths_.file, before);
            ASSERT_EQ(chmod(paths_.file.c_str(), c.mode), 0);
            const std::string other = folder_ + "/other";
            if (c.linked) {
                ASSERT_EQ(link(paths_.file.c_str(), other.c_str()), 0);
            }
            const ListCommandResult result = adding ? add_to_xscreensaver(paths_) : remove_from_xscreensaver(paths_);
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.line, "pellidrift: cannot use " + paths_.file + ": " + c.says);
            EXPECT_EQ(read_text(paths_.file), before);
            struct stat status {};
            ASSERT_EQ(stat(paths_.file.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(status.st_nlink, c.linked ? 2u : 1u);
            unlink(other.c_str());
            ASSERT_EQ(unlink(paths_.file.c_str()), 0);
        }
    }
    // Nothing to do needs no write.
    write_text(paths_.file, listed);
    ASSERT_EQ(chmod(paths_.file.c_str(), 0444), 0);
    EXPECT_EQ(add_to_xscreensaver(paths_).exit_code, 0);
}

// The file's extended attributes stay with it through both edits.
TEST_F(XScreenSaverFileTest, ExtendedAttributesStay) {
    write_text(paths_.file, fresh_);
    const std::string value = "kept \x01\xff";
    if (setxattr(paths_.file.c_str(), "user.pellidrift.test", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    for (const bool adding : {true, false}) {
        const ListCommandResult result = adding ? add_to_xscreensaver(paths_) : remove_from_xscreensaver(paths_);
        ASSERT_EQ(result.exit_code, 0) << result.line;
        char held[64] = {};
        const ssize_t size = getxattr(paths_.file.c_str(), "user.pellidrift.test", held, sizeof held);
        ASSERT_EQ(size, static_cast<ssize_t>(value.size())) << adding;
        EXPECT_EQ(std::string(held, static_cast<std::size_t>(size)), value);
    }
    EXPECT_EQ(read_text(paths_.file), fresh_);
}

// A path the list cannot carry: one line that shows it on one line, exit 1, the file as it was.
TEST_F(XScreenSaverFileTest, AnUnlistablePathIsRefused) {
    write_text(paths_.file, fresh_);
    paths_.running = folder_ + "/new\nline\x01/pellidrift";
    const ListCommandResult result = add_to_xscreensaver(paths_);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.line, "pellidrift: cannot list " + folder_ + "/new\\nline\\x01/pellidrift (this program, as " +
                               paths_.installed + " is not installed) in " + paths_.file +
                               ": its path holds a newline, which would end the entry in XScreenSaver's list");
    EXPECT_EQ(read_text(paths_.file), fresh_);
    // A list that holds Pellidrift already needs nothing of the path.
    const std::string listed = read_text(std::string(PELLIDRIFT_XSCREENSAVER_FILES) + "/listed");
    write_text(paths_.file, listed);
    EXPECT_EQ(add_to_xscreensaver(paths_).exit_code, 0);
    EXPECT_EQ(read_text(paths_.file), listed);
}

// A program of another name adds its entry once and takes it out again.
TEST_F(XScreenSaverFileTest, AProgramOfAnotherNameFindsItsEntry) {
    write_text(paths_.file, fresh_);
    paths_.running = folder_ + "/my build/pellidrift-dev";
    const ListCommandResult added = add_to_xscreensaver(paths_);
    EXPECT_EQ(added.line, "pellidrift: added ''" + paths_.running + "' --root' (this program, as " + paths_.installed +
                              " is not installed) to " + paths_.file);
    const std::string listed = read_text(paths_.file);
    EXPECT_EQ(add_to_xscreensaver(paths_).line, "pellidrift: " + paths_.file + " already lists pellidrift; nothing to do");
    EXPECT_EQ(read_text(paths_.file), listed);
    EXPECT_EQ(remove_from_xscreensaver(paths_).line, "pellidrift: removed pellidrift from " + paths_.file);
    EXPECT_EQ(read_text(paths_.file), fresh_);
}

}  // namespace
