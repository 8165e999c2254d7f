#pragma once
#include <cstdint>

#include "engine/seeded_field.h"
#include "tools/sim_cli/cli_options.h"

// The run's field as the options make it, one frame at a time: the same
// defaults, settings, seed and time step for the --png picture, the dump and
// every frame of a video.
class FrameSource {
public:
    explicit FrameSource(const CliOptions& options);

    // Advances the field by one step and draws it: frame number() + 1.
    void advance() { field_.advance(options_.dt); }
    // Frames drawn so far.
    int32_t number() const { return field_.number(); }
    // The last frame drawn, as the picture of the options' size and scale.
    void picture(IndexedFrame& out) const { field_.picture(options_.scale, out); }
    const FramePalette& palette() const { return field_.palette(); }
    const SeededField& seeded() const { return field_; }
    const SpotField& field() const { return field_.field(); }
    const DotRecorder& last_frame() const { return field_.last_frame(); }

private:
    const CliOptions& options_;
    SeededField field_;
};
