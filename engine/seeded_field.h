#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/setting_values.h"
#include "sim/field_run.h"
#include "sim/vector_width.h"
#include "software/software_canvas.h"

// What makes a seeded field: its size, the seed, and the values given on
// top of that size's defaults, in order. Two fields of one description
// step and draw to the same bits, whatever the threads or vector width.
struct SeededFieldSpec {
    int32_t width = 0;
    int32_t height = 0;
    bool has_seed = false;  // otherwise the generator keeps whatever state it has
    uint32_t seed = 0;
    std::vector<SettingValue> given;  // over the defaults of the size (settings_over_defaults)
    // How the steps are computed; none of these changes a bit.
    int32_t step_threads = 1;
    bool plain_pairs = false;  // the plain loop over every pair instead of the grid
    bool has_vector_width = false;
    VectorWidth vector_width = VectorWidth::sse2;
};

// A field made as every field is (the settings of its size, the seed, then
// the spawn) and advanced one frame at a time by a fixed time step, each
// frame drawn into a recorder: pellidrift-sim's frames and the browser
// page's held frame.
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
    const SpotField& field() const { return run_.field(); }
    const DotRecorder& last_frame() const { return frame_; }
    // The thirteen settings the field was made with.
    const SettingValues& settings() const { return settings_; }

    // Every spot after the last frame, one line each ("x y vx vy speed pen",
    // the pen being the spot's place on the ramp in that frame, or -1 where
    // it was not drawn: before the first frame, at a position beyond 32-bit
    // pixels, and in an area with a side of 0, which has no pixel to draw
    // in), then "min_speed max_speed spawn_speed_sum"; every real in %.17g.
    std::string dump_text() const;

private:
    int32_t width_;
    int32_t height_;
    SettingValues settings_;
    FieldRun run_;
    DotRecorder frame_;
    FramePalette palette_;
    VectorWidth vector_width_ = VectorWidth::sse2;
    std::size_t spots_ = 0;
    int32_t number_ = 0;
};
