/*
 * Exercises the command-line parser: which argument lists it refuses and what the message says,
 * which it accepts and the values they leave in the options. Most tests hand a list of arguments
 * to parse_cli and read the result's ok, error, warnings and options. The two smaller readers,
 * parse_size and video_format_for_path, are also called directly. The tests share no state, so
 * they can run in any order and new rows can be added to a table freely.
 */
#include <gtest/gtest.h>

#include "tests/settings/given_values.h"

#include "tools/sim_cli/cli_options.h"

namespace {

// args starts at the command, without a program name, so an empty list stands for a call with no
// command at all.
struct BadCase {
    std::vector<std::string> args;
    const char* names;  // a word the message must contain
};

TEST(CliOptions, RejectsBadInputNamingIt) {
    // Many rows sit one step past a limit: 2147483648 steps is one above the 32-bit signed
    // maximum, and seed 4294967296 one above the unsigned one. Others are valid option by option
    // and fail only in combination. First frame 2147483647 with 2 frames would end at frame
    // 2147483648; width 1152 at scale 0.0001 is about 0.1 pixel; 2000x10 at scale 16 becomes
    // 32000x160, above 16384. The text 0x10 is hexadecimal to --dt, but to --size it is width 0
    // and height 10, refused once a picture is asked for.
    const BadCase cases[] = {
        {{}, "command"},
        {{"frobnicate"}, "frobnicate"},
        {{"defaults"}, "WIDTHxHEIGHT"},
        {{"defaults", "640"}, "640"},
        {{"defaults", "16385x10"}, "16385x10"},
        {{"defaults", "10x-1"}, "10x-1"},
        {{"defaults", "x10"}, "x10"},
        {{"defaults", "10x10x"}, "10x10x"},
        {{"defaults", "10x10", "extra"}, "extra"},
        {{"run", "--bogus"}, "--bogus"},
        {{"run", "--size"}, "--size"},
        {{"run", "--size", "12 x 5"}, "12 x 5"},
        {{"run", "--steps", "-1"}, "-1"},
        {{"run", "--steps", "2147483648"}, "2147483648"},
        {{"run", "--steps", "1.5"}, "1.5"},
        {{"run", "--seed", "4294967296"}, "4294967296"},
        {{"run", "--seed", "-3"}, "-3"},
        {{"run", "--dt", "fast"}, "fast"},
        {{"run", "--dt", ""}, "--dt"},
        {{"run", "--dt", "1.0x"}, "1.0x"},
        {{"run", "--dt", "nan"}, "nan"},
        {{"run", "--dt", "inf"}, "inf"},
        {{"run", "--dt", "-inf"}, "-inf"},
        {{"run", "--dt", "-1e308"}, "-1e308"},
        {{"run", "--dt", "-0.5"}, "0 to 1000"},
        {{"run", "--dt", "1000.5"}, "0 to 1000"},
        {{"run", "--dt", "1e400"}, "1e400"},
        // Plain decimal numbers only, as every other number option reads.
        {{"run", "--dt", "0x10"}, "0x10"},
        {{"run", "--dt", "0x1p-2"}, "0x1p-2"},
        {{"run", "--dt", " 1"}, "--dt ' 1'"},
        {{"run", "--dt", "1 "}, "--dt '1 '"},
        {{"run", "--dt", "\t1"}, "--dt"},
        {{"run", "--dt", "infinity"}, "infinity"},
        {{"run", "--dt", "."}, "--dt '.'"},
        {{"run", "--dt", "1e"}, "1e"},
        {{"run", "--dt", "1e+"}, "1e+"},
        {{"run", "--dt", "+-1"}, "+-1"},
        {{"run", "--dt", "1..2"}, "1..2"},
        {{"run", "--scale", "0x1"}, "0x1"},
        {{"run", "--scale", "0X.8"}, "0X.8"},
        {{"run", "--scale", " 0.5"}, "--scale ' 0.5'"},
        {{"run", "--crf", "0x10", "--video", "a.mp4"}, "0x10"},
        {{"run", "--crf", " 18", "--video", "a.mp4"}, "--crf ' 18'"},
        {{"run", "--png", "o.gif", "--video", "o.gif"}, "both name 'o.gif'"},
        {{"run", "--png", "-", "--dump"}, "standard output"},
        {{"run", "--png", "/dev/stdout", "--dump"}, "standard output"},
        {{"run", "--set", "dot_num"}, "dot_num"},
        {{"run", "--set", "=5"}, "=5"},
        {{"run", "--set", "dot_num=3000000000"}, "dot_num is a whole number from 0 to 2147483647"},
        {{"run", "--set", "dot_size=-3"}, "'dot_size=-3'"},
        {{"run", "--set", "DOT_NUM=1e9"}, "dot_num is a whole number"},
        {{"run", "--set", "radius1=0x10"}, "radius1 is a finite number"},
        {{"run", "--set", "color1=#ff00"}, "color1 is a colour"},
        {{"run", "--set-text", "dot_num"}, "expected name=text"},
        {{"run", "--png", ""}, "--png"},
        {{"run", "--size", "0x10", "--png", "a.png"}, "1x1"},
        {{"run", "--size", "0x10", "--video", "a.gif"}, "1x1"},
        {{"run", "--video", "out.avi"}, "out.avi"},
        {{"run", "--video", "gif"}, ".webp"},
        {{"run", "--video", "a.gif/out"}, "a.gif/out"},
        {{"run", "--frames", "0", "--video", "a.gif"}, "--frames"},
        {{"run", "--steps", "0", "--video", "a.gif"}, "no frame"},
        {{"run", "--steps", "4", "--first", "5", "--video", "a.gif"}, "no frame"},
        {{"run", "--steps", "3", "--frames", "3", "--video", "a.gif"}, "not both"},
        {{"run", "--first", "2147483647", "--frames", "2", "--video", "a.gif"}, "beyond"},
        {{"run", "--first", "0", "--video", "a.gif"}, "--first"},
        {{"run", "--fps", "0", "--video", "a.mp4"}, "--fps"},
        {{"run", "--fps", "1001", "--video", "a.mp4"}, "1001"},
        {{"run", "--fps", "101", "--video", "a.gif"}, ".gif"},
        {{"run", "--fps", "30"}, "needs --video"},
        {{"run", "--frames", "30"}, "needs --video"},
        {{"run", "--crf", "20"}, ".mp4"},
        {{"run", "--crf", "20", "--video", "a.gif"}, ".mp4"},
        {{"run", "--preset", "slow", "--video", "a.webp"}, ".mp4"},
        {{"run", "--crf", "52", "--video", "a.mp4"}, "52"},
        {{"run", "--crf", "-1", "--video", "a.mp4"}, "-1"},
        {{"run", "--preset", "turbo", "--video", "a.mp4"}, "turbo"},
        {{"run", "--threads", "0"}, "--threads"},
        {{"run", "--threads", "257"}, "257"},
        {{"run", "--threads", "-2"}, "-2"},
        {{"run", "--threads"}, "needs a value"},
        {{"run", "--vector-width", "avx"}, "avx"},
        {{"run", "--vector-width", "AVX2"}, "AVX2"},
        {{"run", "--vector-width"}, "needs a value"},
        {{"run", "--scale", "0"}, "--scale"},
        {{"run", "--scale", "16.5"}, "16.5"},
        {{"run", "--scale", "nan"}, "nan"},
        {{"run", "--scale", "0.0001", "--png", "a.png"}, "1 to 16384"},
        {{"run", "--size", "2000x10", "--scale", "16", "--video", "a.gif"}, "32000x160"},
    };
    for (const BadCase& c : cases) {
        const CliParseResult r = parse_cli(c.args);
        SCOPED_TRACE(c.names);
        // These checks are EXPECT, not ASSERT, so one failing row does not hide the rows after it.
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.names), std::string::npos) << r.error;
        // The message has to stay on one line, whatever text from the arguments it quotes.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// --set reads a setting as the X11 options and the page's links do: names
// in any letter case, values whole and within range, colours #RRGGBB; a
// name that is no setting is passed over with a warning. --set-text hands
// a stored text to the engine as it is.
TEST(CliOptions, SettingsAreReadAsEveryShellReadsThem) {
    using Settings = std::vector<std::pair<std::string, std::string>>;
    // args leaves out the leading run, which the loop adds. Warnings are compared as a whole list,
    // so both their exact wording and their number matter.
    struct SetCase {
        std::vector<std::string> args;
        Settings settings;
        std::vector<std::string> warnings;
    };
    // --set normalizes: the name comes out in lower case, and #ff0000 becomes 255, so red occupies
    // the lowest byte. --set-text does neither, so Dot_num and dot_num remain two entries, and
    // 4294967295 passes although --set refuses 3000000000 for the same setting. In the row with
    // raw bytes, the letter y ends the last hex escape; a letter from a to f there would be read
    // as part of it. Those bytes are the UTF-8 form of U+202E, which reverses text direction, and
    // the warning must show it as a visible escape.
    const SetCase cases[] = {
        {{"--set", "DOT_NUM=5"}, {{"dot_num", "5"}}, {}},
        {{"--set", "Radius1=1e3", "--set", "color1=#ff0000"}, {{"radius1", "1e3"}, {"color1", "255"}}, {}},
        {{"--set", "dot_num=2147483647"}, {{"dot_num", "2147483647"}}, {}},
        {{"--set", "dot-num=5"},
         {},
         {"--set 'dot-num=5': no setting is named 'dot-num' (did you mean dot_num?); ignored"}},
        {{"--set", " dot num =5", "--set", "dot_size=4"},
         {{"dot_size", "4"}},
         {"--set ' dot num =5': no setting is named ' dot num ' (did you mean dot_num?); ignored"}},
        {{"--set", "zz\xe2\x80\xaeyy=1"}, {}, {"--set 'zz\\u{202e}yy=1': no setting is named 'zz\\u{202e}yy'; ignored"}},
        {{"--set-text", "Dot_num=7", "--set-text", "dot_num=4294967295", "--set-text", "sott=12abc"},
         {{"Dot_num", "7"}, {"dot_num", "4294967295"}, {"sott", "12abc"}},
         {}},
    };
    for (const SetCase& c : cases) {
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliParseResult r = parse_cli(args);
        // The trace shows the first option's value, so every row needs at least two arguments.
        SCOPED_TRACE(c.args[1]);
        ASSERT_TRUE(r.ok) << r.error;
        // An unknown name must leave no entry here while the parse still succeeds; only the
        // warning tells of it.
        EXPECT_EQ(r.options.settings, values_of(c.settings));
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

TEST(CliOptions, TakesTheTimeStepsAtTheEdgesAndAPictureOnStandardOutputAlone) {
    // Both ends of the range 0 to 1000 are accepted, and -0 passes despite its sign because it
    // compares equal to zero.
    for (const char* dt : {"0", "-0", "1000", "1e3", "0.000001"}) {
        const CliParseResult r = parse_cli({"run", "--dt", dt});
        EXPECT_TRUE(r.ok) << dt << ": " << r.error;
    }
    // Every form of a decimal number, each read to its value.
    const std::pair<const char*, double> decimals[] = {
        {".5", 0.5},  {"5.", 5.0},   {"+1.25", 1.25}, {"1E2", 100.0},    {"12.5e-1", 1.25},
        {"1e+2", 100.0}, {"1e-400", 0.0}, {"0007", 7.0}, {"999.9999999999999999", 1000.0},
    };
    // Too small and too large are treated differently: 1e-400 underflows to 0 and is accepted,
    // while 1e400 is among the refused inputs above. 999.9999999999999999 is nearer to 1000 than
    // to the double just below it, so it reads as exactly 1000.
    for (const auto& [text, value] : decimals) {
        const CliParseResult r = parse_cli({"run", "--dt", text});
        ASSERT_TRUE(r.ok) << text << ": " << r.error;
        // Exact comparison works because every expected value in the table has an exact binary
        // representation.
        EXPECT_EQ(r.options.dt, value) << text;
    }
    // A picture on standard output is refused together with --dump, which the table of bad inputs
    // covers; a video going to a named file does not conflict with it.
    const CliParseResult piped = parse_cli({"run", "--png", "-", "--video", "out.gif"});
    ASSERT_TRUE(piped.ok) << piped.error;
    EXPECT_EQ(piped.options.png_path, "-");
}

TEST(CliOptions, ReadsEveryOptionOfRun) {
    // The seed is the largest accepted one, and 0 steps is allowed because no video is requested.
    // The text radius1=a=b must split at the first equals sign only, leaving a=b as the value.
    const CliParseResult r = parse_cli({"run", "--size", "640x480", "--seed", "4294967295", "--steps", "0", "--dt",
                                        "0.5", "--set", "dot_num=7", "--set-text", "radius1=a=b", "--dump", "--png",
                                        "out.png", "--plain-pairs", "--threads", "3", "--vector-width", "avx2"});
    ASSERT_TRUE(r.ok) << r.error;
    const CliOptions& o = r.options;
    EXPECT_EQ(o.command, CliCommand::run);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_TRUE(o.has_seed);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.steps, 0);
    EXPECT_EQ(o.dt, 0.5);
    EXPECT_EQ(o.settings, values_of({{"dot_num", "7"}, {"radius1", "a=b"}}));
    EXPECT_TRUE(o.dump);
    EXPECT_EQ(o.png_path, "out.png");
    EXPECT_TRUE(o.plain_pairs);
    EXPECT_EQ(o.threads, 3);
    EXPECT_TRUE(o.has_vector_width);
    EXPECT_EQ(o.vector_width, VectorWidth::avx2);
    EXPECT_EQ(o.video_format, VideoFormat::none);
}

TEST(CliOptions, ReadsTheVideoOptions) {
    const CliParseResult r = parse_cli({"run", "--size", "640x480", "--scale", "0.5", "--video", "Out.MP4", "--fps",
                                        "24", "--first", "3", "--frames", "10", "--crf", "18.5", "--preset", "slow"});
    ASSERT_TRUE(r.ok) << r.error;
    const CliOptions& o = r.options;
    EXPECT_EQ(o.video_path, "Out.MP4");
    // The extension is matched in any letter case, while the path itself keeps the spelling it was
    // given.
    EXPECT_EQ(o.video_format, VideoFormat::mp4);
    EXPECT_EQ(o.scale, 0.5);
    EXPECT_EQ(o.picture_width(), 320);
    EXPECT_EQ(o.picture_height(), 240);
    EXPECT_EQ(o.fps, 24);
    EXPECT_EQ(o.first_frame, 3);
    // --frames sets the step count: first + frames - 1 = 3 + 10 - 1 = 12.
    EXPECT_EQ(o.steps, 12);  // frames 3 to 12
    EXPECT_EQ(o.recorded_frames(), 10);
    EXPECT_EQ(o.crf, 18.5);
    EXPECT_EQ(o.preset, "slow");

    // Without --frames, frames F to K are recorded.
    const CliParseResult steps = parse_cli({"run", "--steps", "100", "--first", "41", "--video", "a.gif"});
    ASSERT_TRUE(steps.ok) << steps.error;
    // Both ends count: 100 - 41 + 1 = 60.
    EXPECT_EQ(steps.options.recorded_frames(), 60);
    // This 60 is the default frame rate and only happens to equal the number of recorded frames.
    // The crf and preset defaults are filled in for a .gif too, although giving either option
    // explicitly with one is refused.
    EXPECT_EQ(steps.options.fps, 60);
    EXPECT_EQ(steps.options.crf, 20.0);
    EXPECT_EQ(steps.options.preset, "medium");
}

TEST(CliOptions, VideoFormatFromTheExtension) {
    // Only an extension at the very end of the file name counts: v.mp4.png is no video, and in
    // a.gif/out the dot belongs to the directory.
    const std::pair<const char*, VideoFormat> cases[] = {
        {"a.gif", VideoFormat::gif},          {"docs/A.GIF", VideoFormat::gif},   {"x.webp", VideoFormat::webp},
        {"x.WebP", VideoFormat::webp},        {"/tmp/v.mp4", VideoFormat::mp4},  {"v.mp4.png", VideoFormat::none},
        {"out", VideoFormat::none},           {"a.gif/out", VideoFormat::none},  {"v.mp", VideoFormat::none},
        {"v.gifs", VideoFormat::none},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(video_format_for_path(path), format) << path;
}

TEST(CliOptions, RunDefaults) {
    const CliParseResult r = parse_cli({"run"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.options.width, 1152);
    EXPECT_EQ(r.options.height, 864);
    EXPECT_EQ(r.options.steps, 1);
    EXPECT_EQ(r.options.dt, 1.0);
    // Every 32-bit value is a valid seed, so a separate flag has to tell whether one was given.
    EXPECT_FALSE(r.options.has_seed);
    EXPECT_FALSE(r.options.dump);
}

TEST(CliOptions, SizeLimits) {
    // Starting from -1 shows that the 0 checked below was written by the call and was not there
    // before.
    int32_t w = -1, h = -1;
    // Zero is a valid size at this level; the demand for at least 1x1 comes only when a picture or
    // video is requested.
    EXPECT_TRUE(parse_size("0x0", w, h));
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(parse_size("16384x16384", w, h));
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 16384);
    EXPECT_FALSE(parse_size("16385x1", w, h));
    // A leading plus is refused in a size, although --dt accepts +1.25.
    EXPECT_FALSE(parse_size("+5x5", w, h));
    // Twenty digits do not fit even in 64 bits, so the reader must refuse them and not wrap around
    // to a small number.
    EXPECT_FALSE(parse_size("99999999999999999999x5", w, h));
}

}  // namespace
