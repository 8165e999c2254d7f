// The settings page and the manual page's list of settings, as kept in
// x11/data and installed from there, are what the settings table makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "settings/setting_table.h"
#include "x11/setting_pages.h"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string regenerate_hint() {
    return std::string(" is stale: the settings table changed; write it anew with ") + PELLIDRIFT_SETTING_PAGES +
           " x11/data";
}

TEST(SettingPages, TheSettingsPageIsCurrent) {
    const std::string page = read_file(PELLIDRIFT_SETTINGS_PAGE);
    ASSERT_FALSE(page.empty()) << PELLIDRIFT_SETTINGS_PAGE;
    EXPECT_TRUE(page == settings_page()) << PELLIDRIFT_SETTINGS_PAGE << regenerate_hint();
}

TEST(SettingPages, TheManualPagesListIsCurrent) {
    const std::string page = read_file(PELLIDRIFT_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << PELLIDRIFT_MANUAL_PAGE;
    const std::string made = manual_page_with_settings(page);
    ASSERT_FALSE(made.empty()) << PELLIDRIFT_MANUAL_PAGE << " lacks the marker lines of its list of settings";
    EXPECT_TRUE(page == made) << PELLIDRIFT_MANUAL_PAGE << regenerate_hint();
}

// The page's controls start at one screen's defaults; its description
// says so, naming the controls whose default depends on the screen.
TEST(SettingPages, TheDescriptionSaysWhichControlsStartAtOneScreensValues) {
    const std::string page = settings_page();
    const std::size_t description = page.find("<_description>");
    ASSERT_NE(description, std::string::npos);
    std::string text = page.substr(description);
    for (char& c : text)
        if (c == '\n') c = ' ';
    EXPECT_NE(text.find("start at the values for a 1920 x 1080 screen, whatever yours is"), std::string::npos);
    for (const char* label : {"Spot size", "Gravity radius", "Repulsion radius", "Gravity k", "Repulsion k",
                              "Min start speed", "Max start speed"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    for (const char* label : {"Number of spots", "Target FPS", "Slowest color"})
        EXPECT_EQ(text.find(label), std::string::npos) << label;
}

// The page shows each setting once, under its own option and label: a row
// whose page entry named another setting's option would pass the check
// above after a regeneration, so the rows are held here.
TEST(SettingPages, EachSettingAppearsOnceUnderItsOwnOption) {
    const std::string page = settings_page();
    const std::string list = manual_page_with_settings(std::string(kManualListBegin) + kManualListEnd);
    for (const SettingRow& row : kSettingTable) {
        const std::string arg = std::string("arg") + (row.page.control == PageControl::check_box ? "-set" : "") +
                                "=\"--" + row.option + " ";
        const std::size_t at = page.find(arg);
        ASSERT_NE(at, std::string::npos) << row.name;
        EXPECT_EQ(page.find(arg, at + 1), std::string::npos) << row.name;
        // The label of its control is on the same element.
        const std::size_t element = page.rfind('<', at);
        const std::size_t label = page.find(std::string("_label=\"") + row.page.label + "\"", element);
        EXPECT_LT(label, page.find('>', at)) << row.name;
        EXPECT_NE(list.find(std::string("\\fB") + row.name + "\\fP: " + row.help), std::string::npos) << row.name;
    }
    // The strengths under their own labels: "Gravity k" passes --spri.
    EXPECT_NE(page.find("arg=\"--spri %\" _label=\"Gravity k\""), std::string::npos);
    EXPECT_NE(page.find("arg=\"--sott %\" _label=\"Repulsion k\""), std::string::npos);
}

}  // namespace
