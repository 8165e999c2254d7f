// The X11 program's settings file behind the settings store: first run,
// canonical rewrite, bad values, foreign lines and letter case, as the
// registry store handles them; and the file as the user's: its other bytes,
// links, mode and owner kept, and a rewrite that fails or is interrupted
// leaving it as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_settings_store.h"
#include "engine/saver_engine.h"
#include "tests/engine/fake_platform.h"
#include "posix/settings_file.h"

namespace {

const ScreenRect kScreen{0, 0, 1920, 1080};

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// "name=text\n" lines with the named ones given other texts.
std::string with_texts(const std::string& lines, const SettingPairs& changes) {
    std::string out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find('='));
        for (const auto& [changed, text] : changes)
            if (changed == name) line = name + "=" + text;
        out += line + "\n";
    }
    return out;
}

std::string with_crlf(const std::string& lines) {
    std::string out;
    for (char c : lines) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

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

    // The names in the file's folder (or another), hidden ones too.
    std::set<std::string> folder_entries(const std::string& sub = "/config/pellidrift") const {
        std::set<std::string> names;
        DIR* dir = opendir((folder_ + sub).c_str());
        if (dir == nullptr) return names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
        return names;
    }

    // A new engine's settings after a load from the file.
    std::string load() { return load_from(path_); }
    std::string load_from(const std::string& path) {
        pd_test::FakePlatform fake;
        SaverEngine engine(fake.services);
        SettingsFile file(path);
        load_engine_settings(engine, file, kScreen);
        return settings_lines(engine);
    }

    std::string defaults_for_screen() {
        pd_test::FakePlatform fake;
        SaverEngine engine(fake.services);
        engine.apply_area_defaults(kScreen);
        return settings_lines(engine);
    }

    // The screen's defaults with some settings in other texts: a canonical file.
    std::string canonical(const SettingPairs& changes = {}) { return with_texts(defaults_for_screen(), changes); }

    void make_folder(const std::string& sub) { ASSERT_EQ(system(("mkdir -p '" + folder_ + sub + "'").c_str()), 0); }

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

// What a load makes of a file's bytes: the settings it reads, and the file
// after it. Lines the store did not take stay byte for byte, with their own
// ends; a rewritten value keeps its line's end; missing settings go at the
// end, each ending in "\n".
TEST_F(SettingsFileTest, FileContentsAreReadAndKeptByteForByte) {
    const std::string nul("\0", 1);
    const std::string long_text(1500, '7');
    std::string many_before;
    for (int i = 0; i < 70000; ++i) many_before += "# line " + std::to_string(i) + "\n";
    for (int i = 0; i < 70000; ++i) many_before += "other_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    const std::string defaults = canonical();
    std::string without_showfps = defaults;
    without_showfps.erase(without_showfps.find("showfps=0\n"), 10);
    std::string without_final_newline = canonical({{"dot_num", "5"}});
    without_final_newline.pop_back();
    std::string last_line_rewritten = canonical({{"maxstartspd", "2"}});
    last_line_rewritten.pop_back();
    std::string last_line_canonical = canonical({{"maxstartspd", "2.000000"}});
    last_line_canonical.pop_back();
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        SettingPairs read;  // the settings that differ from the screen's defaults
    };
    const auto spelled_color1 = [](std::string lines) { return lines.replace(lines.find("color1="), 1, "C"); };
    std::vector<Case> cases = {
        {"empty: the screen's defaults, as for a missing file", "", defaults, {}},
        {"only other lines: the screen's defaults after them", "# mine\n\nnot a setting\n=odd\n",
         "# mine\n\nnot a setting\n=odd\n" + defaults, {}},
        {"a last other line without its end gets one before the settings added", "# mine", "# mine\n" + defaults,
         {}},
        {"zero bytes in other lines and names stay; a text is read up to its zero",
         "# a" + nul + "b\nx" + nul + "y=1\n" + nul + "\n" + canonical({{"dot_size", "7" + nul + "junk"}}),
         "# a" + nul + "b\nx" + nul + "y=1\n" + nul + "\n" + canonical({{"dot_size", "7"}}), {{"dot_size", "7"}}},
        {"CRLF line ends stay, a rewritten value keeps its line's CRLF",
         with_crlf("# mine\n" + canonical({{"radius1", "10"}})),
         with_crlf("# mine\n" + canonical({{"radius1", "10.000000"}})), {{"radius1", "10.000000"}}},
        {"a last line without its end stays so", without_final_newline, without_final_newline, {{"dot_num", "5"}}},
        {"a last value without its end is rewritten without one", last_line_rewritten, last_line_canonical,
         {{"maxstartspd", "2.000000"}}},
        {"70,000 other lines and 70,000 other values before the settings",
         many_before + canonical({{"dot_num", "400"}}), many_before + canonical({{"dot_num", "400"}}),
         {{"dot_num", "400"}}},
        {"#RRGGBB colours, in any letter case, are stored as their numbers",
         spelled_color1(canonical({{"color1", "#Ff0000"}, {"color2", "#0000ff"}})),
         spelled_color1(canonical({{"color1", "255"}, {"color2", "16711680"}})),
         {{"color1", "255"}, {"color2", "16711680"}}},
        {"#RRGGBB is a colour's form only", canonical({{"dot_num", "#000010"}}), canonical({{"dot_num", "0"}}),
         {{"dot_num", "0"}}},
        {"a value too long to read stays as it is, and the default stands",
         canonical() + "dot_num=" + long_text + "\n" + "l" + long_text + "=1\n",
         canonical() + "dot_num=" + long_text + "\n" + "l" + long_text + "=1\n", {}},
        {"a value too long to read stays, one readable of the same name is rewritten",
         "dot_num=" + long_text + "\n" + canonical({{"dot_num", "12px"}}),
         "dot_num=" + long_text + "\n" + canonical({{"dot_num", "12"}}), {{"dot_num", "12"}}},
        {"the only line of a setting too long: not added again either",
         without_showfps + "showfps=" + long_text + "\r\n" + "# end",
         without_showfps + "showfps=" + long_text + "\r\n" + "# end", {}},
    };
    // Other #-forms read as the registry reads them: a leading number, else 0.
    for (const char* text : {"#12", "#ff00001", "#gggggg", " #00ff00", "ff0000", "#ff000", "##ff0000", "#ff0000 ",
                             "#-fffff", "#+fffff", "# fffff"})
        cases.push_back(Case{text, canonical({{"color2", text}}), canonical({{"color2", "0"}}), {{"color2", "0"}}});
    cases.push_back(Case{"a leading number", canonical({{"color1", "255#ff0000"}}), canonical({{"color1", "255"}}),
                         {{"color1", "255"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_folder("/config/pellidrift");
        write_text(path_, c.before);
        EXPECT_EQ(load(), canonical(c.read));
        const std::string after = read_text(path_);
        EXPECT_EQ(after.size(), c.after.size());
        EXPECT_TRUE(after == c.after) << after.substr(0, 2000);
        EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
        // The file as rewritten is kept as it is by the next load.
        EXPECT_EQ(load(), canonical(c.read));
        EXPECT_TRUE(read_text(path_) == c.after);
    }
}

// A settings file reached through symbolic links is rewritten in place of
// the last link's target: every link stays as it was.
TEST_F(SettingsFileTest, LinksStayLinksAndTheirTargetIsRewritten) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // (link, what it holds), under the folder
        std::string target;                                       // the file, under the folder
        bool target_exists;
    };
    const Case cases[] = {
        {"a relative link", {{"/config/pellidrift/settings", "../../dotfiles/pellidrift"}}, "/dotfiles/pellidrift",
         true},
        {"an absolute link to a link",
         {{"/config/pellidrift/settings", folder_ + "/links/step"}, {"/links/step", "../dotfiles/pellidrift"}},
         "/dotfiles/pellidrift", true},
        {"a dangling link: its target is made", {{"/config/pellidrift/settings", "../../dotfiles/pellidrift"}},
         "/dotfiles/pellidrift", false},
        {"a dangling link into a folder not made yet",
         {{"/config/pellidrift/settings", folder_ + "/dotfiles/new/pellidrift"}}, "/dotfiles/new/pellidrift",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        make_folder("/config/pellidrift");
        make_folder("/links");
        make_folder("/dotfiles");
        for (const auto& [link, to] : c.links) ASSERT_EQ(symlink(to.c_str(), (folder_ + link).c_str()), 0);
        if (c.target_exists) write_text(folder_ + c.target, "# mine\n" + canonical({{"dot_num", "12px"}}));
        const SettingPairs read = c.target_exists ? SettingPairs{{"dot_num", "12"}} : SettingPairs{};
        EXPECT_EQ(load(), canonical(read));
        for (const auto& [link, to] : c.links) {
            char held[4096] = {};
            EXPECT_EQ(readlink((folder_ + link).c_str(), held, sizeof held - 1), static_cast<ssize_t>(to.size()));
            EXPECT_EQ(std::string(held), to);
        }
        const std::string expected = c.target_exists ? "# mine\n" + canonical(read) : canonical();
        EXPECT_EQ(read_text(folder_ + c.target), expected);
        EXPECT_EQ(folder_entries("/config/pellidrift"), std::set<std::string>{"settings"});
        const std::string target_folder = c.target.substr(0, c.target.rfind('/'));
        EXPECT_EQ(folder_entries(target_folder), std::set<std::string>{c.target.substr(c.target.rfind('/') + 1)});
        EXPECT_EQ(load(), canonical(read));
    }
}

TEST_F(SettingsFileTest, ALinkChainThatNeverEndsIsNeitherReadNorReplaced) {
    make_folder("/config/pellidrift");
    ASSERT_EQ(symlink("loop", path_.c_str()), 0);
    ASSERT_EQ(symlink("settings", (folder_ + "/config/pellidrift/loop").c_str()), 0);
    EXPECT_EQ(load(), defaults_for_screen());
    struct stat status {};
    ASSERT_EQ(lstat(path_.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"loop", "settings"}));
}

// The rewritten file keeps the old one's mode, and (where the process may
// change it: as root) its owner and group. A file without its owner's write
// permission is read and not rewritten, whoever runs the program.
TEST_F(SettingsFileTest, ModeAndOwnerStayAndAReadOnlyFileIsNotRewritten) {
    struct Case {
        mode_t mode;
        bool rewritten;
    };
    const Case cases[] = {{0600, true}, {0640, true}, {0644, true}, {0660, true}, {0444, false}, {0400, false},
                          {0466, false}};
    const std::string before = "# mine\n" + canonical({{"dot_num", "12px"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        make_folder("/config/pellidrift");
        write_text(path_, before);
        ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
        const bool as_root = geteuid() == 0;
        if (as_root) {
            ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
        }
        EXPECT_EQ(load(), canonical({{"dot_num", "12"}}));
        struct stat status {};
        ASSERT_EQ(stat(path_.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        if (as_root) {
            EXPECT_EQ(status.st_uid, 65534u);
            EXPECT_EQ(status.st_gid, 65534u);
        }
        EXPECT_EQ(read_text(path_), c.rewritten ? "# mine\n" + canonical({{"dot_num", "12"}}) : before);
        EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
        ASSERT_EQ(unlink(path_.c_str()), 0);
    }
}

TEST_F(SettingsFileTest, ANewFileTakesItsModeFromTheCreationMask) {
    for (mode_t mask : {022, 077, 027}) {
        SCOPED_TRACE(mask);
        const mode_t previous = umask(mask);
        load();
        umask(previous);
        struct stat status {};
        ASSERT_EQ(stat(path_.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        ASSERT_EQ(unlink(path_.c_str()), 0);
    }
}

TEST_F(SettingsFileTest, AFileNameOfTheLongestLengthIsRewritten) {
    path_ = folder_ + "/config/pellidrift/" + std::string(255, 'n');
    make_folder("/config/pellidrift");
    write_text(path_, canonical({{"dot_num", "12px"}}));
    EXPECT_EQ(load(), canonical({{"dot_num", "12"}}));
    EXPECT_EQ(read_text(path_), canonical({{"dot_num", "12"}}));
    EXPECT_EQ(folder_entries(), std::set<std::string>{std::string(255, 'n')});
}

// A file too large to be a settings file is neither read nor rewritten:
// the run takes the screen's defaults, and says so on stderr.
TEST_F(SettingsFileTest, AFileOverTheSizeBoundIsLeftAsItIs) {
    make_folder("/config/pellidrift");
    const std::string before = std::string(kMaxSettingsFileBytes - 10, '#') + "\ndot_num=5\n";
    ASSERT_EQ(before.size(), kMaxSettingsFileBytes + 1);
    write_text(path_, before);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), defaults_for_screen());
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read_text(path_) == before);
    EXPECT_EQ(warning, "pellidrift: " + path_ + " is larger than 4194304 bytes, so it is neither read nor rewritten\n");
    EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
    // At the bound it is read.
    write_text(path_, before.substr(1));
    testing::internal::CaptureStderr();
    load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(read_text(path_), before.substr(1));
}

// A rewrite over the file-size limit: the write fails, the limit's signal
// (held while the new file exists) ends the process only after the new
// file is gone, and the old file is as it was.
TEST_F(SettingsFileTest, AnInterruptedRewriteLeavesTheOldFileAndNoOther) {
    make_folder("/config/pellidrift");
    const std::string before = std::string(20000, '#') + "\n" + canonical({{"dot_num", "12px"}});
    write_text(path_, before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_CORE, &no_core);
        setrlimit(RLIMIT_FSIZE, &small);
        load();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_TRUE(read_text(path_) == before);
    EXPECT_EQ(folder_entries(), std::set<std::string>{"settings"});
}

// The (name, text) pairs a visit hands on.
struct Visited {
    SettingPairs pairs;
    static void add(const char* name, const char* text, void* context) {
        static_cast<Visited*>(context)->pairs.emplace_back(name, text);
    }
};

// The file in the place's words: which files are visited, and which are
// written.
TEST_F(SettingsFileTest, FilesAreVisitedAndWrittenAsTheyAllow) {
    struct Case {
        const char* what;
        const char* contents;  // null: no file; "/": a folder in its place
        mode_t mode;
        StoreOutcome reading;
        StoreOutcome writing;
    };
    const Case cases[] = {
        {"no file", nullptr, 0, StoreOutcome::absent, StoreOutcome::done},
        {"empty", "", 0644, StoreOutcome::absent, StoreOutcome::done},
        {"only comments", "# mine\n\n#dot_num=5\n", 0644, StoreOutcome::absent, StoreOutcome::done},
        {"a setting", "dot_num=5\n", 0644, StoreOutcome::done, StoreOutcome::done},
        {"read-only", "dot_num=5\n", 0444, StoreOutcome::done, StoreOutcome::denied},
        {"a folder", "/", 0, StoreOutcome::denied, StoreOutcome::denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + folder_ + "/config'").c_str()), 0);
        if (c.contents != nullptr) {
            make_folder(std::string("/config/pellidrift") + (c.contents[0] == '/' ? "/settings" : ""));
            if (c.contents[0] != '/') {
                write_text(path_, c.contents);
                ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
            }
        }
        {
            SettingsFile file(path_);
            Visited visited;
            EXPECT_EQ(file.visit(Visited::add, &visited), c.reading) << "reading";
            EXPECT_EQ(visited.pairs.empty(), c.reading != StoreOutcome::done);
        }
        {
            SettingsFile file(path_);
            const StoreOutcome outcome = file.begin_writing();
            EXPECT_EQ(outcome, c.writing) << "writing";
            // A writing that was not begun writes nothing.
            EXPECT_EQ(file.write("showfps", "1"), outcome);
            file.end_writing();
        }
    }
}

// Values are visited as texts that fit the file's bound; one too long for
// it is never written; nothing is written outside a writing.
TEST_F(SettingsFileTest, ValuesVisitAndWriteInThePlacesWords) {
    make_folder("/config/pellidrift");
    const std::string notes = "notes=" + std::string(1100, 'x') + "\n";
    const std::string longest = "l" + std::string(1021, 'n') + "=" + std::string(1022, '7') + "\n";
    const std::string too_long_name = "l" + std::string(1022, 'n') + "=1\n";
    write_text(path_, "dot_num=5\r\n" + notes + "# a comment\ncolor1=#0000FF\n" + longest + too_long_name);
    SettingsFile file(path_);
    Visited visited;
    ASSERT_EQ(file.visit(Visited::add, &visited), StoreOutcome::done);
    EXPECT_EQ(visited.pairs, (SettingPairs{{"dot_num", "5"},
                                          {"color1", "16711680"},
                                          {"l" + std::string(1021, 'n'), std::string(1022, '7')}}));
    EXPECT_EQ(file.write("dot_size", "1"), StoreOutcome::denied) << "no writing was begun";
    ASSERT_EQ(file.begin_writing(), StoreOutcome::done);
    EXPECT_EQ(file.write("NOTES", "short"), StoreOutcome::denied);
    EXPECT_EQ(file.write("a=b", "1"), StoreOutcome::denied);
    EXPECT_EQ(file.write("dot_size", "two\nlines"), StoreOutcome::denied);
    EXPECT_EQ(file.write("Dot_Num", "6"), StoreOutcome::done);
    file.end_writing();
    EXPECT_EQ(read_text(path_),
              "dot_num=6\r\n" + notes + "# a comment\ncolor1=#0000FF\n" + longest + too_long_name);
    EXPECT_EQ(file.write("dot_num", "7"), StoreOutcome::denied) << "a writing that ended writes nothing";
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
