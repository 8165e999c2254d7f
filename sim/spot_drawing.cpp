// Drawing: each spot a one-pixel line in a wide round pen, coloured by its
// speed on the step's speed range.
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

}  // namespace

bool spot_is_drawable(const Spot& spot) { return drawable(spot.pos_x) && drawable(spot.pos_y); }

void SpotField::advance_and_draw(DotCanvas& canvas, double dt) {
    step(dt);
    if (step_abandoned()) return;
    uint32_t drawn = 0;
    for (const Spot* s = spots; s != nullptr; s = s->next_spot) {
        if ((++drawn & 255) == 0 && step_abandoned()) return;
        const double speed = std::sqrt(s->vx * s->vx + s->vy * s->vy);
        if (speed < min_speed) min_speed = speed;
        if (speed > max_speed) max_speed = speed;
        const int32_t pen = pen_index_for_speed(speed, min_speed, max_speed);
        if (!spot_is_drawable(*s)) continue;
        const int32_t x = truncate_to_int32(s->pos_x);
        const int32_t y = truncate_to_int32(s->pos_y);
        canvas.select_pen(pens[pen]);
        canvas.move_to(x, y);
        canvas.line_to(x + 1, y);
    }
}
