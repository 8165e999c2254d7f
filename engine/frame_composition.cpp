// The back surface and the composition of a frame: cleared, the spots
// stepped and drawn, the overlay printed, then copied to the screen.
#include <cstring>

#include "engine/saver_engine.h"

namespace {

constexpr uint32_t kOverlayColour = 0x0080FF80;  // red 128, green 255, blue 128
constexpr int32_t kOverlayLeft = 5;
constexpr int32_t kOverlayAboveBottom = 25;

// A blit that keeps reporting "still drawing" or a lost surface is given up
// after this many attempts, so that the lock is never held without end.
constexpr int kBlitAttempts = 64;

}  // namespace

void SaverEngine::create_back_surface() {
    const uint32_t width = rounded_up_to_4(placement.right - placement.left);
    const uint32_t height = rounded_up_to_4(placement.bottom - placement.top);
    back_surface = 0;
    if (platform.display.create_offscreen_surface(direct_draw, width, height, kCapsVideoMemory, back_surface) ==
        kDisplayOk)
        return;
    back_surface = 0;
    if (platform.display.create_offscreen_surface(direct_draw, width, height, kCapsSystemMemory, back_surface) !=
        kDisplayOk)
        back_surface = 0;
}

void SaverEngine::compose_frame(double dt) {
    // Without a back surface the run goes on with its clock, drawing nothing.
    if (back_surface == 0) return;
    DisplayServices& display = platform.display;
    if (display.is_lost(back_surface) == kSurfaceLost) display.restore(back_surface);
    ScreenRect client;
    if (!platform.windows.client_rect(render_window, client)) client = ScreenRect{};
    display.blit_fill(back_surface, client, 0);

    DeviceContext dc = 0;
    DisplayResult got = display.get_dc(back_surface, dc);
    if (got == kSurfaceLost) {
        display.restore(back_surface);
        got = display.get_dc(back_surface, dc);
    }
    // Without a device context nothing can be drawn; the simulation waits
    // for the next frame that has one.
    if (got != kDisplayOk || dc == 0) return;

    spot_field->advance_and_draw(platform.windows.canvas_for(dc), dt);
    if (overlay_text[0] != '\0' && parent_window == 0)
        platform.windows.draw_text(dc, kOverlayLeft, client.bottom - kOverlayAboveBottom, overlay_text,
                                   kOverlayColour);
    display.release_dc(back_surface, dc);
}

DisplayResult SaverEngine::blit_with_retries(const ScreenRect& dest, const ScreenRect& source) {
    DisplayResult result = kDisplayOk;
    for (int attempt = 0; attempt < kBlitAttempts; ++attempt) {
        result = platform.display.blit_copy(primary_surface, dest, back_surface, source);
        if (result == kStillDrawing) continue;
        if (result != kSurfaceLost) return result;
        // Either surface may have been lost; restore both before the next try.
        platform.display.restore(primary_surface);
        if (platform.display.is_lost(back_surface) == kSurfaceLost) platform.display.restore(back_surface);
    }
    return result;
}

void SaverEngine::copy_to_screen() {
    if (back_surface == 0 || primary_surface == 0) return;
    ScreenRect dest;
    if (!platform.windows.window_rect(render_window, dest)) return;
    const ScreenRect source{0, 0, dest.right - dest.left, dest.bottom - dest.top};
    blit_with_retries(dest, source);
}
