#pragma once
#include <cstdint>

#include "engine/engine_settings.h"
#include "sim/spot_field.h"
#include "tools/sim_cli/cli_options.h"
#include "software/software_canvas.h"

// The run's field as the options make it, one frame at a time: the same
// defaults, settings, seed and time step for the --png picture, the dump and
// every frame of a video.
class FrameSource {
public:
    explicit FrameSource(const CliOptions& options);

    // Advances the field by one step and draws it: frame number() + 1.
    void advance();
    // Frames drawn so far.
    int32_t number() const { return number_; }
    // The last frame drawn, as the picture of the options' size and scale.
    void picture(IndexedFrame& out) const;
    const FramePalette& palette() const { return palette_; }
    const SpotField& field() const { return field_; }
    const DotRecorder& last_frame() const { return frame_; }

private:
    const CliOptions& options_;
    SoftwarePens pens_;
    EngineSettings engine_;
    SpotField field_;
    DotRecorder frame_;
    FramePalette palette_;
    std::size_t spots_ = 0;
    int32_t number_ = 0;
};
