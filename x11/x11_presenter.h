#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/presenter.h"
#include "sim/screen_rect.h"
#include "software/changed_tiles.h"
#include "software/software_canvas.h"
#include "software/surface_gate.h"

// The largest back image: 2^26 pixels (8192 x 8192, 256 MB), twice the
// area of an 8K screen, so that no screen or monitor is ever drawn smaller,
// while a window resized far beyond any screen (X allows 65535 a side:
// 17 GB of pixels) takes a bounded share of memory. No side is longer than
// 32768, the reach of the protocol's coordinates.
constexpr uint64_t kMaxBackImagePixels = uint64_t{1} << 26;
constexpr int32_t kMaxBackImageSide = 32768;

// The area a run draws in a window of that size, from its top left corner:
// the whole window, or where the back image (each side rounded up to 4)
// would pass the bounds, the largest area of nearly the window's shape, in
// multiples of 4, within them.
ScreenRect bounded_drawing_area(int32_t width, int32_t height);

// A frame's pixels on the client side: an XImage of 32-bit pixels
// (0x00RRGGBB) in an MIT-SHM segment shared with the server, put on the
// window with XShmPutImage, or in the program's own memory, sent with
// XPutImage.
//
// The server copies a shared image's pixels when it comes to the put, after
// the call has returned: it reports each copy with a completion event, and
// the pixels are not written again before that (wait_until_writable). A
// plain image's pixels are in the request once the call returns.
class X11BackImage final : public SurfaceGate {
public:
    // Null when no such image can be had: a side of 0 or past the bounds, a
    // visual other than 24- or 32-bit TrueColor with 8-bit red, green and
    // blue, or (shared) a server without the extension or that cannot attach
    // the segment (a remote display).
    static std::unique_ptr<X11BackImage> make(Display* display, Visual* visual, int depth, uint32_t width,
                                              uint32_t height, bool shared);
    ~X11BackImage();
    X11BackImage(const X11BackImage&) = delete;
    X11BackImage& operator=(const X11BackImage&) = delete;

    XImage* image() const { return image_; }
    bool shared() const { return shared_; }
    uint32_t* row(int y) const {
        return reinterpret_cast<uint32_t*>(image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line);
    }
    // Puts rect of the image, clipped to it, at the same place in the
    // window.
    void put_part(Window window, GC gc, const ScreenRect& rect);
    // Puts the parts (side by side in rows of equal height, the rows top
    // to bottom, none past the image) at the same places in the window:
    // in one request clipped to them where the image is shared, one a part
    // otherwise.
    void put_parts(Window window, GC gc, const std::vector<XRectangle>& parts);
    // Sends the puts to the server, without waiting for it.
    void flush();
    // Returns once the server has copied every put of a shared image: at
    // once where their completions have come, else after a round trip (a
    // put the server refused reports no completion).
    void wait_until_writable() override;
    // Puts of a shared image whose completion has not been seen yet.
    int puts_in_flight() const { return puts_in_flight_; }

    // Images alive in the process.
    static int live() { return live_.load(); }

private:
    explicit X11BackImage(Display* display) : display_(display) {}
    bool make_shared(Visual* visual, int depth, uint32_t width, uint32_t height);
    bool make_plain(Visual* visual, int depth, uint32_t width, uint32_t height);
    // Takes from the connection's queue the completions of this image's puts
    // that have come, without blocking; at most `most`.
    int take_completions(int most);

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    int completion_type_ = 0;
    int puts_in_flight_ = 0;
    static std::atomic<int> live_;
};

class X11Presenter;

// The presenters of runs on X11, over the drawing connection: each run
// draws with the shared software rasteriser into a back image of the
// placement's size rounded up to 4, in shared memory where the server takes
// it (unless share_memory is false), else in the program's own, and puts it
// on the run's window. The window needs a 24- or 32-bit TrueColor visual with
// 8-bit red, green and blue; on others the run draws nothing.
//
// Used under the engine's lock only (render thread and the repaint), on a
// connection of its own: the program's event loop never reads from it.
class X11Presenters final : public Presenters {
public:
    explicit X11Presenters(Display* display, bool share_memory = true);

    // The visual and depth of the window the next run shows in.
    void set_window(Window window, Visual* visual, int depth);

    std::unique_ptr<Presenter> open(WindowHandle window, const ScreenRect& area) override;

    // The back image of the run shown now (null: none), under the engine's lock.
    const X11BackImage* current_image() const;

private:
    friend class X11Presenter;

    Display* display_;
    bool share_memory_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    X11Presenter* current_ = nullptr;
};
