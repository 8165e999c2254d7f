#include "tools/sim_cli/frame_source.h"

#include <cstdio>
#include <thread>

#include "sim/random.h"

namespace {

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace

FrameSource::FrameSource(const CliOptions& options) : options_(options), field_(pens_) {
    const ScreenRect area{0, 0, options.width, options.height};
    if (options.plain_pairs) field_.pair_loop = SpotField::PairLoop::reference;
    field_.step_threads = options.threads > 0 ? options.threads : hardware_threads();
    if (options.has_vector_width) {
        const VectorWidth taken = field_.use_vector_width(options.vector_width);
        if (taken != options.vector_width)
            std::fprintf(stderr, "pellidrift-sim: this CPU lacks %s; using %s\n", vector_width_name(options.vector_width),
                         vector_width_name(taken));
    }
    field_.apply_area_defaults(area);
    for (const auto& [name, text] : options.settings) set_engine_setting(engine_, field_, name.c_str(), text.c_str());
    if (options.has_seed) seed_random(options.seed);
    field_.prepare(area);
    palette_ = make_frame_palette(pens_, field_.pens);
    spots_ = static_cast<std::size_t>(field_.spot_count());
}

void FrameSource::advance() {
    frame_.clear(spots_);
    field_.advance_and_draw(frame_, options_.dt);
    ++number_;
}

void FrameSource::picture(IndexedFrame& out) const {
    rasterise(frame_.dots(), palette_, options_.width, options_.height, options_.scale, out);
}
