/*
 * Drives OutputFile through create, writing and commit on real files, links, pipes and
 * descriptors. For an ordinary target the data goes to a temporary name in the target's folder and
 * takes the final name at commit; without a commit the old state stays. A stream or descriptor is
 * written through instead, which shows as streamed() being true and target_path() being empty. The
 * tests list the folder afterwards, so a temporary file left behind makes them fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sim_cli/output_file.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellidrift-output-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Lists hidden names as well, so a leftover temporary file shows. The order of a directory
    // listing is unspecified, which does not matter while the tests compare lists of a single
    // name.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
        return found;
    }
    std::string folder_;
};

TEST_F(OutputFileTest, AppearsUnderItsNameOnlyWhenCommitted) {
    const std::string target = folder_ + "/anim.gif";
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(target, error)) << error;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(file.write_path().rfind(folder_ + "/.anim.gif.", 0), 0u) << file.write_path();
    { std::ofstream(file.write_path()) << "frames"; }
    // The stream above lives only inside its braces, so its data is flushed and the file closed by
    // now.
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"anim.gif"});
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "frames");
    // A new file's usual permissions, not the temporary file's private ones.
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(OutputFileTest, AnUncommittedFileLeavesNothingAndTheOldFileStays) {
    const std::string target = folder_ + "/frame.png";
    { std::ofstream(target) << "old"; }
    {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.create(target, error)) << error;
        // No commit follows, so the end of this block destroys the file object with its temporary
        // file half written.
        std::ofstream(file.write_path()) << "half";
    }
    EXPECT_EQ(names(), std::vector<std::string>{"frame.png"});
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(OutputFileTest, RefusesAMissingFolderAndAFolderAsTarget) {
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.create(folder_ + "/no/such/folder/a.gif", error));
    EXPECT_NE(error.find("no/such/folder/a.gif"), std::string::npos) << error;
    fs::create_directory(folder_ + "/taken.mp4");
    // The first message quotes a path with "folder" in it and would satisfy the next search by
    // itself.
    error.clear();
    EXPECT_FALSE(file.create(folder_ + "/taken.mp4", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    // Neither refusal may leave a temporary file behind.
    EXPECT_EQ(names(), std::vector<std::string>{"taken.mp4"});
}

TEST_F(OutputFileTest, TheTemporaryNameFitsBesideTheLongestNames) {
    // 255 bytes, with two-byte characters where the temporary name's stem is cut.
    std::string name(240, 'n');
    for (int i = 0; i < 5; ++i) name += "\xc3\xa9";  // byte 247, where the stem is cut, is a second byte
    name += "n.gif";
    // 240 + 5 * 2 + 5 = 255 bytes, the longest name that common Linux file systems take.
    ASSERT_EQ(name.size(), 255u);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(folder_ + "/" + name, error)) << error;
    const std::string temporary = fs::path(file.write_path()).filename().string();
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary[0], '.');
    // The stem ends at a character's first byte, never inside one.
    const std::size_t stem_end = temporary.size() - 7;
    EXPECT_NE(static_cast<unsigned char>(temporary[stem_end - 1]), 0xc3) << temporary;
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsModeAndALinkItsTarget) {
    fs::create_directory(folder_ + "/real");
    const std::string target = folder_ + "/real/frame.png";
    { std::ofstream(target) << "old"; }
    // 0600 differs from what a new file gets under a usual mask, so a mode that was not carried
    // over shows below.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(symlink("real/frame.png", (folder_ + "/link.png").c_str()), 0);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(folder_ + "/link.png", error)) << error;
    EXPECT_FALSE(file.streamed());
    // The temporary file belongs beside the real file and not beside the link: the rename then
    // stays within one folder and replaces the file, while the link remains a link.
    EXPECT_EQ(fs::path(file.write_path()).parent_path(), fs::canonical(folder_ + "/real"));
    EXPECT_EQ(file.target_path(), fs::canonical(target).string());
    { std::ofstream(file.write_path()) << "new"; }
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder_ + "/link.png"));
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
}

TEST_F(OutputFileTest, StreamsAreWrittenThroughAndNeverRenamed) {
    const std::string fifo = folder_ + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool reopenable;
    };
    // Nobody reads from the fifo, so a blocking open for writing inside create or commit would
    // hang here.
    for (const Case& stream : {Case{"-", false}, Case{"/dev/stdout", false}, Case{"/dev/fd/2", false},
                               Case{"/dev/null", false}, Case{fifo, false}}) {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.create(stream.name, error)) << stream.name << ": " << error;
        EXPECT_TRUE(file.streamed()) << stream.name;
        // The path is expected to be empty exactly for the streams marked as not reopenable.
        EXPECT_EQ(file.reopenable_path().empty(), !stream.reopenable) << stream.name;
        EXPECT_TRUE(file.target_path().empty()) << stream.name;
        EXPECT_TRUE(file.commit(error)) << stream.name;
    }
    // The fifo must still be there under its name, with nothing beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"pipe.png"});
    EXPECT_TRUE(OutputFile::is_standard_output("-"));
    EXPECT_TRUE(OutputFile::is_standard_output("/dev/stdout"));
    EXPECT_FALSE(OutputFile::is_standard_output("/dev/stderr"));
    EXPECT_FALSE(OutputFile::is_standard_output("out.png"));
}

// What a descriptor open for reading holds now (the other end of a pipe).
std::string drained(int fd) {
    std::string got;
    char chunk[256];
    // Ends on 0 at the end of the data, or on a negative result when a non-blocking pipe is empty.
    // On a blocking pipe whose writer is still open, the last read would wait for ever.
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

// Writes the bytes through a descriptor that the caller of open_descriptor has to close. A short
// write counts as a failure.
bool write_through(const OutputFile& file, const std::string& bytes) {
    std::string error;
    const int fd = file.open_descriptor(error);
    if (fd < 0) return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands first in the condition, so the descriptor is closed even when the write failed.
    return close(fd) == 0 && written;
}

TEST_F(OutputFileTest, APathThatOnlyPassesThroughTheDescriptorFolderIsAnOrdinaryPath) {
    // The folder open as a descriptor: /proc/self/fd/N is that folder, and
    // /proc/self/fd/.. the process's own folder in /proc.
    const int folder_fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_fd, 0);
    const std::string number = std::to_string(folder_fd);
    for (const std::string& name : {"/proc/self/fd/" + number + "/frame.png", "/dev/fd/" + number + "/frame.png",
                                    "/proc/self/fd/../fd/" + number + "/frame.png"}) {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.create(name, error)) << name << ": " << error;
        EXPECT_FALSE(file.streamed()) << name;
        // The descriptor's part of the path is resolved away, so the target is the file's real
        // path in the folder.
        EXPECT_EQ(file.target_path(), fs::canonical(folder_).string() + "/frame.png") << name;
        { std::ofstream(file.write_path()) << "new"; }
        ASSERT_TRUE(file.commit(error)) << name << ": " << error;
        EXPECT_EQ(names(), std::vector<std::string>{"frame.png"}) << name;
        // Removed so that the next spelling starts from an empty folder and cannot pass on this
        // round's file.
        fs::remove(folder_ + "/frame.png");
    }
    close(folder_fd);
}

TEST_F(OutputFileTest, ADescriptorByAnyPathOrLinkIsWrittenThrough) {
    int ends[2];
    // Non-blocking, so that drained() returns once the pipe is empty although its write end is
    // still open.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string number = std::to_string(ends[1]);
    ASSERT_EQ(symlink(("/dev/fd/" + number).c_str(), (folder_ + "/to-pipe.png").c_str()), 0);
    ASSERT_EQ(symlink("/dev/stderr", (folder_ + "/to-stderr.png").c_str()), 0);
    for (const std::string& name : {"/proc/self/fd/../fd/" + number, "/dev/fd/../fd/" + number,
                                    "/proc/" + std::to_string(getpid()) + "/fd/" + number, folder_ + "/to-pipe.png"}) {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.create(name, error)) << name << ": " << error;
        EXPECT_TRUE(file.streamed()) << name;
        EXPECT_TRUE(file.target_path().empty()) << name;
        ASSERT_TRUE(write_through(file, "frame")) << name;
        EXPECT_TRUE(file.commit(error)) << name;
        // The same pipe serves all four names, so a create or commit that closed its write end
        // would break the next round.
        EXPECT_EQ(drained(ends[0]), "frame") << name;
    }
    // A link to a standard stream is that stream, not a file beside it.
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(folder_ + "/to-stderr.png", error)) << error;
    EXPECT_TRUE(file.streamed());
    // Only the two links made above are there, so no temporary file was created.
    EXPECT_EQ(names().size(), 2u);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(OutputFileTest, AClosedOrReadOnlyDescriptorIsRefusedWhenPrepared) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int closed = ends[1];
    close(closed);
    // One number is no longer open, and the other is open for reading only. Both must be refused
    // in create, before a caller has produced any data.
    for (const int fd : {closed, ends[0]}) {
        const std::string number = std::to_string(fd);
        for (const std::string& name : {"/dev/fd/" + number, "/proc/self/fd/" + number}) {
            OutputFile file;
            std::string error;
            EXPECT_FALSE(file.create(name, error)) << name;
            // The message quotes the name as the caller gave it, not the path it resolves to.
            EXPECT_EQ(error, "cannot write '" + name + "': Bad file descriptor") << name;
        }
    }
    close(ends[0]);
}

}  // namespace
