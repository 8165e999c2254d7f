// The Setup dialog's field logic over recording controls: which setting
// lands in which control, the read-back order and bounds, and the defaults
// of "calculate".
#include "windows/setup/setup_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/saver_engine.h"
#include "settings/setting_table.h"
#include "tests/engine/fake_platform.h"

namespace {

// Stands in for the real dialog: what is written to a control stays in maps keyed by control id,
// and tests compare a whole map with the expected one, so an entry under any other id fails them
// too. Reads go through operator[], so asking for an untouched control also adds an entry, empty
// or unchecked.
class FakeControls : public SetupControls {
public:
    void set_text(int id, const char* text) override { texts[id] = text; }
    void read_text(int id, char* buffer, std::size_t size) override {
        const std::string& text = texts[id];
        // Cuts the text to leave room for the terminator: with a size of 4, "12345" is read as
        // "123". The size must be at least 1, because size - 1 is unsigned and would wrap at 0.
        const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    void set_checked(int id, bool checked) override { checks[id] = checked; }
    bool is_checked(int id) override { return checks[id]; }
    // A vector rather than a set, so that the order of redraws and any repeated one can be
    // checked.
    void redraw(int id) override { redrawn.push_back(id); }

    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::vector<int> redrawn;
};

struct Dialog {
    FakeControls controls;
    SetupColours colours;
    // Must stay the last member: it is built from the two above, and members are initialised in
    // declaration order. Writes made through the view show up in those two, so a copied Dialog
    // would have a view still tied to the original.
    SetupDialogView view{controls, colours};
};

using Calls = std::vector<std::pair<std::string, std::string>>;

// The visitor for read_dialog_fields; target must point to a Calls. Both strings are copied, so
// the caller may reuse its buffer for the next setting.
void record(const char* name, const char* text, void* target) {
    static_cast<Calls*>(target)->emplace_back(name, text);
}

// The nine edits. The other four of the thirteen settings are two check boxes and two colours,
// which tests set through checks and SetupColours.
const int kEditIds[] = {IDC_TARGET_FPS, IDC_SPOT_SIZE,    IDC_SPOT_COUNT,      IDC_GRAVITY_RADIUS, IDC_REPULSION_RADIUS,
                        IDC_GRAVITY_K,  IDC_REPULSION_K, IDC_MIN_START_SPEED, IDC_MAX_START_SPEED};

struct TextField {
    const char* name;
    int id;
    // True where fill_interaction_field shows the setting as well; dot_size and targetfps are left
    // to fill_dialog_field alone.
    bool interaction;
};

const TextField kTextFields[] = {
    {"dot_size", IDC_SPOT_SIZE, false},        {"targetfps", IDC_TARGET_FPS, false},
    {"dot_num", IDC_SPOT_COUNT, true},         {"radius1", IDC_GRAVITY_RADIUS, true},
    {"radius2", IDC_REPULSION_RADIUS, true},   {"spri", IDC_GRAVITY_K, true},
    {"sott", IDC_REPULSION_K, true},           {"minstartspd", IDC_MIN_START_SPEED, true},
    {"maxstartspd", IDC_MAX_START_SPEED, true},
};

TEST(SetupFields, EachTextSettingGoesToItsOwnEditOnly) {
    for (const TextField& field : kTextFields) {
        Dialog dialog;
        // The leading space and the letters must arrive unchanged: filling an edit neither trims
        // nor parses the text.
        fill_dialog_field(field.name, " 12ab", &dialog.view);
        EXPECT_EQ(dialog.controls.texts, (std::map<int, std::string>{{field.id, " 12ab"}})) << field.name;
        EXPECT_TRUE(dialog.controls.checks.empty()) << field.name;

        // The interaction visitor shows only the seven interaction fields.
        Dialog interaction_only;
        fill_interaction_field(field.name, "7", &interaction_only.view);
        EXPECT_EQ(interaction_only.controls.texts.size(), field.interaction ? 1u : 0u) << field.name;
    }
}

TEST(SetupFields, CheckBoxesAreCheckedUnlessTheTextStartsWithZero) {
    // Only the first character decides, not the numeric value: " 0" and "-0" begin with something
    // other than '0' and so are checked, as is the empty text, while "0x1" is unchecked.
    const std::pair<const char*, bool> cases[] = {
        {"0", false}, {"00", false}, {"0x1", false}, {"1", true}, {"7", true},
        {"", true},   {" 0", true},  {"-0", true},   {"o", true},
    };
    for (const auto& [text, checked] : cases) {
        EXPECT_EQ(shows_checked(text), checked) << '"' << text << '"';
        Dialog dialog;
        fill_dialog_field("showfps", text, &dialog.view);
        fill_dialog_field("showcpu", text, &dialog.view);
        EXPECT_EQ(dialog.controls.checks, (std::map<int, bool>{{IDC_SHOW_FPS, checked}, {IDC_SHOW_CPU, checked}}));
        EXPECT_TRUE(dialog.controls.texts.empty());
    }
}

TEST(SetupFields, ColoursGoToTheirSwatchAndRedrawIt) {
    // Leading blanks are skipped and reading stops at the first non-digit, so "255abc" gives 255
    // and text without a number gives 0. Values wrap to 32 bits: -1 becomes 0xFFFFFFFF and
    // 4294967296, which is 2^32, becomes 0.
    const std::pair<const char*, uint32_t> cases[] = {
        {"6585725", 6585725u}, {"255abc", 255u}, {"  -1", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0u},    {"red", 0u},      {"", 0u},
    };
    for (const auto& [text, colour] : cases) {
        Dialog dialog;
        // Different non-zero starting values, so that a written 0 can be told from no write, and a
        // write to the wrong swatch is noticed.
        dialog.colours.slowest = 11;
        dialog.colours.fastest = 22;
        fill_dialog_field("color1", text, &dialog.view);
        EXPECT_EQ(dialog.colours.slowest, colour) << text;
        EXPECT_EQ(dialog.colours.fastest, 22u);
        fill_dialog_field("color2", text, &dialog.view);
        EXPECT_EQ(dialog.colours.fastest, colour) << text;
        EXPECT_EQ(dialog.controls.redrawn, (std::vector<int>{IDC_SLOWEST_COLOR, IDC_FASTEST_COLOR}));
        EXPECT_TRUE(dialog.controls.texts.empty());
    }
}

TEST(SetupFields, UnknownAndNearMissNamesChangeNothing) {
    // Names must match exactly: these differ from real ones by case, by a trailing space, by a
    // digit or by being only a prefix.
    for (const char* name : {"", "Dot_num", "dot_num ", "color3", "showFPS", "radius", "unknown"}) {
        Dialog dialog;
        fill_dialog_field(name, "1", &dialog.view);
        EXPECT_TRUE(dialog.controls.texts.empty() && dialog.controls.checks.empty() &&
                    dialog.controls.redrawn.empty())
            << '"' << name << '"';
        EXPECT_EQ(dialog.colours.slowest, 0u);
    }
}

TEST(SetupFields, ReadBackGivesThirteenSettingsInTheirFixedOrder) {
    Dialog dialog;
    const char* edits[][2] = {{"dot_size", "5"},     {"targetfps", "30"},  {"dot_num", "-5"},
                              {"radius1", "1e2"},    {"radius2", "x"},     {"spri", "3"},
                              {"sott", "4"},         {"minstartspd", ""},  {"maxstartspd", "2.5"}};
    for (const auto& [name, text] : edits) fill_dialog_field(name, text, &dialog.view);
    dialog.controls.checks[IDC_SHOW_FPS] = true;
    dialog.controls.checks[IDC_SHOW_CPU] = false;
    // With every bit set, the colour must be read back as the unsigned 4294967295, not as -1.
    dialog.colours.slowest = 0xFFFFFFFFu;
    dialog.colours.fastest = 2031615;

    Calls calls;
    read_dialog_fields(dialog.view, record, &calls);
    const Calls expected = {
        {"dot_size", "5"},       {"targetfps", "30"},       {"showfps", "1"},      {"showcpu", "0"},
        {"color1", "4294967295"}, {"color2", "2031615"},    {"dot_num", "-5"},     {"radius1", "1e2"},
        {"radius2", "x"},        {"spri", "3"},             {"sott", "4"},         {"minstartspd", ""},
        {"maxstartspd", "2.5"},
    };
    // Comparing the whole list checks order and count as well as the texts, including "x" and the
    // empty one, which come back unparsed.
    EXPECT_EQ(calls, expected);
}

TEST(SetupFields, OnlyTheFirst1023CharactersOfAFieldCount) {
    // One below the limit, exactly at it, one above and far above.
    for (const std::size_t length : {1022u, 1023u, 1024u, 5000u}) {
        Dialog dialog;
        for (const int id : kEditIds) dialog.controls.texts[id] = std::string(length, '9');
        Calls calls;
        read_dialog_fields(dialog.view, record, &calls);
        ASSERT_EQ(calls.size(), 13u);
        for (const auto& [name, text] : calls) {
            // Check boxes and colours give short texts of their own, unrelated to the length put
            // into the edits.
            if (name == "showfps" || name == "showcpu" || name == "color1" || name == "color2") continue;
            EXPECT_EQ(text.size(), length < 1023 ? length : 1023u) << name;
        }
    }
}

class SetupWithEngine : public ::testing::Test {
protected:
    // Collects the settings by name, so comparing two results ignores the order of the visit. The
    // lambda captures nothing, as it has to convert to a plain function pointer; the map reaches
    // it through the context.
    std::map<std::string, std::string> settings_of(const SaverEngine& engine) {
        std::map<std::string, std::string> out;
        engine.visit_settings(
            [](const char* name, const char* text, void* context) {
                (*static_cast<std::map<std::string, std::string>*>(context))[name] = text;
            },
            &out);
        return out;
    }

    pd_test::FakePlatform platform;
};

TEST_F(SetupWithEngine, ReadBackAppliesTheTextsAsTheEngineReadsThem) {
    Dialog dialog;
    SaverEngine engine(platform.services);
    // Fills every control from the engine first, so that the settings not edited below are read
    // back with the values they had.
    engine.visit_settings(fill_dialog_field, &dialog.view);
    dialog.controls.texts[IDC_SPOT_COUNT] = "-5";
    dialog.controls.texts[IDC_GRAVITY_RADIUS] = "1e2";
    dialog.controls.texts[IDC_TARGET_FPS] = "42" + std::string(1498, 'x');
    // The 7 and 1022 spaces make up the 1023 characters that count, so the 9 is the 1024th and is
    // dropped.
    dialog.controls.texts[IDC_SPOT_SIZE] = "7" + std::string(1022, ' ') + "9";
    dialog.controls.checks[IDC_SHOW_CPU] = true;
    dialog.colours.fastest = 0x00FF00FFu;

    read_dialog_fields(dialog.view, engine);
    auto settings = settings_of(engine);
    // The engine takes the count as unsigned 32-bit: 2^32 - 5 = 4294967291.
    EXPECT_EQ(settings["dot_num"], "4294967291");
    EXPECT_EQ(settings["radius1"], "100.000000");
    EXPECT_EQ(settings["targetfps"], "42");
    EXPECT_EQ(settings["dot_size"], "7");
    EXPECT_EQ(settings["showcpu"], "1");
    EXPECT_EQ(settings["showfps"], "0");
    EXPECT_EQ(settings["color2"], "16711935");
}

TEST_F(SetupWithEngine, ShowingAndReadingBackKeepsEverySetting) {
    SaverEngine engine(platform.services);
    const char* stored[][2] = {{"targetfps", "30"},        {"showfps", "1"},           {"showcpu", "0"},
                               {"dot_num", "80"},          {"dot_size", "6"},          {"color1", "4294967295"},
                               {"color2", "13117450"},     {"radius1", "40.000000"},   {"radius2", "-20.500000"},
                               {"sott", "3000.000000"},    {"spri", "300.000000"},     {"minstartspd", "0.500000"},
                               {"maxstartspd", "4.000000"}};
    for (const auto& [name, text] : stored) engine.set_setting(name, text);
    const auto before = settings_of(engine);

    Dialog dialog;
    engine.visit_settings(fill_dialog_field, &dialog.view);
    // A second engine, so its settings can match only through what the dialog handed over or
    // through its own starting values.
    SaverEngine read_back(platform.services);
    read_dialog_fields(dialog.view, read_back);
    EXPECT_EQ(settings_of(read_back), before);
}

TEST_F(SetupWithEngine, CalculateFillsTheInteractionFieldsWithTheScreensDefaults) {
    Dialog dialog;
    for (const int id : kEditIds) dialog.controls.texts[id] = "edited";
    dialog.controls.checks[IDC_SHOW_FPS] = true;
    dialog.colours.slowest = 1;
    dialog.colours.fastest = 2;

    calculate_interaction_fields(dialog.view, ScreenRect{0, 0, 1280, 1024});
    // The two edits outside the interaction group keep "edited". Among the calculated values, the
    // repulsion radius is half the gravity radius, the repulsion constant ten times the gravity
    // one, and the top start speed thirty times the lowest.
    const std::map<int, std::string> expected = {
        {IDC_TARGET_FPS, "edited"},          {IDC_SPOT_SIZE, "edited"},
        {IDC_SPOT_COUNT, "50"},              {IDC_GRAVITY_RADIUS, "57.377531"},
        {IDC_REPULSION_RADIUS, "28.688766"}, {IDC_GRAVITY_K, "395.061728"},
        {IDC_REPULSION_K, "3950.617284"},    {IDC_MIN_START_SPEED, "0.114755"},
        {IDC_MAX_START_SPEED, "3.442652"},
    };
    EXPECT_EQ(dialog.controls.texts, expected);
    // A mere read of the other check box would have added an entry here, so this also shows that
    // the calculation did not ask for it.
    EXPECT_EQ(dialog.controls.checks, (std::map<int, bool>{{IDC_SHOW_FPS, true}}));
    EXPECT_TRUE(dialog.controls.redrawn.empty());
    EXPECT_EQ(dialog.colours.slowest, 1u);
    EXPECT_EQ(dialog.colours.fastest, 2u);
    // No engine was started for it.
    EXPECT_EQ(platform.display.created(), 0);
}

TEST(SetupFields, CalculateCaptionNamesTheScreenSize) {
    EXPECT_STREQ(calculate_caption(1024, 768).text, "calculate for 1024x768 resolution");
    // INT32_MIN gives the longest number, 11 characters, so this 48-character caption is the
    // longest one and must fit untruncated.
    EXPECT_STREQ(calculate_caption(INT32_MIN, INT32_MIN).text,
                 "calculate for -2147483648x-2147483648 resolution");
}

TEST(SetupFields, PreviewAreaIsRoundedUpToMultiplesOfFour) {
    struct Case {
        ScreenRect in, out;
    };
    // Only right and bottom are rounded, as coordinates and not as sizes: with left at 3, right
    // goes from 125 to 128. Rounding is towards larger values, so -1 becomes 0 and -4 stays.
    // INT32_MAX wraps to INT32_MIN, while INT32_MAX - 3 is already a multiple of 4.
    const Case cases[] = {
        {{0, 0, 150, 110}, {0, 0, 152, 112}}, {{0, 0, 0, 0}, {0, 0, 0, 0}},       {{0, 0, 4, 5}, {0, 0, 4, 8}},
        {{3, 7, 125, 81}, {3, 7, 128, 84}},   {{0, 0, -1, -4}, {0, 0, 0, -4}},
        {{0, 0, INT32_MAX, INT32_MAX - 3}, {0, 0, INT32_MIN, INT32_MAX - 3}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = rounded_up_to_4(c.in);
        EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int32_t>{c.out.left, c.out.top, c.out.right, c.out.bottom}))
            << c.in.right << " x " << c.in.bottom;
    }
}

// Each setting is shown in a control of its own.
TEST(SetupFields, EachSettingHasAControlOfItsOwn) {
    std::set<int> controls;
    for (const SettingRow& row : kSettingTable) {
        const int id = setting_control_id(row.id);
        EXPECT_NE(id, 0) << row.name;
        // The second member of insert's result is false when the id is already in the set, which
        // means two settings share a control.
        EXPECT_TRUE(controls.insert(id).second) << row.name;
    }
}

}  // namespace
