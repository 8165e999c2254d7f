// The text forms of the settings (lenient reading, printf-style writing,
// and the stored-settings edge cases): the lenient integer and double
// conversions and the "%i", "%u" and "%f" forms. Expected texts are
// hardcoded so that the Windows build must produce the same bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "settings/setting_text.h"

namespace {

struct IntCase {
    const char* text;
    int32_t expected;
};

const IntCase kIntCases[] = {
    {"", 0},
    {"0", 0},
    {"42", 42},
    {"12abc", 12},
    {"abc", 0},
    {"  42abc", 42},          // two blanks, 42abc -> 42
    {"\t7", 7},
    {"\n7", 7},
    {" \t\n\v\f\r9", 9},
    {"+5", 5},
    {"-5", -5},
    {"- 5", 0},               // the sign must be followed by the digits
    {"+-5", 0},               // only one sign
    {"--5", 0},
    {"5 6", 5},
    {"1e3", 1},               // integers stop at the first non-digit
    {"3.9", 3},
    {"0x10", 0},
    {"007", 7},
    {"2147483647", 2147483647},
    {"2147483648", INT32_MIN},             // wraps
    {"4294967295", -1},                    // "%u" form of -1 reads back as -1
    {"4294967291", -5},                    // -5 is stored as 4294967291
    {"4294967296", 0},                     // 2^32 wraps to 0
    {"4294967297", 1},
    {"99999999999", 1215752191},           // 99999999999 mod 2^32
    {"-4294967295", 1},                    // -(2^32 - 1) mod 2^32
    {"-2147483648", INT32_MIN},
    {"-2147483649", 2147483647},
    {"18446744073709551617", 1},           // 2^64 + 1 wraps to 1
};

TEST(ParseSettingInt, CasesFromTheTextForms) {
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(parse_setting_int(c.text), c.expected);
    }
}

struct DoubleCase {
    const char* text;
    double expected;
};

const DoubleCase kDoubleCases[] = {
    {"", 0.0},
    {"abc", 0.0},
    {"1e3", 1000.0},
    {"1E3", 1000.0},
    {"1e+3", 1000.0},
    {"1e-3", 0.001},
    {"12.3456789", 12.3456789},
    {"12.345679", 12.345679},
    {"0.0000004", 4e-7},
    {"  -2.5", -2.5},
    {"\t\n3.25x", 3.25},
    {"+.5", 0.5},
    {".5e1", 5.0},
    {"5.", 5.0},
    {"-5", -5.0},
    {"- 5", 0.0},
    {"+-5", 0.0},
    {"-", 0.0},
    {".", 0.0},
    {".e1", 0.0},
    {"1e", 1.0},              // an exponent without digits does not fit
    {"1e+", 1.0},
    {"2e1.5", 20.0},
    {"50.000000", 50.0},
    {"100.000000", 100.0},
    {"1e2", 100.0},
    {"00012", 12.0},
    {"inf", 0.0},             // decimal grammar only
    {"-inf", 0.0},
    {"INFINITY", 0.0},
    {"nan", 0.0},
    {"NaN", 0.0},
    {"0x10", 0.0},            // the decimal reading stops at the x
    {"0X1p3", 0.0},
    {"-0x10", 0.0},
    {"0.1", 0.1},
    {"3.000000", 3.0},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1e400", 1.7976931348623157e308},  // beyond the range: the largest double, not infinity
    {"-1e999", -1.7976931348623157e308},
    {"1.7976931348623159e308", 1.7976931348623157e308},
    {"1e-400", 0.0},
};

TEST(ParseSettingDouble, CasesFromTheTextForms) {
    for (const DoubleCase& c : kDoubleCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const double got = parse_setting_double(c.text);
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(std::isnan(got));
    }
}

struct SignedCase {
    int32_t value;
    const char* expected;
};

TEST(FormatSettingSigned, PrintsLikePercentI) {
    const SignedCase cases[] = {
        {0, "0"}, {60, "60"}, {-5, "-5"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const SignedCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(format_setting_signed(c.value).text, c.expected);
    }
}

struct UnsignedCase {
    uint32_t value;
    const char* expected;
};

TEST(FormatSettingUnsigned, PrintsThe32BitPatternLikePercentU) {
    const UnsignedCase cases[] = {
        {0u, "0"},
        {50u, "50"},
        {6585725u, "6585725"},
        {0x001EFFFFu, "2031615"},
        {static_cast<uint32_t>(-1), "4294967295"},
        {static_cast<uint32_t>(-5), "4294967291"},
        {0x80000000u, "2147483648"},
    };
    for (const UnsignedCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(format_setting_unsigned(c.value).text, c.expected);
    }
}

const char kText1e308[] =
    "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899061249669721"
    "172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466165001178426897626212945"
    "177628091195786707458122783970171784415105291802893207873272974885715430223118336.000000";

const char kTextMinusDblMax[] =
    "-17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895351"
    "438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394230458323690322"
    "2948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000";

const char kText1e120[] =
    "999999999999999980003468347394201181668805192897008518188648311830772414627428725464789434929992439754776075181077"
    "037056.000000";

struct DoubleTextCase {
    double value;
    const char* expected;
};

TEST(FormatSettingDouble, PrintsSixDecimalsIdenticallyOnEveryPlatform) {
    const DoubleTextCase cases[] = {
        {0.0, "0.000000"},
        {50.0, "50.000000"},
        {25.0, "25.000000"},
        {3000.0, "3000.000000"},
        {0.1, "0.100000"},
        {1000.0, "1000.000000"},
        {44.44444444444444, "44.444444"},
        {2.0833333333333335, "2.083333"},
        {12.3456789, "12.345679"},    // stored as 12.345679
        {0.0000004, "0.000000"},      // stored as 0.000000
        {0.0000015, "0.000002"},      // 1.50000000000000004e-6 rounds up
        {0.0078125, "0.007812"},      // an exact tie: printf rounds half to even
        {0.0234375, "0.023438"},      // an exact tie that rounds up to even
        {-2.5, "-2.500000"},
        {-0.0000004, "-0.000000"},
        {1e22, "10000000000000000000000.000000"},
        {1e120, kText1e120},
        {1e308, kText1e308},
        {-std::numeric_limits<double>::max(), kTextMinusDblMax},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const DoubleTextCase& c : cases) {
        SCOPED_TRACE(c.expected);
        const SettingText text = format_setting_double(c.value);
        EXPECT_STREQ(text.text, c.expected);
    }
}

TEST(FormatSettingDouble, TheLongestTextFitsTheCapacity) {
    // "%f" of -DBL_MAX is the longest text a double can have: 317 characters.
    ASSERT_EQ(std::strlen(kTextMinusDblMax), 317u);
    EXPECT_GE(kSettingTextCapacity, 318u);
    const SettingText text = format_setting_double(-std::numeric_limits<double>::max());
    EXPECT_EQ(std::strlen(text.text), 317u);
}

// A value written and read back keeps six decimals.
TEST(SettingTextRoundTrip, DoublesKeepSixDecimalsAndIntegersTheirPattern) {
    EXPECT_EQ(parse_setting_double(format_setting_double(12.3456789).text), 12.345679);
    EXPECT_EQ(parse_setting_double(format_setting_double(0.0000004).text), 0.0);
    EXPECT_EQ(parse_setting_double(format_setting_double(44.44444444444444).text), 44.444444);
    EXPECT_EQ(parse_setting_double(format_setting_double(1e22).text), 1e22);
    EXPECT_EQ(parse_setting_int(format_setting_unsigned(static_cast<uint32_t>(-5)).text), -5);
    EXPECT_EQ(parse_setting_int(format_setting_unsigned(0x80000000u).text), INT32_MIN);
    EXPECT_EQ(parse_setting_int(format_setting_signed(-123).text), -123);
}

TEST(SettingTextRoundTrip, EveryDoubleReadIsStableAfterOneRewrite) {
    // A number beyond the range once read as infinity, was stored as "inf"
    // and came back from the registry as 0.
    const char* const texts[] = {"1e400", "-1e999", "1e308", "-1.7976931348623157e308", "12.3456789",
                                 "0.0000004", "-0.0000004", "9007199254740993.5", "8589934592.0000015",
                                 "1e-320", "123456789012.3456789", "abc"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const double read = parse_setting_double(text);
        EXPECT_TRUE(std::isfinite(read));
        const SettingText written = format_setting_double(read);
        const SettingText rewritten = format_setting_double(parse_setting_double(written.text));
        EXPECT_STREQ(rewritten.text, written.text);
    }
}

}  // namespace
