/*
 * Builds a field from its description, steps it, and records each frame's dots, from which a
 * picture or a text dump can be made. The constructor applies the area's defaults, then the
 * settings, then the seed, and prepares the field only after them. Each advance replaces the
 * recorded frame, so picture and dump_text show the latest one only.
 */
#include "software/seeded_field.h"

#include <cstdio>

#include "sim/random.h"

namespace {

void append_format(std::string& out, const char* format, auto... values) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, format, values...);
    // snprintf returns the length the whole text needs: at 300, the 255 characters that fit are
    // appended; at a negative result, none.
    if (length > 0) out.append(line, static_cast<std::size_t>(length) < sizeof line ? length : sizeof line - 1);
}

}  // namespace

SeededField::SeededField(const SeededFieldSpec& spec) : width_(spec.width), height_(spec.height) {
    const ScreenRect area{0, 0, spec.width, spec.height};
    if (spec.plain_pairs) field_.use_pair_loop(SpotField::PairLoop::reference);
    field_.take_step_threads(spec.step_threads > 0 ? spec.step_threads : 1);
    vector_width_ = spec.has_vector_width ? field_.use_vector_width(spec.vector_width)
                                          : field_.use_vector_width(default_vector_width());
    field_.apply_area_defaults(area);
    for (const auto& [name, text] : spec.settings) set_engine_setting(engine_, field_, name.c_str(), text.c_str());
    if (spec.has_seed) seed_random(spec.seed);
    field_.prepare(area);
    workers_.resize(field_.step_threads_wanted());
    palette_ = make_frame_palette(field_.pens);
    spots_ = static_cast<std::size_t>(field_.spot_count());
}

void SeededField::advance(double dt) {
    frame_.clear(spots_);
    field_.advance_and_draw(frame_, dt, &workers_);
    ++number_;
}

void SeededField::picture(double scale, IndexedFrame& out) const {
    rasterise(frame_.dots(), palette_, width_, height_, scale, out);
}

std::string SeededField::dump_text() const {
    std::string out;
    const bool drawn = number_ > 0 && width_ > 0 && height_ > 0;
    std::size_t next_dot = 0;
    for (const Spot* s = field_.spots; s != nullptr; s = s->next_spot) {
        int pen = -1;
        // Dots are matched to spots by order alone: a spot that is not drawable takes none, so if
        // the second of three is skipped, the third takes dot 1.
        if (drawn && spot_is_drawable(*s) && next_dot < frame_.dots().size())
            pen = frame_.dots()[next_dot++].style;
        append_format(out, "%.17g %.17g %.17g %.17g %.17g %d\n", s->pos_x, s->pos_y, s->vx, s->vy, s->speed, pen);
    }
    append_format(out, "%.17g %.17g %.17g\n", field_.min_speed, field_.max_speed, field_.spawn_speed_sum);
    return out;
}
