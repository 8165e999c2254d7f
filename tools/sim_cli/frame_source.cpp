#include "tools/sim_cli/frame_source.h"

#include <cstdio>
#include <thread>

namespace {

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

SeededFieldSpec spec_of(const CliOptions& options) {
    SeededFieldSpec spec;
    spec.width = options.width;
    spec.height = options.height;
    spec.has_seed = options.has_seed;
    spec.seed = options.seed;
    spec.settings = options.settings;
    spec.step_threads = options.threads > 0 ? options.threads : hardware_threads();
    spec.plain_pairs = options.plain_pairs;
    spec.has_vector_width = options.has_vector_width;
    spec.vector_width = options.vector_width;
    return spec;
}

}  // namespace

FrameSource::FrameSource(const CliOptions& options) : options_(options), field_(spec_of(options)) {
    if (options.has_vector_width && field_.vector_width() != options.vector_width)
        std::fprintf(stderr, "pellidrift-sim: this CPU lacks %s; using %s\n", vector_width_name(options.vector_width),
                     vector_width_name(field_.vector_width()));
}
