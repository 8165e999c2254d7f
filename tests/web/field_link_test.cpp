// The address fragment of a field: what each part reads as, hostile texts
// read leniently or making the link unusable, names that are left out, and
// links written and read back.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/settings/given_values.h"
#include "web/field_link.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Everything the link holds of a field, as one line a failure shows whole.
std::string shape(const FieldLink& link) {
    std::string out;
    if (link.has_seed) out += "seed=" + std::to_string(link.seed) + " ";
    if (link.has_size) out += "size=" + std::to_string(link.width) + "x" + std::to_string(link.height) + " ";
    char dt[64];
    std::snprintf(dt, sizeof dt, "%.17g", link.dt);
    out += std::string("dt=") + dt + " ";
    if (link.has_steps) out += "steps=" + std::to_string(link.steps) + " ";
    out += "settings=[";
    for (const auto& [name, text] : link.settings) out += name + ":'" + text + "' ";
    out += "]";
    return out;
}

// A usable link's expected field, written as shape() writes it.
struct UsableCase {
    const char* fragment;
    std::string want;
    std::string problem = "";
};

const std::vector<UsableCase> kUsableCases = {
    {"seed=7&size=1280x720&dt=1.2&steps=300&dot_num=300&radius1=120",
     "seed=7 size=1280x720 dt=1.2 steps=300 settings=[dot_num:'300' radius1:'120' ]"},
    {"#seed=7", "seed=7 dt=1 settings=[]"},
    {"", "dt=1 settings=[]"},
    {"#", "dt=1 settings=[]"},
    {"&&seed=7&&&", "seed=7 dt=1 settings=[]"},
    // The seed as a stored integer: modulo 2^32, lenient after its digits.
    {"seed=4294967303", "seed=7 dt=1 settings=[]"},
    {"seed=-1", "seed=4294967295 dt=1 settings=[]"},
    {"seed=99999999999999999999", "seed=1661992959 dt=1 settings=[]"},
    // A seed, frame or time step not read whole is taken as read, and said.
    {"seed=%20%2012abc", "seed=12 dt=1 settings=[]", "took the seed '  12abc' as 12"},
    {"seed=1e9", "seed=1 dt=1 settings=[]", "took the seed '1e9' as 1"},
    {"seed=%2B5", "seed=5 dt=1 settings=[]"},
    {"seed=+5", "seed=5 dt=1 settings=[]", "took the seed ' 5' as 5"},  // '+' is a space
    {"seed=7%00999", "seed=7 dt=1 settings=[]"},
    {"s%65ed=9", "seed=9 dt=1 settings=[]"},
    // steps clamped to 0 to 2^31 - 1, and a note says so.
    {"steps=-5", "dt=1 steps=0 settings=[]", "took the frame '-5' as 0"},
    {"steps=-0", "dt=1 steps=0 settings=[]"},
    {"steps=2147483647", "dt=1 steps=2147483647 settings=[]"},
    {"steps=2147483648", "dt=1 steps=2147483647 settings=[]", "took the frame '2147483648' as 2147483647"},
    {"steps=99999999999999999999999999", "dt=1 steps=2147483647 settings=[]",
     "took the frame '99999999999999999999999999' as 2147483647"},
    {"steps=12.9", "dt=1 steps=12 settings=[]", "took the frame '12.9' as 12"},
    {"steps=1e9", "dt=1 steps=1 settings=[]", "took the frame '1e9' as 1"},
    {"steps=%093x", "dt=1 steps=3 settings=[]", "took the frame '\\x093x' as 3"},
    {"steps=%2B3", "dt=1 steps=3 settings=[]"},
    // dt clamped to 0 to 1000 (said in the note); beyond the double range is
    // the largest double.
    {"dt=-2&steps=1", "dt=0 steps=1 settings=[]", "took the time step '-2' as 0"},
    {"dt=1000.5&steps=1", "dt=1000 steps=1 settings=[]", "took the time step '1000.5' as 1000"},
    {"dt=1e999&steps=1", "dt=1000 steps=1 settings=[]", "took the time step '1e999' as 1000"},
    {"dt=-1e999&steps=1", "dt=0 steps=1 settings=[]", "took the time step '-1e999' as 0"},
    {"dt=.25&steps=1", "dt=0.25 steps=1 settings=[]"},
    {"dt=2.5abc&steps=1", "dt=2.5 steps=1 settings=[]", "took the time step '2.5abc' as 2.5"},
    {"dt=1e2&steps=1", "dt=100 steps=1 settings=[]"},
    {"dt=0x10&steps=1", "dt=0 steps=1 settings=[]", "took the time step '0x10' as 0"},  // the number is the "0"
    {"dt=-2abc&steps=1", "dt=0 steps=1 settings=[]", "took the time step '-2abc' as 0"},
    // Sizes up to 16384 a side and 2^26 pixels.
    {"size=1x1", "size=1x1 dt=1 settings=[]"},
    {"size=3X2", "size=3x2 dt=1 settings=[]"},
    {"size=007x05", "size=7x5 dt=1 settings=[]"},
    {"size=8192x8192", "size=8192x8192 dt=1 settings=[]"},
    {"size=16384x4096", "size=16384x4096 dt=1 settings=[]"},
    {"size=4096x16384", "size=4096x16384 dt=1 settings=[]"},
    // Settings: names in any letter case as the table spells them; values
    // read whole, as every value a person gives is, and kept as the text to
    // set ("#RRGGBB" as its number); one that is no value of its setting is
    // left out and said.
    {"DOT_NUM=5&Radius1=7", "dt=1 settings=[dot_num:'5' radius1:'7' ]"},
    {"dot%5Fnum=5", "dt=1 settings=[dot_num:'5' ]"},
    {"dot_num=%2B5&radius1=-1.5e%2B2&sott=.5", "dt=1 settings=[dot_num:'+5' radius1:'-1.5e+2' sott:'.5' ]"},
    {"color1=%23ff0000", "dt=1 settings=[color1:'255' ]"},
    {"color2=%230080FF&COLOR1=16776960", "dt=1 settings=[color2:'16744448' color1:'16776960' ]"},
    {"dot_num=7%00x", "dt=1 settings=[dot_num:'7' ]"},
    {"dot_num=5&dot_num=6", "dt=1 settings=[dot_num:'5' dot_num:'6' ]"},
    {"dot_num=%20%205abc", "dt=1 settings=[]", "left out dot_num '  5abc', not a whole number from 0 to 2147483647"},
    {"dot_num=99999999999", "dt=1 settings=[]",
     "left out dot_num '99999999999', not a whole number from 0 to 2147483647"},
    {"dot_size=-3&seed=2", "seed=2 dt=1 settings=[]",
     "left out dot_size '-3', not a whole number from 0 to 2147483647"},
    {"dot_num=1e3", "dt=1 settings=[]", "left out dot_num '1e3', not a whole number from 0 to 2147483647"},
    {"color1=red", "dt=1 settings=[]", "left out color1 'red', not a colour (#RRGGBB or 0 to 16777215)"},
    {"color1=%23ff00", "dt=1 settings=[]", "left out color1 '#ff00', not a colour (#RRGGBB or 0 to 16777215)"},
    {"radius1=1e999", "dt=1 settings=[]",
     "left out radius1 '1e999', not a finite number (decimal, within the range of a double)"},
    {"targetfps=2147483648", "dt=1 settings=[]",
     "left out targetfps '2147483648', not a whole number from -2147483648 to 2147483647"},
    {"dot_num=a+b", "dt=1 settings=[]", "left out dot_num 'a b', not a whole number from 0 to 2147483647"},
    {"dot_num=50%", "dt=1 settings=[]", "left out dot_num '50%', not a whole number from 0 to 2147483647"},
    {"dot_num=%zz", "dt=1 settings=[]", "left out dot_num '%zz', not a whole number from 0 to 2147483647"},
    {"dot_num=%25zz", "dt=1 settings=[]", "left out dot_num '%zz', not a whole number from 0 to 2147483647"},
    {"dot_num", "dt=1 settings=[]", "left out dot_num '', not a whole number from 0 to 2147483647"},
    {"dot_num=", "dt=1 settings=[]", "left out dot_num '', not a whole number from 0 to 2147483647"},
    {"dot_num=%C3%A9", "dt=1 settings=[]", "left out dot_num '\xC3\xA9', not a whole number from 0 to 2147483647"},
    // Everything said, in one line: what was taken as what, the values
    // left out, the names left out.
    {"foo=1&dot_num=x&steps=2.5&sott=y&dot_size=3", "dt=1 steps=2 settings=[dot_size:'3' ]",
     "took the frame '2.5' as 2; left out dot_num 'x', not a whole number from 0 to 2147483647; sott 'y', not a "
     "finite number (decimal, within the range of a double); left out what is not a setting: 'foo'"},
    // Other names are left out, and named; the link's own names, like the
    // settings', in any letter case.
    {"foo=1&seed=2&bar", "seed=2 dt=1 settings=[]", "left out what is not a setting: 'foo' 'bar'"},
    {"SEED=3&Size=4x2", "seed=3 size=4x2 dt=1 settings=[]"},
    {"=5", "dt=1 settings=[]", "left out what is not a setting: ''"},
    {"dot_nu=5&dot_num=4", "dt=1 settings=[dot_num:'4' ]", "left out what is not a setting: 'dot_nu'"},
};

TEST(FieldLink, UsableLinksReadAsTheirField) {
    for (const UsableCase& c : kUsableCases) {
        SCOPED_TRACE(c.fragment);
        const FieldLink link = read_field_link(c.fragment);
        EXPECT_FALSE(link.unusable);
        EXPECT_EQ(shape(link), c.want);
        EXPECT_EQ(link.problem, c.problem);
        // The values the field is given are the texts it writes, read once.
        EXPECT_EQ(link.values, values_of(link.settings));
    }
}

TEST(FieldLink, ASettingIsReadOnceAsAValueOfItsKind) {
    const FieldLink link = read_field_link(
        "dot_num=300&COLOR1=%23ff0000&radius1=0.1000000000000000055511151231257827&bogus=1&dot_size=-3&showfps=-7");
    const std::vector<SettingValue> expected = {{.id = SettingId::dot_num, .integer = 300},
                                                {.id = SettingId::color1, .colour = 255},
                                                {.id = SettingId::radius1, .real = 0.1},
                                                {.id = SettingId::showfps, .integer = -7}};
    EXPECT_EQ(link.values, expected);
}

TEST(FieldLink, APlainAddressDescribesNoField) {
    for (const char* fragment : {"", "#", "&&", "dt=2", "foo=1"}) {
        SCOPED_TRACE(fragment);
        EXPECT_FALSE(read_field_link(fragment).describes_a_field());
    }
    for (const char* fragment : {"seed=1", "size=2x2", "steps=0", "sott=1"}) {
        SCOPED_TRACE(fragment);
        EXPECT_TRUE(read_field_link(fragment).describes_a_field());
    }
}

// A link that cannot be used holds no field at all, only why.
struct UnusableCase {
    std::string fragment;
    const char* problem_names;  // what the problem is about
};

const std::vector<UnusableCase> kUnusableCases = {
    {"seed=abc", "seed"},
    {"seed=", "seed"},
    {"seed", "seed"},
    {"seed=%00", "seed"},
    {"seed=-", "seed"},
    {"seed=nan", "seed"},
    {"size=0x5", "size"},
    {"size=5x0", "size"},
    {"size=0x0", "size"},
    {"size=1x", "size"},
    {"size=x1", "size"},
    {"size=16385x1", "size"},
    {"size=1x16385", "size"},
    {"size=8193x8193", "size"},
    {"size=16384x4097", "size"},
    {"size=99999999999x1", "size"},
    {"size=-1x5", "size"},
    {"size=1x1x1", "size"},
    {"size=%205x5", "size"},
    {"size=5", "size"},
    {"size=", "size"},
    {"size=5%00x5", "size"},
    {"dt=nan", "time step"},
    {"dt=NaN", "time step"},
    {"dt=inf", "time step"},
    {"dt=-inf", "time step"},
    {"dt=infinity", "time step"},
    {"dt=abc", "time step"},
    {"dt=", "time step"},
    {"steps=abc", "frame"},
    {"steps=", "frame"},
    {"steps=-", "frame"},
    {"steps=x5", "frame"},
    // One unusable part spoils the rest, before or after it.
    {"seed=1&size=0x5&dot_num=3", "size"},
    {"dot_num=3&foo=1&steps=z&seed=4", "frame"},
};

TEST(FieldLink, LinksThatAreNotNumbersOrTooLargeAreUnusable) {
    for (const UnusableCase& c : kUnusableCases) {
        SCOPED_TRACE(c.fragment);
        const FieldLink link = read_field_link(c.fragment);
        EXPECT_TRUE(link.unusable);
        EXPECT_FALSE(link.describes_a_field());
        EXPECT_FALSE(link.has_seed);
        EXPECT_FALSE(link.has_size);
        EXPECT_FALSE(link.has_steps);
        EXPECT_TRUE(link.settings.empty());
        EXPECT_NE(link.problem.find(c.problem_names), std::string::npos) << link.problem;
        EXPECT_EQ(link.problem.find('\n'), std::string::npos) << link.problem;
    }
}

TEST(FieldLink, AProblemIsOneLineWhateverTheLinkHolds) {
    for (const char* fragment : {"seed=%0A", "size=1%0Ax1", "dt=%0D%0Anan", "steps=%0Aa",
                                 "a%0Ab=1", "a%0Db=1", "a%00b=1"}) {
        SCOPED_TRACE(fragment);
        const std::string problem = read_field_link(fragment).problem;
        EXPECT_FALSE(problem.empty());
        for (const char c : problem)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "a control character in: " << problem;
    }
}

// What would hide itself in a note, or turn the text after it about (a
// right-to-left override in a name reverses the rest of the line), is shown
// by its code, as every message quotes a person's text; other characters
// beyond ASCII stay as they are.
struct ShownCase {
    const char* encoded;  // percent-encoded UTF-8
    const char* shown;
};

const std::vector<ShownCase> kShownCases = {
    {"%E2%80%AE", "\\u{202e}"},          // right-to-left override
    {"%E2%80%AD", "\\u{202d}"},          // left-to-right override
    {"%E2%80%AA", "\\u{202a}"},          // left-to-right embedding
    {"%E2%80%AB", "\\u{202b}"},          // right-to-left embedding
    {"%E2%80%AC", "\\u{202c}"},          // pop directional formatting
    {"%E2%80%8E", "\\u{200e}"},          // left-to-right mark
    {"%E2%80%8F", "\\u{200f}"},          // right-to-left mark
    {"%D8%9C", "\\u{061c}"},             // Arabic letter mark
    {"%E2%81%A6", "\\u{2066}"},          // left-to-right isolate
    {"%E2%81%A7", "\\u{2067}"},          // right-to-left isolate
    {"%E2%81%A8", "\\u{2068}"},          // first strong isolate
    {"%E2%81%A9", "\\u{2069}"},          // pop directional isolate
    {"%E2%80%8B", "\\u{200b}"},          // zero width space
    {"%E2%80%8D", "\\u{200d}"},          // zero width joiner
    {"%E2%81%A0", "\\u{2060}"},          // word joiner
    {"%EF%BB%BF", "\\u{feff}"},          // zero width no-break space
    {"%C2%85", "\\u{0085}"},             // next line, a C1 control
    {"%C2%AD", "\\u{00ad}"},             // soft hyphen
    {"%01", "\\x01"},
    {"%7F", "\\x7f"},
    {"%C3%A9", "\xC3\xA9"},             // e acute: itself
    {"%E4%B8%AD", "\xE4\xB8\xAD"},      // a CJK ideograph: itself
    {"%E2%80%90", "\xE2\x80\x90"},      // a hyphen: itself
};

TEST(FieldLink, ANotesQuotesShowInvisibleAndDirectionCharactersByTheirCode) {
    for (const ShownCase& c : kShownCases) {
        SCOPED_TRACE(c.encoded);
        const std::string shown = c.shown;
        // In a name left out, and in the text of an unusable seed.
        const FieldLink named = read_field_link(std::string("ab") + c.encoded + "cd=1&seed=2");
        EXPECT_EQ(named.problem, "left out what is not a setting: 'ab" + shown + "cd'");
        const FieldLink seed = read_field_link(std::string("seed=x") + c.encoded);
        EXPECT_EQ(seed.problem, "the seed 'x" + shown + "' is not a number");
    }
}

TEST(FieldLink, AQuoteIsCutAtACharactersStart) {
    // 39 letters, then an override: the override is whole before the cut.
    const FieldLink link = read_field_link("seed=" + std::string(39, 'a') + "%E2%80%AEbbbb");
    EXPECT_EQ(link.problem, "the seed '" + std::string(39, 'a') + "\\u{202e}...' is not a number");
    // Bytes that are not UTF-8 are shown by their code too.
    const FieldLink broken = read_field_link("seed=x%E2%80&dot_num=1");
    EXPECT_EQ(broken.problem, "the seed 'x\\xe2\\x80' is not a number");
}

// A fragment longer than the page reads is unusable, said in one short line
// that gives its length; up to the bound it reads as ever.
TEST(FieldLink, ALinkLongerThanThePageReadsIsUnusable) {
    const std::string head = "seed=7&size=64x64&dt=1.2&steps=50&dot_num=40&zz=";
    const auto of_bytes = [&head](std::size_t bytes) { return head + std::string(bytes - head.size(), 'a'); };

    const FieldLink longest = read_field_link(of_bytes(kMaxLinkBytes));
    EXPECT_FALSE(longest.unusable);
    EXPECT_TRUE(longest.has_steps);
    EXPECT_EQ(longest.steps, 50);
    std::string with_hash = of_bytes(kMaxLinkBytes);
    with_hash.insert(0, 1, '#');
    EXPECT_EQ(read_field_link(with_hash).problem, longest.problem) << "the '#' is not counted";

    for (const std::size_t bytes : {kMaxLinkBytes + 1, std::size_t{1310000}, std::size_t{1312000}}) {
        SCOPED_TRACE(bytes);
        const FieldLink link = read_field_link(of_bytes(bytes));
        EXPECT_TRUE(link.unusable);
        EXPECT_FALSE(link.describes_a_field());
        EXPECT_EQ(link.problem, "the link is " + std::to_string(bytes) + " bytes long, longer than the " +
                                    std::to_string(kMaxLinkBytes) + " the page reads");
    }
}

TEST(FieldLink, EnormousTextsReadLeniently) {
    const std::string digits(5000, '9');
    const FieldLink seed = read_field_link("seed=" + digits);
    EXPECT_FALSE(seed.unusable);
    EXPECT_TRUE(seed.has_seed);
    EXPECT_EQ(seed.seed, 4294967295u);  // 10^5000 - 1 modulo 2^32, as 2^32 divides 10^5000
    const FieldLink steps = read_field_link("steps=" + digits);
    EXPECT_EQ(steps.steps, 2147483647);
    const FieldLink dt = read_field_link("steps=1&dt=" + digits);
    EXPECT_EQ(dt.dt, kMaxLinkDt);
    // A setting's value beyond its range is left out, said in a short line.
    const FieldLink setting = read_field_link("dot_num=" + digits);
    EXPECT_TRUE(setting.settings.empty());
    EXPECT_EQ(setting.problem, "left out dot_num '" + digits.substr(0, 40) +
                                   "...', not a whole number from 0 to 2147483647");
    const std::string decimal = "0." + std::string(5000, '0') + "1";
    const FieldLink tiny = read_field_link("radius1=" + decimal);
    ASSERT_EQ(tiny.settings.size(), 1u);
    EXPECT_EQ(tiny.settings[0].second, decimal);
    EXPECT_TRUE(read_field_link("size=" + digits + "x1").unusable);
}

// Written and read again: the same field, and the same text once more.
void expect_round_trip(const FieldLink& link) {
    const std::string written = write_field_link(link);
    SCOPED_TRACE(written);
    const FieldLink again = read_field_link(written);
    EXPECT_FALSE(again.unusable);
    EXPECT_EQ(again.problem, "");
    EXPECT_EQ(shape(again), shape(link));
    if (link.has_steps) {
        EXPECT_EQ(std::memcmp(&again.dt, &link.dt, sizeof link.dt), 0) << "dt's bits changed";
    }
    EXPECT_EQ(write_field_link(again), written);
}

TEST(FieldLink, ReadLinksWriteAsWhatReadsBackTheSame) {
    const char* fragments[] = {
        "seed=7&size=1280x720&dt=1.2&steps=300&dot_num=300&radius1=120",
        "seed=4294967295&size=16384x4096&dt=1000&steps=2147483647",
        "seed=0&size=1x1&dt=0&steps=0",
        "DOT_NUM=%20%205abc&color1=%23ff0000&sott=a+b%26c%3Dd%25e%2Bf&spri=%C3%A9%FF%01",
        "dot_num=5&dot_num=6&showfps=",
        "seed=-1&dt=0.1&steps=3&foo=1",
    };
    for (const char* fragment : fragments) {
        SCOPED_TRACE(fragment);
        expect_round_trip(read_field_link(fragment));
    }
    // The example link writes as itself.
    const std::string example = "seed=7&size=1280x720&dt=1.2&steps=300&dot_num=300&radius1=120";
    EXPECT_EQ(write_field_link(read_field_link(example)), example);
}

TEST(FieldLink, HeldFramesTimeStepsWriteInTextsThatReadBackToTheSameBits) {
    const double dts[] = {1.2,
                          0.1,
                          1.0 / 3.0,
                          2.0 / 3.0,
                          1000.0,
                          0.0,
                          999.9999999999999,
                          1e-5,
                          123.456789012345,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::min(),
                          std::nextafter(1.0, 2.0)};
    for (const double dt : dts) {
        SCOPED_TRACE(dt);
        FieldLink link;
        link.has_seed = true;
        link.seed = 3;
        link.has_steps = true;
        link.steps = 10;
        link.dt = dt;
        expect_round_trip(link);
    }
    FieldLink short_text;
    short_text.has_steps = true;
    short_text.dt = 1.2;
    EXPECT_EQ(write_field_link(short_text), "dt=1.2&steps=0");
}

TEST(FieldLink, AnySettingValueWritesAsWhatReadsBackTheSame) {
    // Values of each kind, in forms whose characters a link encodes.
    const Settings values[] = {
        {{"targetfps", "+75"}, {"showfps", "-1"}, {"dot_num", "0075"}},
        {{"radius1", "+1.5e+5"}, {"radius2", "-.5E-3"}, {"sott", "12."}, {"color2", "+16744448"}},
    };
    for (const Settings& settings : values) {
        FieldLink link;
        link.settings = settings;
        expect_round_trip(link);
    }
}

TEST(FieldLink, AnyTextInALinkLeavesTheRestOfItWhole) {
    // A text of every byte, or of the link's own separators, written as a
    // setting's value: read back, it is left out, and the rest stays.
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    const std::string texts[] = {every_byte, "", " ", "+", "%", "%41", "&", "=", "a&b=c", "#x", "\n", "75abc"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        FieldLink link;
        link.has_seed = true;
        link.seed = 9;
        link.settings = {{"targetfps", text}, {"dot_num", "5"}, {"color2", text}};
        const FieldLink again = read_field_link(write_field_link(link));
        EXPECT_FALSE(again.unusable);
        EXPECT_EQ(shape(again), "seed=9 dt=1 settings=[dot_num:'5' ]");
        EXPECT_EQ(again.problem.rfind("left out targetfps '", 0), 0u) << again.problem;
        const bool both_named = again.problem.find("; color2 '") != std::string::npos;
        const bool cut_short = again.problem.size() > 10 && again.problem.ends_with(" and 1 more");
        EXPECT_TRUE(both_named || cut_short) << again.problem;
        EXPECT_EQ(again.problem.find('\n'), std::string::npos) << again.problem;
    }
}

}  // namespace
