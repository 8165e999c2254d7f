// Setting by name and visiting all on a SpotField: names, order,
// texts, the lenient conversions and the round trip through "%u" and "%f".
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

using pd_test::VisitRecord;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The record travels as the opaque context pointer and only has to live for the duration of the
// call, so a local is enough. The pairs keep the order of the visits, which the comparisons below
// rely on.
Pairs visit(const SpotField& field) {
    VisitRecord record;
    field.visit_settings(pd_test::record_visit, &record);
    return record.pairs;
}

// The position of an entry in this list is the index that SetCase::changed refers to, so
// reordering it means renumbering the set cases.
const Pairs kReferenceTexts = {
    {"dot_num", "50"},          {"dot_size", "10"},         {"color1", "6585725"},
    {"color2", "2031615"},      {"radius1", "50.000000"},   {"radius2", "25.000000"},
    {"sott", "3000.000000"},    {"spri", "300.000000"},     {"minstartspd", "0.100000"},
    {"maxstartspd", "3.000000"},
};

// Defaults for a smaller area are applied first, so any parameter that the second call failed to
// overwrite would show up as a wrong text.
TEST(SimSettingsVisit, DefaultsFor1152x864GiveTheTableTextsInOrder) {
    SpotField field;
    field.apply_area_defaults({0, 0, 800, 600});
    field.apply_area_defaults({0, 0, 1152, 864});
    EXPECT_EQ(visit(field), kReferenceTexts);
}

// Both sides are 8/9 of the 1152 x 864 reference. The radii and start speeds scale by 8/9 (50 to
// 44.444444), sott and spri by its square (3000 to 2370.370370), and dot_size drops its fraction
// (8.89 to 8). dot_num and the colours do not scale.
TEST(SimSettingsVisit, OtherAreasGiveTheirSixDecimalTexts) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1024, 768});
    const Pairs want = {
        {"dot_num", "50"},          {"dot_size", "8"},          {"color1", "6585725"},
        {"color2", "2031615"},      {"radius1", "44.444444"},   {"radius2", "22.222222"},
        {"sott", "2370.370370"},    {"spri", "237.037037"},     {"minstartspd", "0.088889"},
        {"maxstartspd", "2.666667"},
    };
    EXPECT_EQ(visit(field), want);
}

struct ContextProbe {
    int calls = 0;
    int wrong = 0;
};
// The probe is global so that the visitor can compare the context it receives with a known
// address.
ContextProbe g_probe;

void probing_visitor(const char*, const char*, void* context) {
    ++g_probe.calls;
    if (context != &g_probe) ++g_probe.wrong;
}

TEST(SimSettingsVisit, PassesTheContextThroughTenTimes) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    // The counters outlive a run of the test, so they are cleared before use, for instance when
    // tests are repeated in one process.
    g_probe = {};
    field.visit_settings(probing_visitor, &g_probe);
    EXPECT_EQ(g_probe.calls, 10);
    EXPECT_EQ(g_probe.wrong, 0);
}

// prepare first builds a list, a set of pens and a speed sum for 640 x 480. Applying the defaults
// of another area must then leave all of that, and the bounds, as they were.
TEST(SimSettingsVisit, ApplyAreaDefaultsTouchesNothingButTheParameters) {
    SpotField field;
    field.params.dot_num = 3;
    field.params.dot_size = 3;  // not the area's default: a ramp made again would differ
    field.prepare({0, 0, 640, 480});
    // Node addresses are recorded, so even a list rebuilt with equal contents would be noticed if
    // its nodes had moved.
    const std::vector<Spot*> before = pd_test::list_nodes(field.spots);
    const auto pens_before = field.pens;
    // Confirms that the pens carry the width 3 from dot_size. The 1152 x 864 default is 10, so
    // pens made anew by the later call could not compare equal.
    ASSERT_EQ(pens_before[0].width, 3);
    const double sum_before = field.spawn_speed_sum;
    field.apply_area_defaults({0, 0, 1152, 864});
    EXPECT_EQ(pd_test::list_nodes(field.spots), before);
    EXPECT_EQ(field.pens, pens_before);
    EXPECT_EQ(field.spawn_speed_sum, sum_before);
    EXPECT_EQ(field.bounds.right, 640);
    EXPECT_EQ(field.bounds.bottom, 480);
}

struct SetCase {
    const char* name;
    const char* text;
    int changed;            // index in the visit order of the one text that changes; -1: none
    const char* new_text;   // its text after the set
};

// Starting from the defaults of 1152 x 864.
const SetCase kSetCases[] = {
    {"dot_num", "12abc", 0, "12"},
    {"dot_num", "4294967295", 0, "4294967295"},   // stores -1, written back unsigned
    {"dot_num", "-5", 0, "4294967291"},
    {"dot_num", "  42abc", 0, "42"},
    {"dot_num", "abc", 0, "0"},
    {"dot_size", "3", 1, "3"},
    {"dot_size", "-1", 1, "4294967295"},
    {"color1", "255", 2, "255"},
    {"color1", "4294967295", 2, "4294967295"},
    {"color2", "-1", 3, "4294967295"},
    {"color2", "16777215", 3, "16777215"},
    {"radius1", "abc", 4, "0.000000"},
    {"radius1", "1e2", 4, "100.000000"},
    {"radius1", "12.3456789", 4, "12.345679"},
    {"radius2", "7.5", 5, "7.500000"},
    {"sott", "1e3", 6, "1000.000000"},
    {"sott", "-2.5", 6, "-2.500000"},
    {"spri", "0.0000004", 7, "0.000000"},
    {"spri", "1e22", 7, "10000000000000000000000.000000"},
    {"minstartspd", ".25", 8, "0.250000"},
    {"maxstartspd", "inf", 9, "0.000000"},
    {"maxstartspd", "1e400", 9, "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000"},
    {"maxstartspd", "0x10", 9, "0.000000"},
    {"maxstartspd", "9", 9, "9.000000"},
    // Names are compared exactly, case-sensitively and in full.
    {"Dot_num", "7", -1, nullptr},
    {"DOT_NUM", "7", -1, nullptr},
    {"dot_num ", "7", -1, nullptr},
    {" dot_num", "7", -1, nullptr},
    {"dot_nu", "7", -1, nullptr},
    {"dot_numx", "7", -1, nullptr},
    {"dotnum", "7", -1, nullptr},
    {"", "7", -1, nullptr},
    {"radius", "7", -1, nullptr},
    {"Sott", "7", -1, nullptr},
    {"targetfps", "7", -1, nullptr},
    {"color", "7", -1, nullptr},
};

// The rows pin down the conversions: leading blanks are skipped, reading stops at the first
// character that does not fit, and text without a number gives 0. Integers wrap to 32 bits and
// print unsigned, so -5 becomes 4294967291. For doubles, inf and 0x10 give 0, and 1e400 is held at
// the largest finite value.
TEST(SimSettingsSet, EachNameSetsExactlyItsOwnParameter) {
    for (const SetCase& c : kSetCases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\" text \"" + c.text + "\"");
        // Each case gets a fresh field, so a value set by one row cannot hide an error in the
        // next.
        SpotField field;
        field.apply_area_defaults({0, 0, 1152, 864});
        field.set_setting(c.name, c.text);
        // The whole list is compared, not just the named entry, so a set that also disturbed
        // another parameter fails. With changed = -1 the table stays as it is, which makes an
        // unknown name a silent no-op.
        Pairs want = kReferenceTexts;
        if (c.changed >= 0) want[static_cast<std::size_t>(c.changed)].second = c.new_text;
        EXPECT_EQ(visit(field), want);
    }
}

// Looks at the parameters themselves, since the printed texts hide details: 12.3456789 is stored
// in full but would print as 12.345679, and the -1 in dot_num would print as 4294967295.
TEST(SimSettingsSet, StoredValuesAreTheParsedNumbers) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});

    field.set_setting("dot_num", "12abc");
    EXPECT_EQ(field.params.dot_num, 12);
    field.set_setting("dot_num", "4294967295");
    EXPECT_EQ(field.params.dot_num, -1);
    // The wrong capital must leave the -1 from the previous set in place.
    field.set_setting("Dot_num", "99");
    EXPECT_EQ(field.params.dot_num, -1);
    field.set_setting("dot_size", "0");
    EXPECT_EQ(field.params.dot_size, 0);          // no minimum outside the defaults
    field.set_setting("color1", "4294967295");
    // The colours are unsigned, so the text that turned dot_num into -1 keeps its full value here.
    EXPECT_EQ(field.params.color1, 0xFFFFFFFFu);
    field.set_setting("color2", "6585725");
    EXPECT_EQ(field.params.color2, 0x00647D7Du);
    field.set_setting("radius1", "abc");
    EXPECT_EQ(field.params.radius1, 0.0);
    field.set_setting("radius2", "-3.5");
    EXPECT_EQ(field.params.radius2, -3.5);
    field.set_setting("sott", "1e3");
    EXPECT_EQ(field.params.sott, 1000.0);
    field.set_setting("spri", "12.3456789");
    EXPECT_EQ(field.params.spri, 12.3456789);
    // As with inf, the word nan does not count as a number and gives 0.
    field.set_setting("minstartspd", "nan");
    EXPECT_EQ(field.params.minstartspd, 0.0);
    // The leading tab is skipped and the trailing x ends the number, leaving 2.5e1.
    field.set_setting("maxstartspd", "\t2.5e1x");
    EXPECT_EQ(field.params.maxstartspd, 25.0);
}

// The copy starts from the defaults of a different area, so a parameter that did not travel would
// keep a visibly different value, such as dot_size 10 instead of 8.
TEST(SimSettingsRoundTrip, VisitTextsReadBackThroughSetSetting) {
    SpotField source;
    source.apply_area_defaults({0, 0, 1024, 768});
    // Chosen to strain the trip: -5 leaves as 4294967291 and must come back negative, while the
    // two doubles lose everything past the sixth decimal, which turns 0.0000004 into 0.
    source.set_setting("dot_num", "-5");
    source.set_setting("color1", "4294967295");
    source.set_setting("radius2", "12.3456789");
    source.set_setting("spri", "0.0000004");

    SpotField copy;
    copy.apply_area_defaults({0, 0, 1152, 864});
    for (const auto& [name, text] : visit(source)) copy.set_setting(name.c_str(), text.c_str());

    EXPECT_EQ(copy.params.dot_num, -5);
    EXPECT_EQ(copy.params.dot_size, 8);
    EXPECT_EQ(copy.params.color1, 0xFFFFFFFFu);
    EXPECT_EQ(copy.params.color2, 0x001EFFFFu);
    EXPECT_EQ(copy.params.radius1, 44.444444);   // six decimals survive
    EXPECT_EQ(copy.params.radius2, 12.345679);
    EXPECT_EQ(copy.params.sott, 2370.37037);
    EXPECT_EQ(copy.params.spri, 0.0);
    EXPECT_EQ(copy.params.minstartspd, 0.088889);
    EXPECT_EQ(copy.params.maxstartspd, 2.666667);
    // The doubles of the two fields differ, yet the texts agree: once a value has been cut to six
    // decimals, printing it again gives the same text.
    EXPECT_EQ(visit(copy), visit(source));
}

// The values are put straight into params because set_setting turns inf and nan texts into 0 and
// could not produce them.
TEST(SimSettingsVisit, HugeAndNonFiniteDoublesGiveTheirFullTexts) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    field.params.radius1 = std::numeric_limits<double>::infinity();
    field.params.radius2 = -std::numeric_limits<double>::infinity();
    field.params.sott = std::numeric_limits<double>::quiet_NaN();
    field.params.spri = 1e22;
    field.params.minstartspd = -std::numeric_limits<double>::max();
    const Pairs texts = visit(field);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[4].second, "inf");
    EXPECT_EQ(texts[5].second, "-inf");
    EXPECT_EQ(texts[6].second, "nan");
    EXPECT_EQ(texts[7].second, "10000000000000000000000.000000");
    // The length is one sign, 309 integer digits, the point and six decimals, 317 in all; the
    // point therefore sits at index 310. A shorter length would mean that the text was cut off.
    EXPECT_EQ(texts[8].second.size(), 317u);
    EXPECT_EQ(texts[8].second.substr(0, 5), "-1797");
    EXPECT_EQ(texts[8].second.substr(310), ".000000");
    // The entry after the very long text must still come out whole.
    EXPECT_EQ(texts[9].second, "3.000000");
}

}  // namespace
