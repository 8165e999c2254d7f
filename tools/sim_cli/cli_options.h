#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/vector_width.h"
#include "engine/seeded_field.h"

// The command line of pellidrift-sim, parsed without side effects.

enum class CliCommand { help, defaults, run };

// The kind of animation file, from the file name's extension.
enum class VideoFormat { none, gif, webp, mp4 };

struct CliOptions {
    CliCommand command = CliCommand::help;
    int32_t width = 1152;
    int32_t height = 864;
    bool has_seed = false;
    uint32_t seed = 0;
    int32_t steps = 1;
    double dt = 1.0;
    // --set (read whole, as a person's value) and --set-text (read as a
    // stored text), each read once, in order.
    std::vector<SettingValue> settings;
    bool dump = false;
    bool plain_pairs = false;  // the plain loop over every pair instead of the grid
    int32_t threads = 0;       // threads of a step; 0: every hardware thread
    bool has_vector_width = false;  // otherwise the process's default width
    VectorWidth vector_width = VectorWidth::sse2;
    std::string png_path;  // empty: no image
    double scale = 1.0;    // pictures are the area's size times this, rounded

    std::string video_path;  // empty: no animation
    VideoFormat video_format = VideoFormat::none;
    int32_t fps = 60;          // frames per second of the file
    int32_t first_frame = 1;   // the first frame recorded, counting from 1; the last is frame `steps`
    double crf = 20.0;         // H.264 constant rate factor (.mp4)
    std::string preset = "medium";  // x264 speed preset (.mp4)

    int32_t recorded_frames() const { return steps - first_frame + 1; }
    int32_t picture_width() const;
    int32_t picture_height() const;
};

struct CliParseResult {
    bool ok = false;
    CliOptions options;
    std::string error;  // one line naming what is wrong
    std::vector<std::string> warnings;  // one line each: what was passed over
};

constexpr int32_t kMaxCliSide = 16384;
constexpr int32_t kMaxCliThreads = 256;
// The longest time step, in 1/60 s: far beyond any frame the saver draws,
// short of where a step's correction factor overflows in usual fields.
constexpr double kMaxCliDt = 1000.0;

CliParseResult parse_cli(const std::vector<std::string>& args);

// The field a run's options describe, its steps on `threads` threads (the
// options' own count when they give one).
SeededFieldSpec seeded_field_spec(const CliOptions& options, int32_t threads);

// "WIDTHxHEIGHT", each side 0 to kMaxCliSide in plain decimal digits.
bool parse_size(const std::string& text, int32_t& width, int32_t& height);

// The format of an animation file named `path`, by its extension in any letter case.
VideoFormat video_format_for_path(const std::string& path);

extern const char* const kCliUsage;
