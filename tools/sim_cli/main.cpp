// pellidrift-sim: renders the saver's animation headlessly, with the same
// simulation and the same settings as the saver.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/engine_settings.h"
#include "sim/random.h"
#include "sim/spot_field.h"
#include "tools/sim_cli/cli_options.h"
#include "tools/sim_cli/png_writer.h"
#include "platform/software/software_canvas.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void print_setting(const char* name, const char* text, void*) { std::printf("%s=%s\n", name, text); }

int run_defaults(const CliOptions& options) {
    SoftwarePens pens;
    EngineSettings engine;
    SpotField field(pens);
    field.apply_area_defaults(ScreenRect{0, 0, options.width, options.height});
    visit_engine_settings(engine, field, print_setting, nullptr);
    return kExitOk;
}

int pen_index_of(const SpotField& field, PenHandle pen) {
    for (int i = 0; i < kRampSize; ++i)
        if (field.pens[i] == pen) return i;
    return -1;
}

void dump(const SpotField& field, const DotRecorder& frame, bool drawn) {
    std::size_t next_dot = 0;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) {
        int pen = -1;
        if (drawn && spot_is_drawable(*s) && next_dot < frame.dots().size())
            pen = pen_index_of(field, frame.dots()[next_dot++].pen);
        std::printf("%.17g %.17g %.17g %.17g %.17g %d\n", s->pos_x, s->pos_y, s->vx, s->vy, s->speed, pen);
    }
    std::printf("%.17g %.17g %.17g\n", field.min_speed, field.max_speed, field.spawn_speed_sum);
}

int run_animation(const CliOptions& options) {
    std::FILE* png = nullptr;
    if (!options.png_path.empty()) {
        png = std::fopen(options.png_path.c_str(), "wb");
        if (png == nullptr) {
            std::fprintf(stderr, "pellidrift-sim: cannot write '%s': %s\n", options.png_path.c_str(),
                         std::strerror(errno));
            return kExitUsage;
        }
    }

    const ScreenRect area{0, 0, options.width, options.height};
    SoftwarePens pens;
    EngineSettings engine;
    SpotField field(pens);
    if (options.plain_pairs) field.pair_loop = SpotField::PairLoop::reference;
    field.apply_area_defaults(area);
    for (const auto& [name, text] : options.settings) set_engine_setting(engine, field, name.c_str(), text.c_str());
    if (options.has_seed) seed_random(options.seed);
    field.prepare(area);

    DotRecorder frame;
    const std::size_t spots = static_cast<std::size_t>(field.spot_count());
    for (int32_t i = 0; i < options.steps; ++i) {
        frame.clear(spots);
        field.advance_and_draw(frame, options.dt);
    }

    if (options.dump) dump(field, frame, options.steps > 0);

    if (png != nullptr) {
        bool written = false;
        try {
            written = write_png(png, options.width, options.height,
                                rasterise(frame.dots(), pens, options.width, options.height));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "pellidrift-sim: not enough memory for a %dx%d image\n", options.width,
                         options.height);
            std::fclose(png);
            return kExitFailure;
        }
        if (std::fclose(png) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "pellidrift-sim: cannot write '%s'\n", options.png_path.c_str());
            return kExitUsage;
        }
        std::fprintf(stderr, "pellidrift-sim: wrote %s (%dx%d, %d spots)\n", options.png_path.c_str(), options.width,
                     options.height, field.spot_count());
    }
    return kExitOk;
}

}  // namespace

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
        case CliCommand::run:
            return run_animation(parsed.options);
    }
    return kExitFailure;
}
