// The table of the settings: the rows every consumer walks are whole and
// agree with one another.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/setting_table.h"

namespace {

// The stored names in the order every save writes them, with their kinds.
TEST(SettingTable, RowsAreTheThirteenSettingsInTheirStoredOrder) {
    struct Expected {
        const char* name;
        SettingOwner owner;
        SettingKind kind;
    };
    // The rows are compared by position, so a row moved, added or dropped in the table fails here
    // even when its own contents are right. The three engine rows come first, then the
    // simulation's ten.
    const Expected expected[] = {
        {"targetfps", SettingOwner::engine, SettingKind::signed_int},
        {"showfps", SettingOwner::engine, SettingKind::signed_int},
        {"showcpu", SettingOwner::engine, SettingKind::signed_int},
        {"dot_num", SettingOwner::simulation, SettingKind::count},
        {"dot_size", SettingOwner::simulation, SettingKind::count},
        {"color1", SettingOwner::simulation, SettingKind::colour},
        {"color2", SettingOwner::simulation, SettingKind::colour},
        {"radius1", SettingOwner::simulation, SettingKind::real},
        {"radius2", SettingOwner::simulation, SettingKind::real},
        {"sott", SettingOwner::simulation, SettingKind::real},
        {"spri", SettingOwner::simulation, SettingKind::real},
        {"minstartspd", SettingOwner::simulation, SettingKind::real},
        {"maxstartspd", SettingOwner::simulation, SettingKind::real},
    };
    // This has to stop the test: the loop runs to the table's size and indexes `expected` with it,
    // so a longer table would read past the end of the array.
    ASSERT_EQ(kSettingTable.size(), std::size(expected));
    for (std::size_t i = 0; i < kSettingTable.size(); ++i) {
        const SettingRow& row = kSettingTable[i];
        EXPECT_STREQ(row.name, expected[i].name) << i;
        EXPECT_EQ(row.owner, expected[i].owner) << row.name;
        EXPECT_EQ(row.kind, expected[i].kind) << row.name;
        // Addresses are compared, not contents: the lookups by id, by name, and by name and owner
        // must all lead to this very row of the table.
        EXPECT_EQ(&setting_row(row.id), &row) << row.name;
        EXPECT_EQ(find_setting(row.name), &row) << row.name;
        EXPECT_EQ(find_setting(row.name, row.owner), &row) << row.name;
        // With the other owner the same name must miss. For example, dot_num is the simulation's,
        // so asking for it among the engine's settings gives null.
        EXPECT_EQ(find_setting(row.name, row.owner == SettingOwner::engine ? SettingOwner::simulation
                                                                           : SettingOwner::engine),
                  nullptr)
            << row.name;
        // The engine's are found by their construction value, the simulation's for an area.
        EXPECT_EQ(row.default_rule, row.owner == SettingOwner::engine ? SettingDefault::construction_value
                                                                      : SettingDefault::area_defaults)
            << row.name;
    }
    EXPECT_EQ(setting_row(SettingId::targetfps).construction_value, 60);
    EXPECT_EQ(setting_row(SettingId::showfps).construction_value, 0);
    EXPECT_EQ(setting_row(SettingId::showcpu).construction_value, 0);
    // This lookup takes the exact stored name only. A capital letter, a trailing blank, an empty
    // name and a null pointer all find nothing, whereas setting_named accepts any letter case.
    EXPECT_EQ(find_setting("Dot_num"), nullptr);
    EXPECT_EQ(find_setting("dot_num "), nullptr);
    EXPECT_EQ(find_setting(""), nullptr);
    EXPECT_EQ(find_setting(nullptr), nullptr);
}

// Options, read-back places and page ids each name one setting (the
// dialog's controls: the Setup field tests); "calculate" fills exactly the seven interaction fields.
TEST(SettingTable, EachPlaceNamesOneSetting) {
    std::set<std::string> options, page_ids, calculated;
    std::set<int> read_positions;
    for (const SettingRow& row : kSettingTable) {
        // insert().second is false when the set already holds the text, so a duplicate is reported
        // at the later of the two rows that share it.
        EXPECT_TRUE(options.insert(row.option).second) << row.name;
        EXPECT_TRUE(page_ids.insert(row.page.id).second) << row.name;
        EXPECT_TRUE(read_positions.insert(row.dialog.read_position).second) << row.name;
        // Thirteen rows with distinct positions between 1 and 13 use each position exactly once,
        // so the uniqueness check above and these bounds together leave no gap.
        EXPECT_GE(row.dialog.read_position, 1) << row.name;
        EXPECT_LE(row.dialog.read_position, 13) << row.name;
        if (row.dialog.calculated) calculated.insert(row.name);
        EXPECT_NE(std::string(row.help), "") << row.name;
        // A slider or spin button must have both ends of its range. For every other control at
        // least one end must be null, because the comparison asks whether both are set.
        const bool numbers = row.page.control == PageControl::slider || row.page.control == PageControl::spin_button;
        EXPECT_EQ(row.page.low != nullptr && row.page.high != nullptr, numbers) << row.name;
    }
    EXPECT_EQ(calculated,
              (std::set<std::string>{"dot_num", "radius1", "radius2", "spri", "sott", "minstartspd", "maxstartspd"}));
}

// Reading a text into a row's slot and writing it back: the lenient
// reading and the "%i", "%u", "%f" forms of each kind.
TEST(SettingTable, TextsTravelInTheFormOfTheirKind) {
    struct Case {
        SettingId id;
        const char* text;
        const char* written;
    };
    // The integers wrap modulo 2^32 on reading: "4294967295" becomes -1 for targetfps, which is
    // written signed. A count is written unsigned, so -5 in dot_num comes out as 2^32 - 5 =
    // 4294967291.
    const Case cases[] = {
        {SettingId::targetfps, "-5", "-5"},          {SettingId::targetfps, "4294967295", "-1"},
        {SettingId::dot_num, "-5", "4294967291"},    {SettingId::dot_size, "  42abc", "42"},
        {SettingId::color1, "4294967295", "4294967295"}, {SettingId::color2, "6585725", "6585725"},
        {SettingId::radius1, "1e2", "100.000000"},   {SettingId::sott, "12.3456789", "12.345679"},
        {SettingId::spri, "abc", "0.000000"},
    };
    for (const Case& c : cases) {
        // No case expects 7 or 7.000000 as its written text, so a reading that left its slot
        // untouched would fail the comparison instead of passing by chance.
        int32_t integer = 7;
        uint32_t colour = 7;
        double real = 7.0;
        const SettingRow& row = setting_row(c.id);
        // Only the pointer that fits the row's kind is set. Signed integers and counts share the
        // int32_t variable and differ only in how it is written, so the row has to go along with
        // the slot in both calls.
        SettingSlot slot;
        switch (row.kind) {
            case SettingKind::signed_int:
            case SettingKind::count: slot.integer = &integer; break;
            case SettingKind::colour: slot.colour = &colour; break;
            case SettingKind::real: slot.real = &real; break;
        }
        // The reading stores through the slot and the writing takes its value from the same slot,
        // so the final text shows the effect of both steps.
        read_setting_text(row, slot, c.text);
        EXPECT_STREQ(write_setting_text(row, slot).text, c.written) << row.name << " " << c.text;
    }
}

}  // namespace
