// pellidrift-sim: renders the saver's animation headlessly, with the same
// simulation and the same settings as the saver.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sim_cli/cli_options.h"
#include "tools/sim_cli/interrupt.h"
#include "tools/sim_cli/run_animation.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CliParseResult parsed = parse_cli(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "pellidrift-sim: %s (see pellidrift-sim --help)\n", parsed.error.c_str());
        return kExitUsage;
    }
    switch (parsed.options.command) {
        case CliCommand::help:
            std::fputs(kCliUsage, stdout);
            return kExitOk;
        case CliCommand::defaults:
            return run_defaults(parsed.options);
        case CliCommand::run: {
            catch_interrupts();
            const int status = run_animation(parsed.options);
            // The temporary files are gone; end as the signal would have.
            if (status == kExitInterrupted) end_by_signal(interrupt_signal());
            return status;
        }
    }
    return kExitFailure;
}
