// pellidrift-sim-dump: what `pellidrift-sim run ... --dump` prints, made by
// the WebAssembly build (run in node), so that its fields can be held to
// the native ones. It takes pellidrift-sim's run options and prints the
// dump alone: no pictures, no videos, and every step on one thread (the
// bits are the same for any number, and for any vector width).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/seeded_field.h"
#include "tools/sim_cli/cli_options.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "pellidrift-sim-dump: %s\n", message.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CliParseResult parsed = parse_cli(args);
    if (!parsed.ok) return usage_error(parsed.error);
    const CliOptions& options = parsed.options;
    if (options.command != CliCommand::run || !options.dump)
        return usage_error("expected pellidrift-sim's 'run ... --dump'");
    if (!options.png_path.empty() || !options.video_path.empty())
        return usage_error("makes no pictures: leave out --png and --video");

    // One thread: the WebAssembly build has no others.
    SeededField field(seeded_field_spec(options, 1));
    while (field.number() < options.steps) field.advance(options.dt);
    const std::string dump = field.dump_text();
    if (std::fwrite(dump.data(), 1, dump.size(), stdout) != dump.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pellidrift-sim-dump: cannot write to standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}
