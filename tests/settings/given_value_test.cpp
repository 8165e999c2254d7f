// How a value a person gives a setting is read: the whole text, within its
// kind's range, the same for an option, a link and the page's panel; and
// how such a text is quoted in a message.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

struct GivenCase {
    SettingId id;
    const char* given;
    const char* stored;  // the stored text that reads as the same value; null: refused
};

const GivenCase kGivenCases[] = {
    {SettingId::dot_num, "400", "400"},
    {SettingId::dot_num, "+400", "+400"},
    {SettingId::dot_num, "000400", "000400"},
    {SettingId::dot_num, "0", "0"},
    {SettingId::dot_num, "2147483647", "2147483647"},
    {SettingId::dot_num, "2147483648", nullptr},   // past a count's range
    {SettingId::dot_num, "3000000000", nullptr},   // would wrap to a negative count
    {SettingId::dot_num, "99999999999", nullptr},
    {SettingId::dot_num, "99999999999999999999999999", nullptr},
    {SettingId::dot_size, "-3", nullptr},          // a count is never negative
    {SettingId::dot_num, "1e9", nullptr},          // not read whole
    {SettingId::dot_num, "12abc", nullptr},
    {SettingId::dot_num, " 12", nullptr},
    {SettingId::dot_num, "12 ", nullptr},
    {SettingId::dot_num, "", nullptr},
    {SettingId::dot_num, "-", nullptr},
    {SettingId::dot_num, "0x10", nullptr},
    {SettingId::dot_num, "4.0", nullptr},
    {SettingId::targetfps, "-2147483648", "-2147483648"},
    {SettingId::targetfps, "-2147483649", nullptr},
    {SettingId::targetfps, "-30", "-30"},
    {SettingId::color1, "#ff0000", "255"},        // red is the low byte
    {SettingId::color1, "#0000FF", "16711680"},
    {SettingId::color1, "#7d7d64", "6585725"},
    {SettingId::color1, "6585725", "6585725"},
    {SettingId::color1, "16777215", "16777215"},
    {SettingId::color1, "16777216", nullptr},
    {SettingId::color1, "-1", nullptr},
    {SettingId::color1, "#ff00", nullptr},
    {SettingId::color1, "#ff00000", nullptr},
    {SettingId::color1, "#gg0000", nullptr},
    {SettingId::color1, "red", nullptr},
    {SettingId::radius1, "120", "120"},            // a real keeps its own text
    {SettingId::radius1, "1e3", "1e3"},
    {SettingId::radius1, "-.5", "-.5"},
    {SettingId::radius1, "5.", "5."},
    {SettingId::radius1, "0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
    {SettingId::radius1, "1e400", nullptr},        // beyond the double range
    {SettingId::radius1, "1e-400", "1e-400"},      // rounds to 0, as any reading does
    {SettingId::radius1, "inf", nullptr},
    {SettingId::radius1, "nan", nullptr},
    {SettingId::radius1, "0x10", nullptr},
    {SettingId::radius1, "1e", nullptr},
    {SettingId::radius1, "1e+", nullptr},
    {SettingId::radius1, ".", nullptr},
    {SettingId::radius1, " 1", nullptr},
    {SettingId::radius1, "1,5", nullptr},
};

TEST(GivenSettingValue, TheWholeTextIsAValueOfItsKindWithinItsRange) {
    for (const GivenCase& c : kGivenCases) {
        const std::optional<SettingValue> value = given_setting_value(setting_row(c.id), c.given);
        SCOPED_TRACE(std::string(setting_row(c.id).name) + " given '" + c.given + "'");
        if (c.stored == nullptr) {
            EXPECT_FALSE(value.has_value()) << setting_value_text(*value).text;
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->id, c.id);
            EXPECT_TRUE(*value == stored_setting_value(setting_row(c.id), c.stored))
                << setting_value_text(*value).text << " against " << c.stored;
        }
    }
}

TEST(GivenSettingValue, IsTheValueTheTextWrites) {
    // The same value the lenient reading of every store and the field gives.
    for (const char* given : {"0.1", "44.44444444444444", "1e-300", "-123456.789e-3", "2.5e+10"}) {
        double value = 0.0;
        ASSERT_TRUE(parse_whole_decimal(given, value)) << given;
        const std::optional<SettingValue> read = given_setting_value(setting_row(SettingId::sott), given);
        ASSERT_TRUE(read.has_value()) << given;
        EXPECT_EQ(read->real, value) << given;
        EXPECT_EQ(read->real, parse_setting_double(given)) << given;
    }
    for (const char* given : {"2147483647", "-2147483648", "-1"}) {
        const std::optional<SettingValue> read = given_setting_value(setting_row(SettingId::targetfps), given);
        ASSERT_TRUE(read.has_value()) << given;
        int64_t value = 0;
        ASSERT_TRUE(parse_whole_integer(given, value));
        EXPECT_EQ(read->integer, value) << given;
        EXPECT_EQ(read->integer, parse_setting_int(given)) << given;
    }
}

TEST(ParseWholeDecimal, HoldsExactlyTheDecimalTheTextWrites) {
    double value = -1.0;
    ASSERT_TRUE(parse_whole_decimal("1.2", value));
    EXPECT_EQ(value, 1.2);
    ASSERT_TRUE(parse_whole_decimal("-0", value));
    EXPECT_TRUE(std::signbit(value));
    value = 7.0;
    EXPECT_FALSE(parse_whole_decimal("0x1p3", value));
    EXPECT_FALSE(parse_whole_decimal("1.2.3", value));
    EXPECT_FALSE(parse_whole_decimal("+-1", value));
    EXPECT_EQ(value, 7.0);  // untouched by a refusal
}

TEST(SettingNamed, StoredNamesInAnyLetterCaseAndNothingElse) {
    EXPECT_EQ(setting_named("dot_num"), &setting_row(SettingId::dot_num));
    EXPECT_EQ(setting_named("DOT_NUM"), &setting_row(SettingId::dot_num));
    EXPECT_EQ(setting_named("TargetFPS"), &setting_row(SettingId::targetfps));
    EXPECT_EQ(setting_named("dot-num"), nullptr);  // an option's spelling is no stored name
    EXPECT_EQ(setting_named("dot num"), nullptr);
    EXPECT_EQ(setting_named(" dot_num"), nullptr);
    EXPECT_EQ(setting_named("dot_nu"), nullptr);
    EXPECT_EQ(setting_named(std::string("dot_num\0x", 9)), nullptr);
    EXPECT_EQ(setting_named(""), nullptr);
}

struct QuoteCase {
    std::string text;
    std::size_t max_bytes;
    const char* shown;
};

TEST(QuotedForMessage, ShowsWhatCouldHideOrTurnTheLine) {
    const std::size_t whole = std::string::npos;
    const QuoteCase cases[] = {
        {"plain", whole, "'plain'"},
        {"", whole, "''"},
        {"a\nb\tc\x7f", whole, "'a\\x0ab\\x09c\\x7f'"},
        {std::string("a\0b", 3), whole, "'a\\x00b'"},
        {"caf\xc3\xa9", whole, "'caf\xc3\xa9'"},                          // é stays
        {"evil\xe2\x80\xaegnp.exe", whole, "'evil\\u{202e}gnp.exe'"},        // right-to-left override
        {"\xe2\x80\x8f\xe2\x81\xa6x\xe2\x81\xa9", whole, "'\\u{200f}\\u{2066}x\\u{2069}'"},
        {"\xd8\x9c\xef\xbb\xbf\xe2\x80\x8b", whole, "'\\u{061c}\\u{feff}\\u{200b}'"},
        {"\xc2\x85", whole, "'\\u{0085}'"},                                   // a C1 control
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", whole, "'a\\u{2028}b\\u{2029}'"},       // line and paragraph separators
        {"\xf3\xa0\x80\x81x", whole, "'\\u{e0001}x'"},                         // a tag character
        {"\xf0\x9f\x99\x82", whole, "'\xf0\x9f\x99\x82'"},                   // a smile stays
        {"\xff\xc3", whole, "'\\xff\\xc3'"},                                  // no characters
        {"\xe2\x80", whole, "'\\xe2\\x80'"},                                  // cut short
        {"\xc0\xaf", whole, "'\\xc0\\xaf'"},                                  // overlong
        {"\xed\xa0\x80", whole, "'\\xed\\xa0\\x80'"},                         // a surrogate
        {"abcdef", 3, "'abc...'"},
        {"ab\xc3\xa9z", 3, "'ab\xc3\xa9...'"},                               // a character is not split
        {"abc", 3, "'abc'"},
    };
    for (const QuoteCase& c : cases) EXPECT_EQ(quoted_for_message(c.text, c.max_bytes), c.shown) << c.text;
}

}  // namespace
