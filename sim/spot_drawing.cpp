// Drawing: each spot a round dot in the style of its speed on the step's
// speed range.
#include <cmath>

#include "sim/spot_field.h"
#include "sim/truncate.h"

int32_t pen_index_for_speed(double speed, double min_speed, double max_speed) {
    const double quotient = ((speed - min_speed) * 49.0) / (max_speed - min_speed);
    if (!(quotient >= 0.0)) return 0;  // 0/0 when the range is empty
    if (quotient >= 50.0) return kRampSize - 1;
    return static_cast<int32_t>(quotient);
}

namespace {

bool drawable(double position) { return position > -2147483649.0 && position < 2147483647.0; }

// A dot drawn as a list of its own, where the frame's list could not be
// had. Out of line, so that the dots listed never need an address of their
// own before they are stored.
[[gnu::noinline]] void draw_alone(DotCanvas& canvas, Dot dot, const DotRamp& ramp,
                                  const std::atomic<bool>* abandon) {
    canvas.draw_dots(FrameDots{&dot, 1, &ramp, nullptr, abandon});
}

}  // namespace

bool spot_is_drawable(const Spot& spot) { return drawable(spot.pos_x) && drawable(spot.pos_y); }

void SpotField::advance_and_draw(DotCanvas& canvas, double dt, StepWorkers* step_workers) {
    step(dt, step_workers);
    if (step_abandoned()) return;
    // The dots are listed first and drawn together, so that a canvas may
    // share the drawing among the step's threads; where the list could not
    // be had, each is drawn as it is found, and a full list is drawn before
    // the dots after it.
    const bool listing = frame_dots_.capacity() != 0;
    frame_dots_.clear();
    // The step's threads, where it shared its work among them.
    StepWorkers* workers = grid_.last_step_workers() > 1 ? step_workers : nullptr;
    uint32_t drawn = 0;
    for (const Spot* s = spots; s != nullptr; s = s->next_spot) {
        if ((++drawn & 255) == 0 && step_abandoned()) return;
        const double speed = std::sqrt(s->vx * s->vx + s->vy * s->vy);
        if (speed < min_speed) min_speed = speed;
        if (speed > max_speed) max_speed = speed;
        const int32_t style = pen_index_for_speed(speed, min_speed, max_speed);
        if (!spot_is_drawable(*s)) continue;
        const int32_t x = truncate_to_int32(s->pos_x), y = truncate_to_int32(s->pos_y);
        if (!listing) {
            draw_alone(canvas, Dot{x, y, style}, pens, abandon_step_);
            continue;
        }
        if (frame_dots_.size() == frame_dots_.capacity()) {
            canvas.draw_dots(FrameDots{frame_dots_.data(), frame_dots_.size(), &pens, workers, abandon_step_});
            frame_dots_.clear();
        }
        frame_dots_.push_back(Dot{x, y, style});
    }
    canvas.draw_dots(FrameDots{frame_dots_.data(), frame_dots_.size(), &pens, workers, abandon_step_});
}
