// The scan of the host's command line: the program path with its quotes, the
// blanks after it, the switch character and the mode letter, the window
// number of "/p", and the 1023 characters that count.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "windows/command_line.h"

namespace {

// The scan sees the text only through a copy of exactly its own length, so
// that AddressSanitizer reports any read past the caller's NUL.
RunModeChoice scan(const std::string& line) {
    const std::unique_ptr<char[]> exact(new char[line.size() + 1]);
    std::memcpy(exact.get(), line.c_str(), line.size() + 1);
    return scan_command_line(exact.get());
}

const char* mode_name(RunMode mode) {
    switch (mode) {
    case RunMode::full_screen: return "full_screen";
    case RunMode::preview: return "preview";
    case RunMode::setup_owned: return "setup_owned";
    case RunMode::setup_unowned: return "setup_unowned";
    }
    return "?";
}

void expect_choice(const RunModeChoice& got, RunMode mode, int32_t window) {
    EXPECT_STREQ(mode_name(got.mode), mode_name(mode));
    EXPECT_EQ(got.preview_window, window);
}

struct LineCase {
    const char* line;
    RunMode mode;
    int32_t window;
};

const LineCase kLineCases[] = {
    // The program path, with and without quotes around a blank.
    {"\"C:\\Program Files\\pellidrift.scr\" /s", RunMode::full_screen, 0},
    {"C:\\Program Files\\pellidrift.scr /s", RunMode::setup_unowned, 0},  // "Files\..." is no switch
    {"\"C:\\My Savers\\x.scr\" /p 1234", RunMode::preview, 1234},
    {"C:\\a\"b c\"d.scr /s", RunMode::full_screen, 0},                 // quotes inside the path
    {"\"C:\\Program Files\\pellidrift.scr /s", RunMode::setup_unowned, 0},  // quote never closed
    {"\"C:\\x.scr\"\"\" /s", RunMode::full_screen, 0},                 // an even number of quotes
    {"\"C:\\x.scr\"/s", RunMode::setup_unowned, 0},                    // no blank after the path

    // Full screen: either switch character, either case, anything after the letter.
    {"x.scr /s", RunMode::full_screen, 0},
    {"x.scr -S", RunMode::full_screen, 0},
    {"x.scr /S", RunMode::full_screen, 0},
    {"x.scr /save", RunMode::full_screen, 0},
    {"x.scr -s 1234", RunMode::full_screen, 0},
    {"x.scr    /s", RunMode::full_screen, 0},                           // several blanks before the switch

    // Preview and its window number.
    {"x.scr /p 1234", RunMode::preview, 1234},
    {"x.scr /p1234", RunMode::preview, 1234},
    {"x.scr /P   1234", RunMode::preview, 1234},
    {"x.scr -p 1234", RunMode::preview, 1234},
    {"x.scr /p", RunMode::preview, 0},
    {"x.scr /p ", RunMode::preview, 0},
    {"x.scr /p   ", RunMode::preview, 0},
    {"x.scr /p -5", RunMode::preview, -5},
    {"x.scr /p 12abc", RunMode::preview, 12},
    {"x.scr /p abc", RunMode::preview, 0},
    {"x.scr /p\t77", RunMode::preview, 77},                             // the conversion skips white space itself
    {"x.scr /p +9 /s", RunMode::preview, 9},
    {"x.scr /p:1234", RunMode::preview, 0},                             // the number must follow the letter or blanks
    {"x.scr /p 2147483647", RunMode::preview, 2147483647},

    // Setup owned by the active window; a number is ignored.
    {"x.scr /c", RunMode::setup_owned, 0},
    {"x.scr /C", RunMode::setup_owned, 0},
    {"x.scr /c:5678", RunMode::setup_owned, 0},
    {"x.scr -c 5678", RunMode::setup_owned, 0},

    // Setup without owner.
    {"x.scr /a", RunMode::setup_unowned, 0},
    {"x.scr /x", RunMode::setup_unowned, 0},
    {"x.scr / s", RunMode::setup_unowned, 0},                           // nothing may stand between '/' and the letter
    {"x.scr /", RunMode::setup_unowned, 0},
    {"x.scr -", RunMode::setup_unowned, 0},
    {"x.scr s", RunMode::setup_unowned, 0},
    {"x.scr \\s", RunMode::setup_unowned, 0},
    {"x.scr", RunMode::setup_unowned, 0},
    {"\"C:\\Program Files\\pellidrift.scr\"", RunMode::setup_unowned, 0},
    {"x.scr ", RunMode::setup_unowned, 0},
    {"x.scr    ", RunMode::setup_unowned, 0},
    {"x.scr\t/s", RunMode::setup_unowned, 0},                           // a tab is part of the path
    {"x.scr \t/s", RunMode::setup_unowned, 0},                          // and is no blank to skip
    {"", RunMode::setup_unowned, 0},
    {" /s", RunMode::full_screen, 0},                                   // an empty path
};

TEST(ScanCommandLine, ModesAndWindowNumbers) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(std::string("command line [") + c.line + "]");
        expect_choice(scan(c.line), c.mode, c.window);
    }
}

TEST(ScanCommandLine, NullTextIsSetupWithoutOwner) {
    expect_choice(scan_command_line(nullptr), RunMode::setup_unowned, 0);
}

// Only the first 1023 characters (indexes 0 to 1022) are looked at. Each
// line is a path of 'x' filling the characters before `at`, a blank, and
// then `tail` from index `at` + 1 on, followed by digits far past the limit,
// which would show in a window number read too far.
struct LimitCase {
    std::size_t at;  // index of the blank that ends the path
    const char* tail;
    RunMode mode;
    int32_t window;
};

const LimitCase kLimitCases[] = {
    {1020, "/s", RunMode::full_screen, 0},      // letter at 1022, the last character that counts
    {1021, "/s", RunMode::setup_unowned, 0},    // letter at 1023 is cut off
    {1022, "/s", RunMode::setup_unowned, 0},    // the switch at 1023 is not seen
    {1100, "/s", RunMode::setup_unowned, 0},    // the path's blank itself lies beyond the limit
    {1019, "/p1234", RunMode::preview, 1},      // the number keeps the digit at 1022 only
    {1018, "/p1234", RunMode::preview, 12},
    {1016, "/p 1234", RunMode::preview, 123},
    {1020, "/c", RunMode::setup_owned, 0},
    {100, "/p 1234 x", RunMode::preview, 1234}, // a long line with its switch well inside
};

TEST(ScanCommandLine, OnlyTheFirst1023CharactersCount) {
    for (const LimitCase& c : kLimitCases) {
        std::string line(c.at, 'x');
        line += ' ';
        line += c.tail;
        line += std::string(2000, '5');
        ASSERT_GT(line.size(), kCommandLineBuffer);
        SCOPED_TRACE("blank at " + std::to_string(c.at) + ", then " + c.tail);
        expect_choice(scan(line), c.mode, c.window);
    }
}

TEST(ScanCommandLine, TextOfExactlyTheBufferLength) {
    // 1024 characters: the switch letter would be the 1024th, which the
    // buffer's final NUL replaces.
    const std::string cut = std::string(1021, 'x') + " /s";
    ASSERT_EQ(cut.size(), kCommandLineBuffer);
    expect_choice(scan(cut), RunMode::setup_unowned, 0);
    // 1023 characters: the letter is the last one that counts.
    const std::string whole = std::string(1020, 'x') + " /s";
    ASSERT_EQ(whole.size(), kCommandLineBuffer - 1);
    expect_choice(scan(whole), RunMode::full_screen, 0);
}

}  // namespace
