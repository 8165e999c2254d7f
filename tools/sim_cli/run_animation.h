#pragma once
#include "tools/sim_cli/cli_options.h"

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// `pellidrift-sim defaults`: the thirteen settings for the area, on stdout.
int run_defaults(const CliOptions& options);

// `pellidrift-sim run`: draws the frames and writes what the options ask
// for (the dump on stdout, the last frame as a PNG, the recorded frames as
// an animation), with a progress line on a terminal. Files appear under
// their names only when complete. Messages go to stderr. Returns the exit
// status: kExitUsage when an output is refused before the run, kExitFailure
// when writing fails.
int run_animation(const CliOptions& options);
