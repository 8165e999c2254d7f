#include "x11/x11_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "x11/x11_errors.h"

namespace {

bool visual_takes_xrgb(const Visual* visual, int depth) {
    return visual != nullptr && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

uint64_t back_image_pixels(int32_t width, int32_t height) {
    return uint64_t{rounded_up_to_4(width)} * rounded_up_to_4(height);
}

struct CompletionOf {
    int type;
    ShmSeg segment;
};

Bool is_completion_of(Display*, XEvent* event, XPointer wanted) {
    const CompletionOf& of = *reinterpret_cast<const CompletionOf*>(wanted);
    return event->type == of.type && reinterpret_cast<const XShmCompletionEvent*>(event)->shmseg == of.segment;
}

}  // namespace

ScreenRect bounded_drawing_area(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 ||
        (width <= kMaxBackImageSide && height <= kMaxBackImageSide &&
         back_image_pixels(width, height) <= kMaxBackImagePixels))
        return ScreenRect{0, 0, width, height};
    double scale = std::sqrt(static_cast<double>(kMaxBackImagePixels) /
                             (static_cast<double>(width) * static_cast<double>(height)));
    scale = std::min({scale, static_cast<double>(kMaxBackImageSide) / width,
                      static_cast<double>(kMaxBackImageSide) / height, 1.0});
    int32_t bounded_width = std::max(4, static_cast<int32_t>(width * scale) & ~3);
    int32_t bounded_height = std::max(4, static_cast<int32_t>(height * scale) & ~3);
    while (back_image_pixels(bounded_width, bounded_height) > kMaxBackImagePixels) {
        if (bounded_width >= bounded_height)
            bounded_width -= 4;
        else
            bounded_height -= 4;
    }
    return ScreenRect{0, 0, std::min(width, bounded_width), std::min(height, bounded_height)};
}

// ---------------------------------------------------------------------------
// The back image.

std::atomic<int> X11BackImage::live_{0};

std::unique_ptr<X11BackImage> X11BackImage::make(Display* display, Visual* visual, int depth, uint32_t width,
                                                 uint32_t height, bool shared) {
    if (display == nullptr || !visual_takes_xrgb(visual, depth) || width == 0 || height == 0 ||
        width > kMaxBackImageSide || height > kMaxBackImageSide ||
        uint64_t{width} * height > kMaxBackImagePixels)
        return nullptr;
    std::unique_ptr<X11BackImage> made(new X11BackImage(display));
    const bool ok = shared ? made->make_shared(visual, depth, width, height)
                           : made->make_plain(visual, depth, width, height);
    if (!ok) return nullptr;
    ++live_;
    return made;
}

bool X11BackImage::make_shared(Visual* visual, int depth, uint32_t width, uint32_t height) {
    if (!XShmQueryExtension(display_)) return false;
    XImage* image =
        XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_, width, height);
    if (image == nullptr) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    // A private segment: nothing is named, so any number of instances can run.
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    image->data = segment_.shmaddr;
    segment_.readOnly = False;
    bool attached = false;
    {
        XErrorTrap trap;
        attached = XShmAttach(display_, &segment_) != 0;
        XSync(display_, False);
        attached = attached && !trap.caught();
    }
    // Marked for removal at once: the segment goes when the last user detaches or dies.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(segment_.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    image_ = image;
    shared_ = true;
    completion_type_ = XShmGetEventBase(display_) + ShmCompletion;
    return true;
}

bool X11BackImage::make_plain(Visual* visual, int depth, uint32_t width, uint32_t height) {
    XImage* image =
        XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width, height, 32, 0);
    if (image == nullptr) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), height));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return false;
    }
    image_ = image;
    return true;
}

X11BackImage::~X11BackImage() {
    if (image_ == nullptr) return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        // The completions still queued go with the image: none stays behind
        // in the connection's queue.
        take_completions(INT32_MAX);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
    }
    XDestroyImage(image_);  // frees a plain image's pixels
    --live_;
}

void X11BackImage::put_part(Window window, GC gc, const ScreenRect& rect) {
    const int left = std::clamp(rect.left, 0, image_->width);
    const int right = std::clamp(rect.right, 0, image_->width);
    const int top = std::clamp(rect.top, 0, image_->height);
    const int bottom = std::clamp(rect.bottom, 0, image_->height);
    if (left >= right || top >= bottom) return;
    const unsigned width = static_cast<unsigned>(right - left), height = static_cast<unsigned>(bottom - top);
    if (shared_) {
        XShmPutImage(display_, window, gc, image_, left, top, left, top, width, height, True);
        ++puts_in_flight_;
    } else
        XPutImage(display_, window, gc, image_, left, top, left, top, width, height);
}

void X11BackImage::put_parts(Window window, GC gc, const std::vector<XRectangle>& parts) {
    if (parts.empty()) return;
    if (!shared_) {
        for (const XRectangle& p : parts)
            put_part(window, gc, ScreenRect{p.x, p.y, p.x + p.width, p.y + p.height});
        return;
    }
    // The server copies from shared memory only what the clip lets through.
    int left = parts[0].x, right = 0;
    for (const XRectangle& p : parts) {
        left = std::min<int>(left, p.x);
        right = std::max(right, p.x + p.width);
    }
    const int top = parts.front().y, bottom = parts.back().y + parts.back().height;
    XSetClipRectangles(display_, gc, 0, 0, const_cast<XRectangle*>(parts.data()), static_cast<int>(parts.size()),
                       YXBanded);
    XShmPutImage(display_, window, gc, image_, left, top, left, top, static_cast<unsigned>(right - left),
                 static_cast<unsigned>(bottom - top), True);
    ++puts_in_flight_;
    XSetClipMask(display_, gc, None);
}

void X11BackImage::flush() { XFlush(display_); }

int X11BackImage::take_completions(int most) {
    CompletionOf of{completion_type_, segment_.shmseg};
    XEvent event;
    int taken = 0;
    while (taken < most && XCheckIfEvent(display_, &event, is_completion_of, reinterpret_cast<XPointer>(&of)))
        ++taken;
    return taken;
}

void X11BackImage::wait_until_writable() {
    if (puts_in_flight_ == 0) return;
    // After a frame's pause the completion is usually waiting on the connection.
    puts_in_flight_ -= take_completions(puts_in_flight_);
    if (puts_in_flight_ == 0) return;
    // The server handles a connection's requests in order: once it has
    // answered a round trip, it has copied (or refused) every put before it.
    XSync(display_, False);
    take_completions(puts_in_flight_);
    puts_in_flight_ = 0;
}

// ---------------------------------------------------------------------------
// A run's presenter.

// Each frame clears what the frame before painted and sends the server the
// parts of the window where either painted: elsewhere both are black. The
// first frame clears and sends everything, and so does a repaint. A frame
// is sent without a round trip: the next one waits for the server's copy
// only before it writes its first pixel, after its step.
class X11Presenter final : public Presenter {
public:
    X11Presenter(X11Presenters& owner, Window window, const ScreenRect& area, std::unique_ptr<X11BackImage> image)
        : owner_(owner),
          display_(owner.display_),
          window_(window),
          width_(area.right - area.left),
          height_(area.bottom - area.top),
          gc_(XCreateGC(display_, window, 0, nullptr)),
          image_(std::move(image)) {
        owner_.current_ = this;
        if (!image_) return;
        XImage* back = image_->image();
        canvas_.set_target(reinterpret_cast<uint32_t*>(back->data), back->width, back->height,
                           static_cast<std::size_t>(back->bytes_per_line) / 4);
        // The image's pixels are not known yet: the first frame clears them all.
        changes_.resize(back->width, back->height);
        try {
            parts_.reserve(kMostSharedParts + 1);
        } catch (const std::exception&) {
            // Without the room every frame is sent whole.
        }
    }
    ~X11Presenter() override {
        if (owner_.current_ == this) owner_.current_ = nullptr;
        image_.reset();
        XFreeGC(display_, gc_);
    }
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    const X11BackImage* image() const { return image_.get(); }

    FrameStart begin_frame(FrameCanvas& frame) override {
        if (!image_) return FrameStart::cannot_draw;
        changes_.begin_frame();
        // The server may still be copying the last frame: the canvas waits
        // for it before it writes a pixel, so the step runs meanwhile.
        canvas_.track(&changes_.painted(), &changes_.painted_before(), image_.get());
        frame = FrameCanvas{&canvas_, width_, height_};
        return FrameStart::drawing;
    }
    void draw_text(int32_t x, int32_t y, const char* text, Colour colour) override;
    FrameShown show() override {
        if (!image_) return FrameShown::cannot_show;
        canvas_.prepare_pixels();
        if (!screen_shown_) return show_again();
        parts_.clear();
        bool too_many = false;
        changes_.changed().for_each_run([&](const ScreenRect& part) {
            // Only what the window shows of the image (its rounding to 4 is never shown).
            const int32_t right = std::min(part.right, width_), bottom = std::min(part.bottom, height_);
            if (part.left >= right || part.top >= bottom) return;
            if (parts_.size() == parts_.capacity()) {
                too_many = true;
                return;
            }
            parts_.push_back(XRectangle{static_cast<short>(part.left), static_cast<short>(part.top),
                                        static_cast<unsigned short>(right - part.left),
                                        static_cast<unsigned short>(bottom - part.top)});
        });
        // Past a number of parts, the whole costs the server less than the parts.
        if (too_many || parts_.size() > (image_->shared() ? kMostSharedParts : kMostParts)) return show_again();
        image_->put_parts(window_, gc_, parts_);
        image_->flush();
        return FrameShown::shown;
    }
    FrameShown show_again() override {
        if (!image_) return FrameShown::cannot_show;
        canvas_.prepare_pixels();
        image_->put_part(window_, gc_, ScreenRect{0, 0, width_, height_});
        image_->flush();
        screen_shown_ = true;
        return FrameShown::shown;
    }

private:
    // Parts put one by one (a plain image's pixels go through the
    // connection), and parts of one clipped put from shared memory.
    static constexpr std::size_t kMostParts = 256;
    static constexpr std::size_t kMostSharedParts = 8192;

    X11Presenters& owner_;
    Display* display_;
    const Window window_;
    const int32_t width_;
    const int32_t height_;
    const GC gc_;
    std::unique_ptr<X11BackImage> image_;
    PixelCanvas canvas_;
    ChangedTiles changes_;           // what the frame in the image and the one before painted
    std::vector<XRectangle> parts_;  // the parts the last show sent, as the server takes them
    bool screen_shown_ = false;  // the window has shown a whole frame
};

void X11Presenter::draw_text(int32_t x, int32_t y, const char* text, Colour colour) {
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return;
    // The text is drawn by the server into a one-bit pixmap with its default
    // font and read back; its set pixels take the colour.
    XFontStruct* font = XQueryFont(display_, XGContextFromGC(DefaultGC(display_, DefaultScreen(display_))));
    if (font == nullptr) return;
    const int width = std::max(1, XTextWidth(font, text, length));
    const int height = std::max(1, font->ascent + font->descent);
    const int ascent = font->ascent;
    XFreeFontInfo(nullptr, font, 1);
    const unsigned mask_width = static_cast<unsigned>(width);
    const unsigned mask_height = static_cast<unsigned>(height);
    const Pixmap mask = XCreatePixmap(display_, window_, mask_width, mask_height, 1);
    const GC gc = XCreateGC(display_, mask, 0, nullptr);
    XSetForeground(display_, gc, 0);
    XFillRectangle(display_, mask, gc, 0, 0, mask_width, mask_height);
    XSetForeground(display_, gc, 1);
    XDrawString(display_, mask, gc, 0, ascent, text, length);
    XImage* drawn = XGetImage(display_, mask, 0, 0, mask_width, mask_height, 1, ZPixmap);
    XFreeGC(display_, gc);
    XFreePixmap(display_, mask);
    if (drawn == nullptr) return;
    canvas_.prepare_pixels();
    changes_.painted().mark(x, y, static_cast<int64_t>(x) + width - 1, static_cast<int64_t>(y) + height - 1);
    const XImage* image = image_->image();
    const uint32_t pixel = xrgb_pixel(colour);
    for (int row = 0; row < height; ++row) {
        const int target_row = y + row;
        if (target_row < 0 || target_row >= image->height) continue;
        uint32_t* line = image_->row(target_row);
        for (int col = 0; col < width; ++col) {
            const int target_col = x + col;
            if (target_col >= 0 && target_col < image->width && XGetPixel(drawn, col, row) != 0)
                line[target_col] = pixel;
        }
    }
    XDestroyImage(drawn);
}

// ---------------------------------------------------------------------------
// The presenters.

X11Presenters::X11Presenters(Display* display, bool share_memory) : display_(display), share_memory_(share_memory) {
    install_x_error_handler();
}

void X11Presenters::set_window(Window window, Visual* visual, int depth) {
    window_ = window;
    visual_ = visual;
    depth_ = depth;
}

std::unique_ptr<Presenter> X11Presenters::open(WindowHandle window, const ScreenRect& area) {
    if (display_ == nullptr || window == 0 || static_cast<Window>(window) != window_) return nullptr;
    const uint32_t width = rounded_up_to_4(area.right - area.left);
    const uint32_t height = rounded_up_to_4(area.bottom - area.top);
    std::unique_ptr<X11BackImage> image;
    if (share_memory_) image = X11BackImage::make(display_, visual_, depth_, width, height, true);
    if (!image) image = X11BackImage::make(display_, visual_, depth_, width, height, false);
    // Without an image the run goes on, drawing nothing.
    return std::make_unique<X11Presenter>(*this, window_, area, std::move(image));
}

const X11BackImage* X11Presenters::current_image() const {
    return current_ != nullptr ? current_->image() : nullptr;
}
