#pragma once
#include <cstdint>
#include <memory>

#include "engine/run_windows.h"
#include "sim/colour.h"
#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"

// How the drawing of a frame begins.
enum class FrameStart {
    drawing,      // the canvas is cleared to black and takes the frame
    not_now,      // nothing can be drawn this frame: try again on the next
    cannot_draw,  // the run has nothing to draw into: it goes on with its clock alone
};

// How showing a frame went.
enum class FrameShown {
    shown,
    not_now,      // the display would not take it now: the next frame tries again
    cannot_show,  // the run has nothing to show
};

// The frame begun: a canvas of the frame's size, and that size.
struct FrameCanvas {
    DotCanvas* canvas = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// What a display makes of a field's ramp to draw its dots (GDI's pens),
// kept by the engine for as long as the field keeps that ramp: from the
// field's prepare to its next one, or to the end of the field, beyond the
// run whose presenter made it. What it holds goes with it.
class KeptRamp {
public:
    virtual ~KeptRamp() = default;
};

// How one run shows its frames in its window, from the display's set-up to
// its release (the destructor). Used under the engine's lock only: by the
// render thread, and by the main thread for a repaint.
class Presenter {
public:
    virtual ~Presenter() = default;
    // The run's field is prepared with `ramp`, before its first frame:
    // returns what the display keeps of it to draw (null: nothing), made
    // once `kept`, what it kept of the field's ramp before (or null), is
    // gone. The engine keeps it until the field's next prepare or its end.
    virtual std::unique_ptr<KeptRamp> keep_ramp(const DotRamp& /*ramp*/, std::unique_ptr<KeptRamp> kept) {
        kept.reset();
        return nullptr;
    }
    // The frame's drawing begins; on drawing, frame holds the canvas.
    virtual FrameStart begin_frame(FrameCanvas& frame) = 0;
    // Transparent text in a colour, its top left corner at (x, y) of the
    // frame begun; only after a begin_frame that gave drawing.
    virtual void draw_text(int32_t x, int32_t y, const char* text, Colour colour) = 0;
    // The frame's drawing is done: puts the last frame drawn on the screen.
    virtual FrameShown show() = 0;
    // The window needs repainting: the last frame shown is shown again.
    virtual FrameShown show_again() = 0;
    // Whether the frame just shown waited for the display to call for it (a
    // display that paces the frames itself, as Wayland's frame callbacks
    // do): where frames then come at nearly the target rate or slower, the
    // engine sleeps none of its own, which would only delay the next frame.
    virtual bool waited_for_display() const { return false; }
};

// Sets up the display of each run.
class Presenters {
public:
    virtual ~Presenters() = default;
    // Render thread, under the engine's lock: the presenter of a run in
    // window over area (the run's placement), or null when the display
    // cannot be set up for it, and the run shows nothing.
    virtual std::unique_ptr<Presenter> open(WindowHandle window, const ScreenRect& area) = 0;
};
