// The thirteen settings as typed values: the defaults of an area, stored
// texts read leniently, given texts strictly, and their texts in order.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/setting_values.h"
#include "sim/spot_field.h"

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

void collect(const char* name, const char* text, void* context) {
    static_cast<Texts*>(context)->emplace_back(name, text);
}

Texts texts_of(const SettingValues& values) {
    Texts texts;
    visit_setting_values(values, collect, &texts);
    return texts;
}

TEST(SettingValues, TheDefaultsOfAnAreaAreThoseOfANewEngineWhoseFieldFillsIt) {
    const Texts expected = {{"targetfps", "60"},         {"showfps", "0"},           {"showcpu", "0"},
                            {"dot_num", "50"},           {"dot_size", "10"},         {"color1", "6585725"},
                            {"color2", "2031615"},       {"radius1", "50.000000"},   {"radius2", "25.000000"},
                            {"sott", "3000.000000"},     {"spri", "300.000000"},     {"minstartspd", "0.100000"},
                            {"maxstartspd", "3.000000"}};
    EXPECT_EQ(texts_of(default_settings(ScreenRect{0, 0, 1152, 864})), expected);
    // Every area: the same values a field given that area's defaults holds.
    for (const ScreenRect area : {ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 1, 1}, ScreenRect{0, 0, 0, 300},
                                  ScreenRect{100, 50, 2020, 1130}, ScreenRect{0, 0, 16384, 16384}}) {
        SpotField field;
        field.apply_area_defaults(area);
        Texts from_field = {{"targetfps", "60"}, {"showfps", "0"}, {"showcpu", "0"}};
        field.visit_settings(collect, &from_field);
        EXPECT_EQ(texts_of(default_settings(area)), from_field) << area.right << "x" << area.bottom;
    }
}

TEST(SettingValues, StoredTextsAreReadLenientlyByTheirExactName) {
    SettingValues values = default_settings(ScreenRect{0, 0, 1152, 864});
    set_stored_text(values, "dot_num", "4294967295");
    set_stored_text(values, "sott", "1e3abc");
    set_stored_text(values, "targetfps", "30fps");
    set_stored_text(values, "Dot_size", "99");  // case matters here, as in the engine
    set_stored_text(values, "bogus", "1");
    EXPECT_EQ(values.field.dot_num, -1);
    EXPECT_EQ(values.field.sott, 1000.0);
    EXPECT_EQ(values.engine.targetfps, 30);
    EXPECT_EQ(values.field.dot_size, 10);
    EXPECT_STREQ(setting_text(values, SettingId::dot_num).text, "4294967295");
}

TEST(SettingValues, GivenTextsAreReadWholeOrRefused) {
    SettingValues values = default_settings(ScreenRect{0, 0, 1152, 864});
    EXPECT_TRUE(set_given_text(values, setting_row(SettingId::color1), "#ff0000"));
    EXPECT_TRUE(set_given_text(values, setting_row(SettingId::radius1), "0.1000000000000000055511151231257827"));
    EXPECT_TRUE(set_given_text(values, setting_row(SettingId::showcpu), "-7"));
    EXPECT_EQ(values.field.color1, 255u);
    EXPECT_EQ(values.field.radius1, 0.1);
    EXPECT_EQ(values.engine.showcpu, -7);
    for (const char* refused : {"-3", "3000000000", "12abc", "1e9", ""})
        EXPECT_FALSE(set_given_text(values, setting_row(SettingId::dot_size), refused)) << refused;
    EXPECT_EQ(values.field.dot_size, 10);
}

TEST(SettingValues, GivenValuesLieOverTheDefaultsOfTheArea) {
    const ScreenRect area{0, 0, 1920, 1080};
    const SettingValues values = settings_over_defaults(
        area, {{.id = SettingId::dot_num, .integer = 7}, {.id = SettingId::targetfps, .integer = 30},
               {.id = SettingId::dot_num, .integer = 9}});
    SettingValues expected = default_settings(area);
    expected.field.dot_num = 9;  // the later of two values of one setting
    expected.engine.targetfps = 30;
    EXPECT_EQ(texts_of(values), texts_of(expected));
    EXPECT_EQ(values.field.radius1, expected.field.radius1);  // exactly, not through a text
}

TEST(SettingValues, ASpotFieldTakesOnlyTheSimulationsValues) {
    SpotField field;
    const SimParams before = field.params;
    field.set_value({.id = SettingId::targetfps, .integer = 5});
    field.set_value({.id = SettingId::showfps, .integer = 5});
    EXPECT_EQ(field.params.dot_num, before.dot_num);
    EXPECT_EQ(field.params.dot_size, before.dot_size);
    field.set_value({.id = SettingId::dot_size, .integer = 5});
    field.set_value({.id = SettingId::color1, .colour = 0x123456});
    field.set_value({.id = SettingId::spri, .real = 0.5});
    EXPECT_EQ(field.params.dot_size, 5);
    EXPECT_EQ(field.params.color1, 0x123456u);
    EXPECT_EQ(field.params.spri, 0.5);
}

TEST(SettingValues, EverySettingHasOneSlotOfItsKindInItsOwnersValues) {
    SettingValues values;
    std::vector<const void*> places;
    for (const SettingRow& row : kSettingTable) {
        SCOPED_TRACE(row.name);
        const SettingSlot slot = setting_slot(values, row.id);
        const bool integer = row.kind == SettingKind::signed_int || row.kind == SettingKind::count;
        EXPECT_EQ(slot.integer != nullptr, integer);
        EXPECT_EQ(slot.colour != nullptr, row.kind == SettingKind::colour);
        EXPECT_EQ(slot.real != nullptr, row.kind == SettingKind::real);
        places.push_back(slot.integer != nullptr ? static_cast<const void*>(slot.integer)
                         : slot.colour != nullptr ? static_cast<const void*>(slot.colour)
                                                  : static_cast<const void*>(slot.real));
        // The other owner has no slot for it.
        const SettingSlot other = row.owner == SettingOwner::engine ? sim_param_slot(values.field, row.id)
                                                                    : engine_setting_slot(values.engine, row.id);
        EXPECT_TRUE(other.integer == nullptr && other.colour == nullptr && other.real == nullptr);
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "two settings share a slot";
}

}  // namespace
