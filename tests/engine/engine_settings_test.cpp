// The engine's three settings (targetfps, showfps, showcpu) with
// their defaults, "%i" texts and atoi reading, the enumeration order, and
// the forwarding of every other name to the SpotField.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_settings.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

using pd_test::VisitRecord;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The visitor callback gets the record through its last argument and fills it during the call. The
// pairs stay in the order visited, so comparing two results checks order as well as names and
// texts.
Pairs visit(const EngineSettings& settings, const SpotField& field) {
    VisitRecord record;
    visit_engine_settings(settings, field, pd_test::record_visit, &record);
    return record.pairs;
}

// These texts hold for a field with defaults for a 1152 by 864 area; an 800 by 600 area gives
// dot_size 6 instead of 10. EngineSetCase::changed indexes this list, so adding or moving an entry
// means renumbering the cases.
const Pairs kNewEngineTexts = {
    {"targetfps", "60"},        {"showfps", "0"},           {"showcpu", "0"},
    {"dot_num", "50"},          {"dot_size", "10"},         {"color1", "6585725"},
    {"color2", "2031615"},      {"radius1", "50.000000"},   {"radius2", "25.000000"},
    {"sott", "3000.000000"},    {"spri", "300.000000"},     {"minstartspd", "0.100000"},
    {"maxstartspd", "3.000000"},
};

TEST(EngineSettings, NewEngineEnumeratesItsThreeThenTheFieldsTen) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    const EngineSettings settings;
    EXPECT_EQ(settings.targetfps, 60);
    EXPECT_EQ(settings.showfps, 0);
    EXPECT_EQ(settings.showcpu, 0);
    EXPECT_EQ(visit(settings, field), kNewEngineTexts);
}

// One call of set_engine_setting and its effect on the full enumeration. new_text is read only
// when changed is 0 or more, so it may be null when changed is -1.
struct EngineSetCase {
    const char* name;
    const char* text;
    int changed;           // index in kNewEngineTexts of the one text that changes; -1: none
    const char* new_text;
};

const EngineSetCase kCases[] = {
    {"targetfps", "30", 0, "30"},
    {"targetfps", "-5", 0, "-5"},                 // "%i": signed
    {"targetfps", "4294967295", 0, "-1"},         // no range check, 32-bit wrap
    {"targetfps", "2147483648", 0, "-2147483648"},
    {"targetfps", "  +75fps", 0, "75"},
    {"TargetFPS", "30", -1, nullptr},             // passed to the field, which ignores it
    {"TARGETFPS", "30", -1, nullptr},
    {"targetfps ", "30", -1, nullptr},
    {"showfps", "abc", -1, nullptr},              // stores 0, which it already was
    {"showfps", "1", 1, "1"},
    {"showfps", "-1", 1, "-1"},
    {"showcpu", " 7x", 2, "7"},
    {"showcpu", "\t12", 2, "12"},
    {"ShowCPU", "7", -1, nullptr},
    // Every other name goes to the field.
    {"dot_num", "12abc", 3, "12"},
    {"sott", "1e3", 9, "1000.000000"},
    {"maxstartspd", "abc", 12, "0.000000"},
    {"Dot_num", "7", -1, nullptr},
    {"unknown", "7", -1, nullptr},
    {"", "7", -1, nullptr},
};

TEST(EngineSettings, SetByNameChangesExactlyOneSetting) {
    for (const EngineSetCase& c : kCases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\" text \"" + c.text + "\"");
        // A new field and new settings for each case keep one case's change out of the next one's
        // expected list.
        SpotField field;
        field.apply_area_defaults({0, 0, 1152, 864});
        EngineSettings settings;
        set_engine_setting(settings, field, c.name, c.text);
        Pairs want = kNewEngineTexts;
        // For "sott" with "1e3", entry 9 goes from "3000.000000" to "1000.000000" and the other
        // twelve stay, so a write to a second setting fails the comparison too.
        if (c.changed >= 0) want[static_cast<std::size_t>(c.changed)].second = c.new_text;
        EXPECT_EQ(visit(settings, field), want);
    }
}

// Reads the members directly rather than through their texts. The steps share one settings object,
// so each expectation also relies on the calls before it.
TEST(EngineSettings, StoredValues) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    EngineSettings settings;

    set_engine_setting(settings, field, "targetfps", "30");
    EXPECT_EQ(settings.targetfps, 30);
    set_engine_setting(settings, field, "TargetFPS", "45");
    EXPECT_EQ(settings.targetfps, 30);

    set_engine_setting(settings, field, "showfps", "5");
    EXPECT_EQ(settings.showfps, 5);
    // The 5 stored just before makes this 0 visible; from the default 0, storing 0 and ignoring
    // the text would look the same.
    set_engine_setting(settings, field, "showfps", "abc");
    EXPECT_EQ(settings.showfps, 0);

    set_engine_setting(settings, field, "showcpu", " 7x");
    EXPECT_EQ(settings.showcpu, 7);

    // The engine's names never reach the field; the field's never the engine.
    set_engine_setting(settings, field, "dot_num", "77");
    EXPECT_EQ(field.params.dot_num, 77);
    EXPECT_EQ(settings.targetfps, 30);
    EXPECT_EQ(settings.showfps, 0);
    EXPECT_EQ(settings.showcpu, 7);
}

TEST(EngineSettings, EnumeratedTextsReadBack) {
    SpotField field;
    field.apply_area_defaults({0, 0, 800, 600});
    EngineSettings settings;
    set_engine_setting(settings, field, "targetfps", "-12");
    set_engine_setting(settings, field, "showcpu", "1");
    set_engine_setting(settings, field, "dot_num", "-5");

    SpotField field2;
    // A different area from the first field's, so that defaults left in place here can't pass for
    // values read back from the texts.
    field2.apply_area_defaults({0, 0, 1152, 864});
    EngineSettings settings2;
    const Pairs texts = visit(settings, field);
    for (const auto& [name, text] : texts) set_engine_setting(settings2, field2, name.c_str(), text.c_str());
    EXPECT_EQ(settings2.targetfps, -12);
    EXPECT_EQ(settings2.showfps, 0);
    EXPECT_EQ(settings2.showcpu, 1);
    EXPECT_EQ(field2.params.dot_num, -5);
    // No call set dot_size by name on the first field: 6 is its 800 by 600 default, and it
    // replaces the 10 this field started with.
    EXPECT_EQ(field2.params.dot_size, 6);
    EXPECT_EQ(visit(settings2, field2), texts);
}

}  // namespace
