#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(file.write_path().rfind(folder_ + "/.anim.gif.", 0), 0u) << file.write_path();
    { std::ofstream(file.write_path()) << "frames"; }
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
    error.clear();
    EXPECT_FALSE(file.create(folder_ + "/taken.mp4", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"taken.mp4"});
}

}  // namespace
