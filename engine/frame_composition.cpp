// The composition of a frame: the presenter's canvas, cleared, takes the
// spots stepped and drawn and, full screen, the overlay on top of them; the
// frame's showing follows.
#include "engine/saver_engine.h"

namespace {

constexpr int32_t kOverlayLeft = 5;
constexpr int32_t kOverlayAboveBottom = 25;

}  // namespace

void SaverEngine::compose_frame(double dt) {
    // A frame that cannot be drawn leaves the simulation where it is, for
    // the next frame that can.
    FrameCanvas frame;
    if (presenter_->begin_frame(frame) != FrameStart::drawing) return;
    field_run_->advance_and_draw(*frame.canvas, dt);
    if (overlay_text_[0] != '\0' && parent_window_ == 0)
        presenter_->draw_text(kOverlayLeft, frame.height - kOverlayAboveBottom, overlay_text_, kOverlayColour);
}
