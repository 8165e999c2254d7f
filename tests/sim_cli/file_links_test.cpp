/*
 * Checks how follow_links walks a chain of symbolic links to the path it leads to, and how
 * own_descriptor_named reads a descriptor number out of a path. Both are tried on real links,
 * pipes and open files, because entries in /proc/self/fd look like links but may carry text that
 * is no path. The two meet where own_descriptor_named serves as the condition that stops
 * follow_links early.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "posix/file_links.h"

namespace {

namespace fs = std::filesystem;

class FileLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pellidrift-links-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_F(FileLinksTest, ALinkTheKernelResolvesByItselfEndsTheChain) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string pipe_entry = "/dev/fd/" + std::to_string(ends[1]);
    ASSERT_EQ(symlink(pipe_entry.c_str(), (folder_ + "/to-pipe").c_str()), 0);
    // The entry's text is "pipe:[N]", which names nothing: the chain ends at the entry, which opens as the pipe.
    std::string target;
    ASSERT_TRUE(follow_links(folder_ + "/to-pipe", target));
    EXPECT_EQ(target, pipe_entry);
    close(ends[0]);
    close(ends[1]);

    // A deleted file's entry reads "/path (deleted)": the chain ends there too.
    const std::string doomed = folder_ + "/doomed";
    const int fd = open(doomed.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the file alive without a name, so its entry still opens although
    // the text leads nowhere.
    ASSERT_EQ(unlink(doomed.c_str()), 0);
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_TRUE(follow_links(entry, target));
    EXPECT_EQ(target, entry);
    close(fd);
}

TEST_F(FileLinksTest, LinksWhoseTextNamesWhatTheyLeadToAreFollowed) {
    const std::string file = folder_ + "/file";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string target;
    ASSERT_TRUE(follow_links("/proc/self/fd/" + std::to_string(fd), target));
    // The kernel's entry holds the resolved path, so the expected path is resolved as well, in
    // case the temporary folder is itself reached through a link.
    EXPECT_EQ(target, fs::canonical(file).string());
    // Stopped at a link the caller names.
    ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), (folder_ + "/to-fd").c_str()), 0);
    // The condition holds for the descriptor's entry, so the walk ends there; without it the same
    // entry led on to the file above.
    ASSERT_TRUE(follow_links(folder_ + "/to-fd", target,
                             [](const std::string& link) { return own_descriptor_named(link) >= 0; }));
    EXPECT_EQ(target, "/proc/self/fd/" + std::to_string(fd));
    close(fd);
    // Dangling links and relative ones, as before.
    ASSERT_EQ(symlink("later/name", (folder_ + "/dangling").c_str()), 0);
    ASSERT_TRUE(follow_links(folder_ + "/dangling", target));
    // The link's relative text is taken from the folder the link is in, and a name that does not
    // exist still counts as success.
    EXPECT_EQ(target, folder_ + "/later/name");
}

TEST(OwnDescriptorNamed, ANumberInTheProcesssDescriptorFolderByAnyPath) {
    const std::string pid = std::to_string(getpid());
    // -1 stands for a path that names no descriptor of this process. The ".." cases show that the
    // path is judged by where it leads, and the last one that ten digits are refused even though
    // 1234567890 would fit an int.
    const std::pair<std::string, int> cases[] = {
        {"/dev/fd/2", 2},
        {"/proc/self/fd/2", 2},
        {"/proc/self/fd/../fd/2", 2},
        {"/dev/fd/../fd/2", 2},
        {"/proc/" + pid + "/fd/2", 2},
        {"/proc/thread-self/fd/2", 2},
        {"/proc/self/fd/2/x", -1},
        {"/proc/self/fd/../cwd/2", -1},
        {"/proc/self/fdinfo/2", -1},
        {"/proc/1/fd/2", -1},
        {"/tmp/2", -1},
        {"/dev/fd/2x", -1},
        {"/dev/fd/", -1},
        {"/dev/fd/1234567890", -1},
    };
    for (const auto& [path, descriptor] : cases) EXPECT_EQ(own_descriptor_named(path), descriptor) << path;
}

}  // namespace
