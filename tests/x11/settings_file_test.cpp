// The X11 program's settings file behind the settings store: first run,
// canonical rewrite, bad values, foreign lines and letter case, as the
// registry store handles them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "tests/engine/fake_platform.h"
#include "x11/settings_file.h"

namespace {

const ScreenRect kScreen{0, 0, 1920, 1080};

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string settings_lines(const SaverEngine& engine) {
    std::string lines;
    engine.visit_settings(
        [](const char* name, const char* text, void* context) {
            *static_cast<std::string*>(context) += std::string(name) + "=" + text + "\n";
        },
        &lines);
    return lines;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellidrift-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/config/pellidrift/settings";
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    // The names in the file's folder.
    std::set<std::string> folder_entries() const {
        std::set<std::string> names;
        DIR* dir = opendir((folder_ + "/config/pellidrift").c_str());
        if (dir == nullptr) return names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        closedir(dir);
        return names;
    }

    // A new engine's settings after a load from the file.
    std::string load() {
        pd_test::FakePlatform fake;
        SaverEngine engine(fake.services);
        SettingsFile file(path_);
        load_engine_settings(engine, file, kScreen);
        return settings_lines(engine);
    }

    std::string defaults_for_screen() {
        pd_test::FakePlatform fake;
        SaverEngine engine(fake.services);
        engine.apply_area_defaults(kScreen);
        return settings_lines(engine);
    }

    std::string folder_;
    std::string path_;
};

TEST_F(SettingsFileTest, FirstRunMakesTheFolderAndStoresTheScreenDefaults) {
    const std::string loaded = load();
    EXPECT_EQ(loaded, defaults_for_screen());
    EXPECT_EQ(read_text(path_), loaded);
    EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
    EXPECT_NE(loaded.find("radius1=72.168784\n"), std::string::npos);
}

TEST_F(SettingsFileTest, StoredTextsAreAppliedAndRewrittenCanonically) {
    load();
    write_text(path_, "dot_num=400\nradius1=10\ncolor1=255junk\ntargetfps= 30\n");
    const std::string loaded = load();
    EXPECT_NE(loaded.find("dot_num=400\n"), std::string::npos);
    EXPECT_NE(loaded.find("radius1=10.000000\n"), std::string::npos);
    EXPECT_NE(loaded.find("color1=255\n"), std::string::npos);
    EXPECT_NE(loaded.find("targetfps=30\n"), std::string::npos);
    // Settings missing from the file keep what the engine held, and are stored.
    const std::string file = read_text(path_);
    EXPECT_EQ(file.rfind("dot_num=400\nradius1=10.000000\ncolor1=255\ntargetfps=30\nshowfps=0\n", 0), 0u) << file;
    for (const char* name : {"showfps=", "dot_size=", "maxstartspd="}) EXPECT_NE(file.find(name), std::string::npos);
    // A second load finds the file canonical and leaves it as it is.
    EXPECT_EQ(load(), loaded);
    EXPECT_EQ(read_text(path_), file);
}

TEST_F(SettingsFileTest, BadValuesReadAsTheRegistryLoadReadsThem) {
    load();
    write_text(path_, "dot_num=lots\nradius2=1e400\nsott=\nshowcpu=4294967297\n");
    const std::string loaded = load();
    EXPECT_NE(loaded.find("dot_num=0\n"), std::string::npos);
    EXPECT_NE(loaded.find("sott=0.000000\n"), std::string::npos);
    EXPECT_NE(loaded.find("showcpu=1\n"), std::string::npos);
    EXPECT_EQ(loaded.find("radius2=inf"), std::string::npos);
    EXPECT_EQ(load(), loaded);
}

TEST_F(SettingsFileTest, ForeignLinesOtherSpellingsAndCommentsStayAsTheyAre) {
    load();
    write_text(path_, "# my settings\n\nDot_Size=9\nfavourite=blue\nnot a setting\n=odd\n");
    const std::string loaded = load();
    EXPECT_NE(loaded.find("dot_size=9\n"), std::string::npos);
    const std::string file = read_text(path_);
    const char* kept = "# my settings\n\nDot_Size=9\nfavourite=blue\nnot a setting\n=odd\ntargetfps=60\n";
    EXPECT_EQ(file.rfind(kept, 0), 0u) << file;
    EXPECT_EQ(file.find("dot_size="), std::string::npos);
    EXPECT_EQ(load(), loaded);
    EXPECT_EQ(read_text(path_), file);
    EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
}

TEST_F(SettingsFileTest, LinesEndingInCarriageReturnsReadAsTheirText) {
    load();
    write_text(path_, "dot_num=321\r\n");
    EXPECT_NE(load().find("dot_num=321\n"), std::string::npos);
    // The line keeps its own end.
    EXPECT_EQ(read_text(path_).substr(0, 13), "dot_num=321\r\n");
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenStillLoads) {
    // The file's place is taken by a folder: nothing can be read or written there.
    ASSERT_EQ(system(("mkdir -p '" + path_ + "'").c_str()), 0);
    EXPECT_EQ(load(), defaults_for_screen());
}

TEST(SettingsFilePath, FromTheEnvironment) {
    EXPECT_EQ(settings_file_path("/x/config", "/home/u"), "/x/config/pellidrift/settings");
    EXPECT_EQ(settings_file_path(nullptr, "/home/u"), "/home/u/.config/pellidrift/settings");
    EXPECT_EQ(settings_file_path("", "/home/u"), "/home/u/.config/pellidrift/settings");
    EXPECT_EQ(settings_file_path("relative", "/home/u"), "/home/u/.config/pellidrift/settings");
    EXPECT_EQ(settings_file_path(nullptr, nullptr), "");
    EXPECT_EQ(settings_file_path(nullptr, ""), "");
}

}  // namespace
