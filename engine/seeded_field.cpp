#include "engine/seeded_field.h"

#include <cstdio>

#include "sim/random.h"

namespace {

void append_format(std::string& out, const char* format, auto... values) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, format, values...);
    if (length > 0) out.append(line, static_cast<std::size_t>(length) < sizeof line ? length : sizeof line - 1);
}

}  // namespace

SeededField::SeededField(const SeededFieldSpec& spec)
    : width_(spec.width),
      height_(spec.height),
      settings_(settings_over_defaults(ScreenRect{0, 0, spec.width, spec.height}, spec.given)) {
    SpotField& field = run_.field();
    if (spec.plain_pairs) field.use_pair_loop(SpotField::PairLoop::reference);
    vector_width_ = field.use_vector_width(spec.has_vector_width ? spec.vector_width : default_vector_width());
    field.take_settings(settings_.field);
    if (spec.has_seed) seed_random(spec.seed);
    run_.prepare(ScreenRect{0, 0, spec.width, spec.height}, spec.step_threads);
    palette_ = make_frame_palette(field.pens);
    spots_ = static_cast<std::size_t>(field.spot_count());
}

void SeededField::advance(double dt) {
    frame_.clear(spots_);
    run_.advance_and_draw(frame_, dt);
    ++number_;
}

void SeededField::picture(double scale, IndexedFrame& out) const {
    rasterise(frame_.dots(), palette_, width_, height_, scale, out);
}

std::string SeededField::dump_text() const {
    std::string out;
    const bool drawn = number_ > 0 && width_ > 0 && height_ > 0;
    std::size_t next_dot = 0;
    for (const Spot* s = run_.field().spots; s != nullptr; s = s->next_spot) {
        int pen = -1;
        if (drawn && spot_is_drawable(*s) && next_dot < frame_.dots().size())
            pen = frame_.dots()[next_dot++].style;
        append_format(out, "%.17g %.17g %.17g %.17g %.17g %d\n", s->pos_x, s->pos_y, s->vx, s->vy, s->speed, pen);
    }
    append_format(out, "%.17g %.17g %.17g\n", run_.field().min_speed, run_.field().max_speed, run_.field().spawn_speed_sum);
    return out;
}
