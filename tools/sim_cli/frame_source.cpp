#include "tools/sim_cli/frame_source.h"

#include <cstdio>
#include <thread>

namespace {

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace

FrameSource::FrameSource(const CliOptions& options)
    : options_(options), field_(seeded_field_spec(options, hardware_threads())) {
    if (options.has_vector_width && field_.vector_width() != options.vector_width)
        std::fprintf(stderr, "pellidrift-sim: this CPU lacks %s; using %s\n", vector_width_name(options.vector_width),
                     vector_width_name(field_.vector_width()));
}
