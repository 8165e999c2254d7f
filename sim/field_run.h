#pragma once
#include "sim/screen_rect.h"
#include "sim/sim_params.h"
#include "sim/spot_field.h"
#include "sim/step_workers.h"

// A field and the pool of threads its steps and drawing share: what a
// shell's live frames and a fixed-step run both drive, through the same
// two operations, prepare once per run and then one advance per frame.
class FieldRun {
public:
    // The field seeds the generator (SpotField's constructor) and holds the
    // defaults of `initial_area` until it is given settings.
    explicit FieldRun(const ScreenRect& initial_area = kReferenceScreen) : field_(initial_area) {}

    SpotField& field() { return field_; }
    const SpotField& field() const { return field_; }

    // Prepares the field for the area with up to `step_threads` threads
    // (the caller's among them), and makes the pool the prepared field asks
    // for; any number of threads gives the same bits.
    void prepare(const ScreenRect& area, int step_threads);
    // One frame: a step of dt, then every spot drawn on the canvas.
    void advance_and_draw(DotCanvas& canvas, double dt) { field_.advance_and_draw(canvas, dt, &workers_); }

private:
    SpotField field_;
    StepWorkers workers_;
};
