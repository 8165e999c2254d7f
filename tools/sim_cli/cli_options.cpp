#include "tools/sim_cli/cli_options.h"

#include <cerrno>
#include <cstdlib>

const char* const kCliUsage =
    "usage: pellidrift-sim defaults WIDTHxHEIGHT\n"
    "       pellidrift-sim run [--size WxH] [--seed N] [--steps K] [--dt X]\n"
    "                          [--set name=text]... [--dump] [--png FILE] [--plain-pairs]\n"
    "       pellidrift-sim --help\n"
    "\n"
    "defaults  prints the 13 settings (name=text) a new engine holds after\n"
    "          taking the defaults for the area 0,0,WIDTH,HEIGHT (0 to 16384).\n"
    "run       renders the animation headlessly:\n"
    "  --size WxH       area of the field, each side 0 to 16384 (default 1152x864)\n"
    "  --seed N         seed of the random generator, 0 to 4294967295\n"
    "                   (default: the current time, as the saver does)\n"
    "  --steps K        frames to advance and draw, 0 or more (default 1)\n"
    "  --dt X           time step of every frame in 1/60 s (default 1.0)\n"
    "  --set name=text  a setting applied after the defaults, in order;\n"
    "                   unknown names are ignored, as the saver does\n"
    "  --dump           prints each spot after the last frame as\n"
    "                   'pos_x pos_y vx vy speed pen' (pen -1: not drawn),\n"
    "                   then 'min_speed max_speed spawn_speed_sum'\n"
    "  --png FILE       writes the last frame as a PNG image of the area\n"
    "  --plain-pairs    finds interacting pairs with the plain loop over every\n"
    "                   pair instead of the neighbour grid (slow; same bits)\n";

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

bool parse_time_step(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

CliParseResult failure(std::string message) {
    CliParseResult result;
    result.error = std::move(message);
    return result;
}

}  // namespace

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
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            options.command = CliCommand::help;
            result.ok = true;
            return result;
        }
        if (option == "--dump") {
            options.dump = true;
            continue;
        }
        if (option == "--plain-pairs") {
            options.plain_pairs = true;
            continue;
        }
        const bool takes_value =
            option == "--size" || option == "--seed" || option == "--steps" || option == "--dt" || option == "--set" ||
            option == "--png";
        if (!takes_value) return failure("run: unknown option '" + option + "'");
        if (i + 1 >= args.size()) return failure("run: " + option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--size") {
            if (!parse_size(value, options.width, options.height))
                return failure("run: bad --size '" + value + "': expected WxH, each 0 to 16384");
        } else if (option == "--seed") {
            uint64_t seed = 0;
            if (!parse_bounded(value, 4294967295u, seed))
                return failure("run: bad --seed '" + value + "': expected 0 to 4294967295");
            options.has_seed = true;
            options.seed = static_cast<uint32_t>(seed);
        } else if (option == "--steps") {
            uint64_t steps = 0;
            if (!parse_bounded(value, 2147483647u, steps))
                return failure("run: bad --steps '" + value + "': expected a whole number from 0 to 2147483647");
            options.steps = static_cast<int32_t>(steps);
        } else if (option == "--dt") {
            if (!parse_time_step(value, options.dt)) return failure("run: bad --dt '" + value + "': expected a number");
        } else if (option == "--set") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return failure("run: bad --set '" + value + "': expected name=text");
            options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            if (value.empty()) return failure("run: --png needs a file name");
            options.png_path = value;
        }
    }
    if (!options.png_path.empty() && (options.width == 0 || options.height == 0))
        return failure("run: --png needs a size of at least 1x1");
    result.ok = true;
    return result;
}
