#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_settings.h"
#include "sim/spot_field.h"
#include "sim/step_workers.h"
#include "sim/vector_width.h"
#include "software/software_canvas.h"

// What makes a seeded field: its size, the seed, and the settings given on
// top of that size's defaults, in order. Two fields of one description
// step and draw to the same bits, whatever the threads or vector width.
struct SeededFieldSpec {
    int32_t width = 0;
    int32_t height = 0;
    bool has_seed = false;  // otherwise the generator keeps whatever state it has
    uint32_t seed = 0;
    std::vector<std::pair<std::string, std::string>> settings;  // stored name, text
    // How the steps are computed; none of these changes a bit.
    int32_t step_threads = 1;
    bool plain_pairs = false;  // the plain loop over every pair instead of the grid
    bool has_vector_width = false;
    VectorWidth vector_width = VectorWidth::sse2;
};

// A field made as pellidrift-sim and the browser page make theirs: the
// area's defaults, the settings, the seed, then the spawn; advanced one
// frame at a time by a fixed time step, each frame drawn into a recorder.
class SeededField {
public:
    explicit SeededField(const SeededFieldSpec& spec);

    // Advances the field by dt and draws it: frame number() + 1.
    void advance(double dt);
    // Frames drawn so far.
    int32_t number() const { return number_; }
    // The vector width the steps use (the one asked for, or the widest this
    // CPU runs below it).
    VectorWidth vector_width() const { return vector_width_; }

    // The last frame drawn, at the field's size times scale.
    void picture(double scale, IndexedFrame& out) const;
    const FramePalette& palette() const { return palette_; }
    const SpotField& field() const { return field_; }
    const DotRecorder& last_frame() const { return frame_; }
    const EngineSettings& engine_settings() const { return engine_; }

    // Every spot after the last frame, one line each ("x y vx vy speed pen",
    // the pen being the spot's place on the ramp in that frame, or -1 where
    // it was not drawn: before the first frame, at a position beyond 32-bit
    // pixels, and in an area with a side of 0, which has no pixel to draw
    // in), then "min_speed max_speed spawn_speed_sum"; every real in %.17g.
    std::string dump_text() const;

private:
    int32_t width_;
    int32_t height_;
    EngineSettings engine_;
    StepWorkers workers_;  // the threads the field's steps share
    SpotField field_;
    DotRecorder frame_;
    FramePalette palette_;
    VectorWidth vector_width_ = VectorWidth::sse2;
    std::size_t spots_ = 0;
    int32_t number_ = 0;
};
