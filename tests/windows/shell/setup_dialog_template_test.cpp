// The "Setup" dialog template as the program's resources hold it: every
// control with its id, class, text, place, size and style, in tab order.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "windows/res/setup_dialog_ids.h"

namespace {

// Checks one dialog resource in two ways against a single table of expected controls. The first
// test finds the resource in the running program and walks its bytes with a reader that only moves
// forward, so fields must be read in the order the format stores them. The second lets Windows
// build the dialog from the same resource and compares the child windows' order with the table.
// Class names from both the table and the resource pass through one folding function before they
// are compared.
struct ControlTemplate {
    int id;
    std::string window_class;
    std::string text;
    int x, y, width, height;
    uint32_t style, ex_style;
};

// Row order matters: both tests walk the table from top to bottom. An id of -1 stands for the
// stored dword 0xFFFFFFFF, and a text of "*" accepts whatever text is not empty.
const ControlTemplate kExpectedControls[] = {
    {1, "Button", "OK", 330, 220, 50, 14, 0x50010001, 0},
    {2, "Button", "Cancel", 270, 220, 50, 14, 0x50010000, 0},
    {3, "Button", "Preview", 210, 220, 50, 14, 0x50010000, 0},
    {1003, "Button", "", 10, 76, 130, 15, 0x50010000, 0},
    {1000, "Edit", "", 75, 95, 55, 12, 0x50810081, 0},
    {-1, "Static", "Gravity radius", 10, 95, 60, 15, 0x50020200, 0x1000},
    {1001, "Edit", "", 75, 116, 55, 12, 0x50810081, 0},
    {-1, "Static", "Repulsion radius", 10, 116, 60, 15, 0x50020200, 0x1000},
    {1012, "Edit", "", 75, 135, 55, 12, 0x50810081, 0},
    {-1, "Static", "Gravity k", 10, 135, 60, 15, 0x50020200, 0x1000},
    {1013, "Edit", "", 75, 155, 55, 12, 0x50810081, 0},
    {-1, "Static", "Repulsion k", 10, 155, 60, 15, 0x50020200, 0x1000},
    {1002, "Edit", "", 75, 175, 55, 12, 0x50810081, 0},
    {-1, "Static", "Min start speed", 10, 175, 60, 15, 0x50020200, 0x1000},
    {1010, "Edit", "", 75, 195, 55, 12, 0x50810081, 0},
    {-1, "Static", "Max start speed", 10, 195, 60, 15, 0x50020200, 0x1000},
    {1009, "Edit", "", 75, 215, 55, 12, 0x50810081, 0},
    {-1, "Static", "Number of spots", 10, 215, 60, 15, 0x50020200, 0x1000},
    {-1, "Button", "Interaction parameters", 5, 65, 140, 170, 0x50000007, 0},
    {-1, "Button", "Visualization parameters", 155, 65, 140, 90, 0x50000007, 0},
    {1004, "Edit", "", 225, 76, 55, 12, 0x50810081, 0},
    {-1, "Static", "Target FPS", 160, 76, 60, 15, 0x50020202, 0x1000},
    {1005, "Edit", "", 225, 95, 55, 12, 0x50810081, 0},
    {-1, "Static", "Spot size", 160, 95, 60, 15, 0x50020202, 0x1000},
    {-1, "Static", "Slowest color", 160, 116, 60, 15, 0x50020202, 0x1000},
    {1006, "Button", "", 225, 116, 55, 15, 0x5001000B, 0},
    {-1, "Static", "Fastest color", 160, 135, 60, 15, 0x50020202, 0x1000},
    {1007, "Button", "", 225, 135, 55, 15, 0x5001000B, 0},
    {-1, "Button", "About", 5, 5, 290, 55, 0x50000007, 0},
    {-1, "Static", "*", 45, 45, 210, 10, 0x50020001, 0},  // the maker's line
    {-1, "Button", "Information", 305, 65, 75, 90, 0x50000007, 0},
    {1008, "Button", "Show FPS", 315, 80, 55, 15, 0x50018E23, 0},
    {1011, "Static", "", 305, 10, 75, 50, 0x50020000, 0},
    {1014, "Button", "CPU usage", 315, 95, 55, 15, 0x50018E23, 0},
};

// Reads a DLGTEMPLATEEX.
class TemplateReader {
public:
    // The bytes are not copied, so they must outlive the reader.
    explicit TemplateReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint16_t word() { return read<uint16_t>(); }
    uint32_t dword() { return read<uint32_t>(); }
    int16_t coordinate() { return read<int16_t>(); }
    uint8_t byte() { return read<uint8_t>(); }

    // Reads 16-bit units up to and including the closing zero, so "OK" takes six bytes. Units of
    // 128 and above become '?', one for each unit. Past the end of the data word() gives 0, which
    // ends the loop.
    std::string text() {
        std::string out;
        for (uint16_t c = word(); c != 0 && ok(); c = word()) out += c < 128 ? static_cast<char>(c) : '?';
        return out;
    }
    // A string, or 0xFFFF and an ordinal (given back as "#n").
    std::string name_or_ordinal() {
        // The first word decides the form, so its position is kept. The words 0xFFFF, 128 give
        // "#128"; with anything else the reader goes back, because that word is already the first
        // character, or the lone zero of an empty string.
        const std::size_t at = offset_;
        if (word() == 0xFFFF) {
            std::string ordinal(1, '#');
            ordinal += std::to_string(word());
            return ordinal;
        }
        offset_ = at;
        return text();
    }
    // Rounds up to a multiple of four, counted from the start of the template: 5 becomes 8, and 8
    // stays 8.
    void align_to_dword() { offset_ = (offset_ + 3) & ~static_cast<std::size_t>(3); }
    void skip(std::size_t n) { offset_ += n; }
    // An offset equal to the size is still good: the data was used up exactly.
    bool ok() const { return offset_ <= size_; }

private:
    template <typename T>
    T read() {
        T value{};
        // memcpy is used because a field may lie at an address unsuited to its type. A read that
        // would cross the end copies nothing and gives zero, yet the offset still advances, so
        // ok() reports the overrun afterwards.
        if (offset_ + sizeof value <= size_) std::memcpy(&value, data_ + offset_, sizeof value);
        offset_ += sizeof value;
        return value;
    }
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Class names are compared without case; the predefined ones may also be
// stored as their ordinals.
std::string class_name(const std::string& name) {
    if (name == "#128") return "button";
    if (name == "#129") return "edit";
    if (name == "#130") return "static";
    std::string lower = name;
    // Folds ASCII letters only, independent of the locale.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

TEST(SetupDialogTemplate, MatchesTheDialogsLayoutControlByControl) {
    // A null module means the running executable, so the dialog resource must be linked into the
    // test program itself. The type is spelt as a number because RT_DIALOG changes between narrow
    // and wide with the UNICODE setting, while this call takes the narrow form.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_SETUP), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_NE(found, nullptr) << "no dialog resource 101";
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    TemplateReader t(data, SizeofResource(nullptr, found));

    EXPECT_EQ(t.word(), 1);       // version
    EXPECT_EQ(t.word(), 0xFFFF);  // extended template
    t.dword();                    // help id
    EXPECT_EQ(t.dword(), 0u);     // extended style
    EXPECT_EQ(t.dword(), 0x90C008C0u);
    // The count is stored ahead of the position and size, so it is read here and compared only
    // once the header is done.
    const uint16_t count = t.word();
    EXPECT_EQ(t.coordinate(), 0);
    EXPECT_EQ(t.coordinate(), 0);
    EXPECT_EQ(t.coordinate(), 387);
    EXPECT_EQ(t.coordinate(), 241);
    EXPECT_EQ(t.name_or_ordinal(), "");  // no menu
    EXPECT_EQ(t.name_or_ordinal(), "");  // the standard dialog class
    EXPECT_EQ(t.text(), "Setup");
    // The font fields from here to the face name are present only in templates whose style
    // includes DS_SETFONT.
    EXPECT_EQ(t.word(), 8);  // points
    EXPECT_EQ(t.word(), 0);  // weight
    EXPECT_EQ(t.byte(), 0);  // not italic
    EXPECT_EQ(t.byte(), 1);  // DEFAULT_CHARSET
    EXPECT_EQ(t.text(), "MS Sans Serif");

    // A fatal check, since the loop reads one control per table row and with fewer controls would
    // run on past the last one.
    ASSERT_EQ(count, std::size(kExpectedControls));
    for (const ControlTemplate& want : kExpectedControls) {
        // Each control starts on a dword boundary, while the strings and creation data before it
        // can end on any word or byte.
        t.align_to_dword();
        ControlTemplate got;
        t.dword();  // help id
        got.ex_style = t.dword();
        got.style = t.dword();
        got.x = t.coordinate();
        got.y = t.coordinate();
        got.width = t.coordinate();
        got.height = t.coordinate();
        got.id = static_cast<int>(t.dword());
        got.window_class = class_name(t.name_or_ordinal());
        got.text = t.name_or_ordinal();
        // The word holds the number of bytes that follow it. It is read before skip() moves the
        // offset, so the skip starts just after the count.
        t.skip(t.word());  // creation data
        // Stops at a truncated template, before zeros from reads past the end are compared as if
        // they were fields.
        ASSERT_TRUE(t.ok());
        // The text is included because many rows share the id -1.
        const std::string what = "control " + std::to_string(want.id) + " \"" + want.text + "\"";
        EXPECT_EQ(got.id, want.id) << what;
        EXPECT_EQ(got.window_class, class_name(want.window_class)) << what;
        if (want.text != "*") {
            EXPECT_EQ(got.text, want.text) << what;
        } else {
            EXPECT_FALSE(got.text.empty()) << what;
        }
        // Compared as one vector, so a failure prints all four numbers together.
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height}),
                  std::vector<int>({want.x, want.y, want.width, want.height}))
            << what;
        EXPECT_EQ(got.style, want.style) << what;
        EXPECT_EQ(got.ex_style, want.ex_style) << what;
    }
}

// FALSE leaves each message to the dialog's default handling.
INT_PTR CALLBACK quiet_dialog_proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(SetupDialogTemplate, MakesADialogWhoseTabOrderIsTheTemplateOrder) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_SETUP), nullptr, quiet_dialog_proc, 0);
    ASSERT_NE(dialog, nullptr);
    char caption[32] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Setup");
    EXPECT_EQ(GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU, 0) << "the caption has no close box";

    std::vector<int> ids;
    // Walks the children from the top of the Z order downwards, which is the order the Tab key
    // follows.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(child));
    std::vector<int> expected;
    for (const ControlTemplate& control : kExpectedControls) expected.push_back(control.id);
    EXPECT_EQ(ids, expected);

    // The edits take any text, with the default limit.
    HWND edit = GetDlgItem(dialog, IDC_SPOT_COUNT);
    EXPECT_EQ(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER, 0);
    const std::string long_text(5000, '7');
    SetWindowTextA(edit, long_text.c_str());
    EXPECT_EQ(GetWindowTextLengthA(edit), 5000);
    // The EXPECT checks above do not leave the test, so the window is destroyed even when one of
    // them fails. The only fatal check comes when there is no window.
    DestroyWindow(dialog);
}

}  // namespace
