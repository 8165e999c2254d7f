// pellidrift-sim: renders the saver's animation headlessly, with the same
// simulation and the same settings as the saver.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/sim_cli/cli_options.h"
#include "tools/sim_cli/ending_signals.h"
#include "tools/sim_cli/run_animation.h"

namespace {

// Standard output is closed before the exit, so that a write that failed
// anywhere (a full disk, a closed pipe) ends with an error, not success. A
// run that failed has said why already.
int closing_standard_output(int status) {
    errno = 0;
    const bool failed_before = std::ferror(stdout) != 0;
    const int failed_code = errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if ((closed && !failed_before) || status != kExitOk) return status;
    const int code = !closed && errno != 0 ? errno : failed_code != 0 ? failed_code : EIO;
    std::fprintf(stderr, "pellidrift-sim: cannot write to standard output: %s\n", std::strerror(code));
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CliParseResult parsed = parse_cli(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "pellidrift-sim: %s (see pellidrift-sim --help)\n", parsed.error.c_str());
        return kExitUsage;
    }
    for (const std::string& warning : parsed.warnings)
        std::fprintf(stderr, "pellidrift-sim: warning: %s\n", warning.c_str());
    switch (parsed.options.command) {
        case CliCommand::help:
            std::fputs(kCliUsage, stdout);
            return closing_standard_output(kExitOk);
        case CliCommand::defaults:
            return closing_standard_output(run_defaults(parsed.options));
        case CliCommand::run:
            end_runs_on_signals();
            return closing_standard_output(run_animation(parsed.options));
    }
    return kExitFailure;
}
