#include "tools/sim_cli/cli_options.h"

#include <cmath>
#include <cstdlib>

#include "settings/option_reader.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"
#include "software/software_canvas.h"
#include "tools/sim_cli/output_file.h"

const char* const kCliUsage =
    "usage: pellidrift-sim defaults WIDTHxHEIGHT\n"
    "       pellidrift-sim run [--size WxH] [--seed N] [--steps K] [--dt X]\n"
    "                          [--set name=value]... [--set-text name=text]...\n"
    "                          [--dump] [--png FILE] [--plain-pairs]\n"
    "                          [--threads N] [--vector-width NAME]\n"
    "                          [--scale F] [--video FILE [--fps N] [--first F] [--frames N]\n"
    "                                                  [--crf X] [--preset NAME]]\n"
    "       pellidrift-sim --help\n"
    "\n"
    "defaults  prints every setting (name=text) a new engine holds after\n"
    "          taking the defaults for the area 0,0,WIDTH,HEIGHT (0 to 16384).\n"
    "run       renders the animation headlessly:\n"
    "  --size WxH       area of the field, each side 0 to 16384 (default 1152x864)\n"
    "  --seed N         seed of the random generator, 0 to 4294967295\n"
    "                   (default: the current time, as the saver does)\n"
    "  --steps K        frames to advance and draw, 0 or more (default 1)\n"
    "  --dt X           time step of every frame in 1/60 s, 0 to 1000 (default 1.0)\n"
    "  --set name=value a setting applied after the defaults, in order: its\n"
    "                   stored name in any letter case, a value as the saver's\n"
    "                   options and links take it (whole, within its range;\n"
    "                   colours #RRGGBB or the stored number); a name that is\n"
    "                   no setting is ignored with a warning\n"
    "  --set-text name=text  a stored setting's text as the engine takes it from\n"
    "                   the registry or the settings file: the exact name (any\n"
    "                   other is ignored), the text read leniently, any value\n"
    "  --dump           prints each spot after the last frame as\n"
    "                   'pos_x pos_y vx vy speed pen' (pen -1: not drawn),\n"
    "                   then 'min_speed max_speed spawn_speed_sum'\n"
    "  --png FILE       writes the last frame as a PNG image (- for standard output)\n"
    "  --plain-pairs    finds interacting pairs with the plain loop over every\n"
    "                   pair instead of the neighbour grid (slow; same bits)\n"
    "  --threads N      threads that share each step of 5000 spots or more,\n"
    "                   1 to 256 (default: every hardware thread; same bits)\n"
    "  --vector-width NAME  vector width of the pair arithmetic: sse2, avx2 or\n"
    "                   avx512 (default: the widest the CPU runs, or the one\n"
    "                   PELLIDRIFT_VECTOR_WIDTH names); a width the CPU lacks\n"
    "                   gives the widest below it, with a note (same bits)\n"
    "  --scale F        pictures (--png, --video) are the area's size times F,\n"
    "                   0 < F <= 16, dots scaled alike (default 1)\n"
    "  --video FILE     records frames F to K as an animation, by extension:\n"
    "                   .gif (looping, exact colours), .webp (looping, lossless),\n"
    "                   .mp4 (H.264); every frame is the picture --png writes\n"
    "                   for that step; a .webp is assembled in memory (libwebp\n"
    "                   keeps every frame until the last: memory about twice\n"
    "                   the file's size) and written at the end\n"
    "  --fps N          frames per second of the file, 1 to 1000 (.gif: to 100;\n"
    "                   default 60, the saver's pace with --dt 1)\n"
    "  --first F        the first frame recorded, 1 to K (default 1); the ones\n"
    "                   before it let the field settle\n"
    "  --frames N       records N frames: K = F + N - 1 (instead of --steps)\n"
    "  --crf X          .mp4 quality, 0 (best) to 51 (default 20)\n"
    "  --preset NAME    .mp4 encoder speed: ultrafast, superfast, veryfast, faster,\n"
    "                   fast, medium (default), slow, slower, veryslow, placebo\n";

namespace {

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Plain decimal digits, at most `limit`.
bool parse_bounded(const std::string& text, uint64_t limit, uint64_t& value) {
    if (!all_digits(text) || text.size() > 19) return false;
    value = 0;
    for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
    return value <= limit;
}

// ", did you mean dot_num" for a name that is a setting's with '-' or
// blanks for '_' or blanks around it; else nothing.
std::string nearest_setting_hint(const std::string& name) {
    std::string near;
    for (const char c : name) {
        if (c == '-' || c == ' ') near += '_';
        else if (c != '\t') near += c;
    }
    const std::size_t first = near.find_first_not_of('_');
    const std::size_t last = near.find_last_not_of('_');
    near = first == std::string::npos ? std::string() : near.substr(first, last - first + 1);
    const SettingRow* row = setting_named(near);
    return row == nullptr ? std::string() : std::string(" (did you mean ") + row->name + "?)";
}

// The options of run, in the order of RunOption; every other is unknown.
enum class RunOption {
    help, help_letter, dump, plain_pairs, size, seed, steps, dt, set, set_text, png, scale, video, fps, first, frames,
    crf, preset, threads, vector_width
};
constexpr OwnOption kRunOptions[] = {
    {"help", false}, {"h", false},     {"dump", false},   {"plain-pairs", false}, {"size", true},
    {"seed", true},  {"steps", true},  {"dt", true},      {"set", true},          {"set-text", true},
    {"png", true},   {"scale", true},  {"video", true},   {"fps", true},          {"first", true},
    {"frames", true}, {"crf", true},   {"preset", true},  {"threads", true},      {"vector-width", true},
};
// Two dashes, the value the next argument whatever it is.
constexpr OptionRules kRunRules{};

bool known_x264_preset(const std::string& name) {
    static const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                          "medium",    "slow",      "slower",   "veryslow", "placebo"};
    for (const char* preset : presets)
        if (name == preset) return true;
    return false;
}

CliParseResult failure(std::string message) {
    CliParseResult result;
    result.error = std::move(message);
    return result;
}

}  // namespace

VideoFormat video_format_for_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return VideoFormat::none;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (extension == "gif") return VideoFormat::gif;
    if (extension == "webp") return VideoFormat::webp;
    if (extension == "mp4") return VideoFormat::mp4;
    return VideoFormat::none;
}

int32_t CliOptions::picture_width() const { return scaled_side(width, scale); }
int32_t CliOptions::picture_height() const { return scaled_side(height, scale); }

bool parse_size(const std::string& text, int32_t& width, int32_t& height) {
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) return false;
    uint64_t w = 0, h = 0;
    if (!parse_bounded(text.substr(0, cross), kMaxCliSide, w)) return false;
    if (!parse_bounded(text.substr(cross + 1), kMaxCliSide, h)) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

CliParseResult parse_cli(const std::vector<std::string>& args) {
    CliParseResult result;
    CliOptions& options = result.options;
    if (args.empty()) return failure("missing command: expected 'defaults', 'run' or '--help'");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        result.ok = true;
        return result;
    }
    if (command == "defaults") {
        if (args.size() < 2) return failure("defaults: missing WIDTHxHEIGHT");
        if (args.size() > 2) return failure("defaults: unexpected argument '" + args[2] + "'");
        if (!parse_size(args[1], options.width, options.height))
            return failure("defaults: bad size '" + args[1] + "': expected WIDTHxHEIGHT, each 0 to 16384");
        options.command = CliCommand::defaults;
        result.ok = true;
        return result;
    }
    if (command != "run") return failure("unknown command '" + command + "': expected 'defaults', 'run' or '--help'");

    options.command = CliCommand::run;
    bool has_steps = false;
    int32_t frames = -1;  // --frames; -1: not given
    std::vector<std::string> video_only;  // video options given, for the check below
    std::vector<std::string> mp4_only;
    const std::vector<std::string> run_arguments(args.begin() + 1, args.end());
    for (const ReadArgument& read : read_arguments(run_arguments, kRunOptions, kRunRules)) {
        const std::string& option = read.written;
        if (read.kind != ReadArgument::Kind::own) return failure("run: unknown option '" + option + "'");
        const RunOption id = static_cast<RunOption>(read.own_index);
        if (id == RunOption::help || id == RunOption::help_letter) {
            options.command = CliCommand::help;
            result.ok = true;
            return result;
        }
        if (id == RunOption::dump) {
            options.dump = true;
            continue;
        }
        if (id == RunOption::plain_pairs) {
            options.plain_pairs = true;
            continue;
        }
        if (lacks_its_value(read, kRunOptions)) return failure("run: " + option + " needs a value");
        const std::string& value = read.value;
        if (id == RunOption::size) {
            if (!parse_size(value, options.width, options.height))
                return failure("run: bad --size '" + value + "': expected WxH, each 0 to 16384");
        } else if (id == RunOption::seed) {
            uint64_t seed = 0;
            if (!parse_bounded(value, 4294967295u, seed))
                return failure("run: bad --seed '" + value + "': expected 0 to 4294967295");
            options.has_seed = true;
            options.seed = static_cast<uint32_t>(seed);
        } else if (id == RunOption::steps) {
            uint64_t steps = 0;
            if (!parse_bounded(value, 2147483647u, steps))
                return failure("run: bad --steps '" + value + "': expected a whole number from 0 to 2147483647");
            options.steps = static_cast<int32_t>(steps);
            has_steps = true;
        } else if (id == RunOption::dt) {
            if (!parse_whole_decimal(value, options.dt) || !(options.dt >= 0 && options.dt <= kMaxCliDt))
                return failure("run: bad --dt '" + value + "': expected a number from 0 to 1000");
        } else if (id == RunOption::set || id == RunOption::set_text) {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return failure("run: bad " + option + " " + quoted_for_message(value) + ": expected name=" +
                               (id == RunOption::set ? "value" : "text"));
            const std::string name = value.substr(0, equals);
            const std::string text = value.substr(equals + 1);
            if (id == RunOption::set_text) {
                // As a store hands its texts on: the exact name, any text; another name changes nothing.
                if (const SettingRow* row = find_setting(name.c_str()))
                    options.settings.push_back(stored_setting_value(*row, text.c_str()));
            } else if (const SettingRow* row = setting_named(name)) {
                const std::optional<SettingValue> given = given_setting_value(*row, text);
                if (!given)
                    return failure("run: bad --set " + quoted_for_message(value) + ": " + row->name + " is " +
                                   setting_kind_description(row->kind));
                options.settings.push_back(*given);
            } else {
                result.warnings.push_back("--set " + quoted_for_message(value) + ": no setting is named " +
                                          quoted_for_message(name) + nearest_setting_hint(name) + "; ignored");
            }
        } else if (id == RunOption::threads) {
            uint64_t threads = 0;
            if (!parse_bounded(value, kMaxCliThreads, threads) || threads == 0)
                return failure("run: bad --threads '" + value + "': expected a whole number from 1 to 256");
            options.threads = static_cast<int32_t>(threads);
        } else if (id == RunOption::vector_width) {
            if (!parse_vector_width(value.c_str(), options.vector_width))
                return failure("run: bad --vector-width '" + value + "': expected sse2, avx2 or avx512");
            options.has_vector_width = true;
        } else if (id == RunOption::png) {
            if (value.empty()) return failure("run: --png needs a file name");
            options.png_path = value;
        } else if (id == RunOption::scale) {
            if (!parse_whole_decimal(value, options.scale) || !(options.scale > 0 && options.scale <= 16))
                return failure("run: bad --scale '" + value + "': expected a number above 0, at most 16");
        } else if (id == RunOption::video) {
            options.video_format = video_format_for_path(value);
            if (options.video_format == VideoFormat::none)
                return failure("run: bad --video '" + value + "': expected a file name ending in .gif, .webp or .mp4");
            options.video_path = value;
        } else if (id == RunOption::fps) {
            uint64_t fps = 0;
            if (!parse_bounded(value, 1000, fps) || fps == 0)
                return failure("run: bad --fps '" + value + "': expected a whole number from 1 to 1000");
            options.fps = static_cast<int32_t>(fps);
            video_only.push_back(option);
        } else if (id == RunOption::first) {
            uint64_t first = 0;
            if (!parse_bounded(value, 2147483647u, first) || first == 0)
                return failure("run: bad --first '" + value + "': expected a whole number from 1 to 2147483647");
            options.first_frame = static_cast<int32_t>(first);
            video_only.push_back(option);
        } else if (id == RunOption::frames) {
            uint64_t count = 0;
            if (!parse_bounded(value, 2147483647u, count) || count == 0)
                return failure("run: bad --frames '" + value + "': expected a whole number from 1 to 2147483647");
            frames = static_cast<int32_t>(count);
            video_only.push_back(option);
        } else if (id == RunOption::crf) {
            if (!parse_whole_decimal(value, options.crf) || !(options.crf >= 0 && options.crf <= 51))
                return failure("run: bad --crf '" + value + "': expected a number from 0 to 51");
            mp4_only.push_back(option);
        } else {
            if (!known_x264_preset(value))
                return failure("run: bad --preset '" + value + "': expected ultrafast, superfast, veryfast, faster, "
                               "fast, medium, slow, slower, veryslow or placebo");
            options.preset = value;
            mp4_only.push_back(option);
        }
    }
    if (!options.png_path.empty() && options.png_path == options.video_path)
        return failure("run: --png and --video both name '" + options.png_path + "': give each a file of its own");
    const bool png_on_stdout = OutputFile::is_standard_output(options.png_path);
    const bool video_on_stdout = OutputFile::is_standard_output(options.video_path);
    if (png_on_stdout && video_on_stdout)
        return failure("run: --png and --video both write to standard output: give each a file of its own");
    if (options.dump && (png_on_stdout || video_on_stdout))
        return failure(std::string("run: --dump and ") + (png_on_stdout ? "--png" : "--video") +
                       " both write to standard output");
    const bool pictures = !options.png_path.empty() || !options.video_path.empty();
    if (pictures && (options.width == 0 || options.height == 0))
        return failure(std::string("run: ") + (options.png_path.empty() ? "--video" : "--png") +
                       " needs a size of at least 1x1");
    if (pictures && (options.picture_width() < 1 || options.picture_height() < 1 ||
                     options.picture_width() > kMaxCliSide || options.picture_height() > kMaxCliSide))
        return failure("run: --scale makes pictures of " + std::to_string(options.picture_width()) + "x" +
                       std::to_string(options.picture_height()) + ": each side must be 1 to 16384");
    if (options.video_path.empty()) {
        if (!video_only.empty()) return failure("run: " + video_only.front() + " needs --video");
        if (!mp4_only.empty()) return failure("run: " + mp4_only.front() + " needs --video with an .mp4 file");
    } else {
        if (options.video_format != VideoFormat::mp4 && !mp4_only.empty())
            return failure("run: " + mp4_only.front() + " applies to .mp4 files only");
        if (options.video_format == VideoFormat::gif && options.fps > 100)
            return failure("run: --fps " + std::to_string(options.fps) +
                           " is too fast for .gif, whose frame times are whole hundredths of a second: at most 100");
        if (frames > 0) {
            if (has_steps) return failure("run: give --steps or --frames, not both");
            const int64_t steps = static_cast<int64_t>(options.first_frame) - 1 + frames;
            if (steps > 2147483647) return failure("run: --first and --frames reach beyond frame 2147483647");
            options.steps = static_cast<int32_t>(steps);
        }
        if (options.recorded_frames() < 1)
            return failure("run: --video records no frame: the run draws " + std::to_string(options.steps) +
                           " frames and recording starts at frame " + std::to_string(options.first_frame));
    }
    result.ok = true;
    return result;
}

SeededFieldSpec seeded_field_spec(const CliOptions& options, int32_t threads) {
    SeededFieldSpec spec;
    spec.width = options.width;
    spec.height = options.height;
    spec.has_seed = options.has_seed;
    spec.seed = options.seed;
    spec.given = options.settings;
    spec.step_threads = options.threads > 0 ? options.threads : threads;
    spec.plain_pairs = options.plain_pairs;
    spec.has_vector_width = options.has_vector_width;
    spec.vector_width = options.vector_width;
    return spec;
}
