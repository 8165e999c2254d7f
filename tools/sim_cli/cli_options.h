#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The command line of pellidrift-sim, parsed without side effects.

enum class CliCommand { help, defaults, run };

struct CliOptions {
    CliCommand command = CliCommand::help;
    int32_t width = 1152;
    int32_t height = 864;
    bool has_seed = false;
    uint32_t seed = 0;
    int32_t steps = 1;
    double dt = 1.0;
    std::vector<std::pair<std::string, std::string>> settings;  // --set name=text, in order
    bool dump = false;
    bool plain_pairs = false;  // the plain loop over every pair instead of the grid
    std::string png_path;  // empty: no image
};

struct CliParseResult {
    bool ok = false;
    CliOptions options;
    std::string error;  // one line naming what is wrong
};

constexpr int32_t kMaxCliSide = 16384;

CliParseResult parse_cli(const std::vector<std::string>& args);

// "WIDTHxHEIGHT", each side 0 to kMaxCliSide in plain decimal digits.
bool parse_size(const std::string& text, int32_t& width, int32_t& height);

extern const char* const kCliUsage;
