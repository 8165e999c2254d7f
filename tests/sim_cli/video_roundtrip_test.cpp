// Every animation format, encoded by the tool and decoded by its own
// library: structure, timing and pixels against the PNG of each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/sim_cli/media_readers.h"
#include "tools/sim_cli/cli_options.h"
#include "tools/sim_cli/run_animation.h"
#include "tools/sim_cli/video_encoder.h"

namespace {

namespace fs = std::filesystem;

// One case of the parameterised tests. It records steps first to first + frames - 1: first 6 with
// 10 frames covers steps 6 to 15. An option that changes the picture belongs in picture_options;
// in video_options it would change the animation but not the PNGs.
struct Row {
    const char* name;
    const char* format;  // extension
    uint32_t seed;
    int spots;
    const char* size;
    int frames;
    int fps;
    int first;
    std::vector<std::string> picture_options;  // for the PNGs as well
    std::vector<std::string> video_options;    // for the animation only
};

const Row kRows[] = {
    {"gif-sparse", "gif", 1, 40, "96x64", 12, 30, 1, {}, {}},
    {"gif-settled-scaled", "gif", 2, 300, "160x120", 10, 25, 6, {"--scale", "0.5", "--set", "dot_size=3"}, {}},
    {"gif-crowded-enlarged", "gif", 3, 600, "80x60", 8, 100, 1, {"--scale", "1.5", "--dt", "2"}, {}},
    {"gif-still", "gif", 4, 0, "40x30", 5, 60, 1, {}, {}},
    {"webp-sparse", "webp", 5, 40, "96x64", 12, 60, 1, {}, {}},
    {"webp-odd-size-scaled", "webp", 6, 300, "75x51", 9, 24, 3, {"--scale", "1.5", "--set", "dot_size=4"}, {}},
    {"webp-still", "webp", 7, 0, "40x30", 5, 30, 1, {}, {}},
    {"mp4-default-quality", "mp4", 8, 60, "128x96", 12, 60, 1, {"--dt", "3"}, {}},
    {"mp4-fast-scaled", "mp4", 9, 200, "256x192", 10, 24, 4, {"--scale", "0.5", "--dt", "3"},
     {"--crf", "28", "--preset", "ultrafast"}},
};

// Each test gets its own temporary folder. The animation and the PNGs both start from field_args,
// so they simulate the same field and can be compared picture by picture.
class VideoRoundTrip : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellidrift-video-XXXXXX";
        // mkdtemp writes the chosen name over the Xs, so pattern has to be a writable array and is
        // copied to folder_ only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> field_args(const Row& row) const {
        std::vector<std::string> args = {"run", "--seed", std::to_string(row.seed), "--size", row.size,
                                         "--set", "dot_num=" + std::to_string(row.spots)};
        args.insert(args.end(), row.picture_options.begin(), row.picture_options.end());
        return args;
    }

    // Runs the tool's `run` with these arguments, in this process.
    static int run(const std::vector<std::string>& args) {
        const CliParseResult parsed = parse_cli(args);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        return parsed.ok ? run_animation(parsed.options) : -1;
    }

    std::string encode(const Row& row, const std::string& name) const {
        // No argument names the format except this extension. Distinct names keep two encodings in
        // one test from overwriting each other.
        const std::string path = folder_ + "/" + name + "." + row.format;
        std::vector<std::string> args = field_args(row);
        args.insert(args.end(), row.video_options.begin(), row.video_options.end());
        args.insert(args.end(), {"--fps", std::to_string(row.fps), "--first", std::to_string(row.first), "--frames",
                                 std::to_string(row.frames), "--video", path});
        EXPECT_EQ(run(args), kExitOk);
        return path;
    }

    // What --png writes at each recorded step.
    std::vector<RgbPicture> png_frames(const Row& row, int32_t& width, int32_t& height) const {
        std::vector<RgbPicture> frames;
        // Each step is a run of its own from the seed, so the references do not depend on how the
        // animation moves from frame to frame. The cost grows with first too: ten frames from step
        // 6 simulate 6 + 7 + ... + 15 = 105 steps.
        for (int step = row.first; step < row.first + row.frames; ++step) {
            const std::string path = folder_ + "/step.png";
            std::vector<std::string> args = field_args(row);
            args.insert(args.end(), {"--steps", std::to_string(step), "--png", path});
            EXPECT_EQ(run(args), kExitOk);
            PngRead png = read_png(path);
            EXPECT_TRUE(png.ok);
            width = png.width;
            height = png.height;
            frames.push_back(std::move(png.rgb));
        }
        return frames;
    }

    std::string folder_;
};

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Frames equal to the one before them, which an encoder may merge into it.
int distinct_runs(const std::vector<RgbPicture>& frames) {
    // Only neighbours are compared: pictures A A B A make 3 runs, not 2, and an empty list makes
    // 0.
    int runs = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (i == 0 || frames[i] != frames[i - 1]) ++runs;
    return runs;
}

TEST_P(VideoRoundTrip, DecodesToTheFramesPngWrites) {
    const Row& row = GetParam();
    const std::string path = encode(row, "out");
    int32_t width = 0, height = 0;
    const std::vector<RgbPicture> expected = png_frames(row, width, height);
    ASSERT_EQ(static_cast<int>(expected.size()), row.frames);
    const std::string format = row.format;

    if (format == "gif") {
        const GifRead gif = read_gif(path);
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, width);
        EXPECT_EQ(gif.height, height);
        EXPECT_TRUE(gif.loops_for_ever);
        // Repeated pictures stay separate frames in the GIF, so the count is row.frames even for a
        // still scene, unlike in the WebP branch.
        ASSERT_EQ(static_cast<int>(gif.frames.size()), row.frames);
        int total = 0;
        for (int i = 0; i < row.frames; ++i) {
            // Delays are differences of rounded-down start times in hundredths of a second. At 30
            // fps the starts 0, 3, 6, 10 give delays 3, 3, 4, so rounding errors do not build up:
            // 12 frames last 40.
            EXPECT_EQ(gif.delays[i], frame_time(i + 1, row.fps, 100) - frame_time(i, row.fps, 100)) << "frame " << i;
            total += gif.delays[i];
            EXPECT_TRUE(gif.frames[i] == expected[i]) << "frame " << i;
        }
        EXPECT_EQ(total, row.frames * 100 / row.fps);
    } else if (format == "webp") {
        const WebpRead webp = read_webp(path);
        ASSERT_TRUE(webp.ok);
        EXPECT_EQ(webp.width, width);
        EXPECT_EQ(webp.height, height);
        EXPECT_TRUE(webp.opaque);
        // A frame that repeats the one before it lengthens that one; when all
        // are the same, the file is that one still picture.
        const int runs = distinct_runs(expected);
        ASSERT_EQ(static_cast<int>(webp.frames.size()), runs);
        // A still picture is not checked for end times or a loop count, so the test ends here.
        if (runs == 1) {
            EXPECT_TRUE(webp.frames[0] == expected[0]);
            return;
        }
        EXPECT_EQ(webp.loop_count, 0u);
        ASSERT_FALSE(webp.end_times.empty());
        EXPECT_EQ(webp.end_times.back(), row.frames * 1000 / row.fps);
        std::size_t shown = 0;
        for (int i = 0; i < row.frames; ++i) {
            // Finds the picture on show when frame i starts. End times are exclusive: at 60 fps
            // frame 1 starts at 16 ms, so a picture that ends at 16 is passed over. A merged
            // picture ends later and is compared with several frames.
            const int starts = static_cast<int>(frame_time(i, row.fps, 1000));
            while (shown < webp.end_times.size() && webp.end_times[shown] <= starts) ++shown;
            ASSERT_LT(shown, webp.frames.size()) << "frame " << i;
            EXPECT_TRUE(webp.frames[shown] == expected[i]) << "frame " << i;
        }
    } else {
        const Mp4Read mp4 = read_mp4(path);
        ASSERT_TRUE(mp4.ok) << mp4.error;
        EXPECT_EQ(mp4.codec, "h264");
        EXPECT_EQ(mp4.width, width);
        EXPECT_EQ(mp4.height, height);
        EXPECT_EQ(mp4.fps_num * 1, row.fps * mp4.fps_den);
        EXPECT_EQ(mp4.frame_count, row.frames);
        // The stream lasts exactly frames / fps.
        EXPECT_EQ(mp4.duration * mp4.time_base_num * row.fps, int64_t{row.frames} * mp4.time_base_den);
        // The file's own header counts milliseconds.
        EXPECT_NEAR(static_cast<double>(mp4.file_duration_us), row.frames * 1e6 / row.fps, 1000.0);
        EXPECT_TRUE(mp4.bt709);
        EXPECT_TRUE(mp4.limited_range);
        EXPECT_TRUE(mp4.index_first);
        ASSERT_EQ(static_cast<int>(mp4.frames.size()), row.frames);
        for (int i = 0; i < row.frames; ++i) {
            const double own = mean_squared_error(mp4.frames[i], expected[i]);
            // 35 dB allows a mean squared error of about 20.6. The floor of 1e-9 keeps an exact
            // match from dividing by zero.
            const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(own, 1e-9));
            EXPECT_GT(psnr, 35.0) << "frame " << i;
            if (i > 0) {
                // A frame must be closer to its own step than to the steps beside it, which
                // catches frames shifted by one. The comparison is strict, so an MP4 row needs
                // pictures that change at every step; a still scene would fail.
                EXPECT_LT(own, mean_squared_error(mp4.frames[i], expected[i - 1])) << "frame " << i;
            }
            if (i + 1 < row.frames) {
                EXPECT_LT(own, mean_squared_error(mp4.frames[i], expected[i + 1])) << "frame " << i;
            }
        }
    }
}

TEST_P(VideoRoundTrip, SameCommandSameBytes) {
    // The two runs differ only in the output name, so bytes that depended on the path or the time
    // of day would show up here.
    const Row& row = GetParam();
    const std::vector<uint8_t> first = bytes_of(encode(row, "first"));
    const std::vector<uint8_t> second = bytes_of(encode(row, "second"));
    // Two files that could not be read would both be empty and compare equal.
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoRoundTrip, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // GoogleTest allows only letters, digits and underscores here and
                             // needs unique names, so two rows must not differ only in - against
                             // _.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(FrameTime, DurationsAddUpToTheTotal) {
    struct Case {
        int32_t fps;
        int64_t units;
        std::vector<int64_t> times;  // of frames 0, 1, 2, ...
    };
    // Entry i is i * units / fps rounded down: frame 2 at 30 fps in hundredths is 200 / 30 = 6.67,
    // so 6 and not 7.
    const Case cases[] = {
        {30, 100, {0, 3, 6, 10, 13, 16, 20}},
        {60, 100, {0, 1, 3, 5, 6, 8, 10}},
        {25, 100, {0, 4, 8, 12}},
        {60, 1000, {0, 16, 33, 50, 66, 83, 100}},
        {24, 1000, {0, 41, 83, 125}},
    };
    for (const Case& c : cases)
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(frame_time(static_cast<int64_t>(i), c.fps, c.units), c.times[i]) << c.fps << " fps, " << i;
    // Long runs do not drift: 600 delays of 16 ms each would end at 9600 instead of 10000.
    EXPECT_EQ(frame_time(600, 60, 1000), 10000);
    EXPECT_EQ(frame_time(300, 30, 100), 1000);
}

}  // namespace
