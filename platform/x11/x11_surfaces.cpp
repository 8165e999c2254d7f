#include "platform/x11/x11_surfaces.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_errors.h"

namespace {

constexpr DisplayResult kDisplayFailed = 0x80004005u;  // E_FAIL

// The one DirectDraw object and clipper of a run: placeholders, X has neither.
constexpr uintptr_t kDirectDraw = 1;
constexpr uintptr_t kClipper = 1;

bool visual_takes_xrgb(const Visual* visual, int depth) {
    return visual != nullptr && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

uint64_t back_surface_pixels(int32_t width, int32_t height) {
    return uint64_t{rounded_up_to_4(width)} * rounded_up_to_4(height);
}

}  // namespace

ScreenRect bounded_drawing_area(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 ||
        (width <= kMaxBackSurfaceSide && height <= kMaxBackSurfaceSide &&
         back_surface_pixels(width, height) <= kMaxBackSurfacePixels))
        return ScreenRect{0, 0, width, height};
    double scale = std::sqrt(static_cast<double>(kMaxBackSurfacePixels) /
                             (static_cast<double>(width) * static_cast<double>(height)));
    scale = std::min({scale, static_cast<double>(kMaxBackSurfaceSide) / width,
                      static_cast<double>(kMaxBackSurfaceSide) / height, 1.0});
    int32_t bounded_width = std::max(4, static_cast<int32_t>(width * scale) & ~3);
    int32_t bounded_height = std::max(4, static_cast<int32_t>(height * scale) & ~3);
    while (back_surface_pixels(bounded_width, bounded_height) > kMaxBackSurfacePixels) {
        if (bounded_width >= bounded_height)
            bounded_width -= 4;
        else
            bounded_height -= 4;
    }
    return ScreenRect{0, 0, std::min(width, bounded_width), std::min(height, bounded_height)};
}

struct X11Surfaces::Surface {
    bool primary = false;
    GC gc = nullptr;             // primary: the window's graphics context
    XImage* image = nullptr;     // back surface
    XShmSegmentInfo shm{};       // back surface in shared memory: its segment
    bool shared = false;
};

X11Surfaces::X11Surfaces(Display* display, const SoftwarePens& pens, bool share_memory)
    : display_(display), share_memory_(share_memory), canvas_(pens) {
    install_x_error_handler();
}

X11Surfaces::~X11Surfaces() = default;

void X11Surfaces::set_window(Window window, Visual* visual, int depth) {
    window_ = window;
    visual_ = visual;
    depth_ = depth;
}

X11Surfaces::Surface* X11Surfaces::back(uintptr_t handle) const {
    Surface* surface = reinterpret_cast<Surface*>(handle);
    return surface != nullptr && !surface->primary && surface->image != nullptr ? surface : nullptr;
}

DisplayResult X11Surfaces::create_direct_draw(DirectDrawHandle& out) {
    out = display_ != nullptr && window_ != 0 ? kDirectDraw : 0;
    return out != 0 ? kDisplayOk : kDisplayFailed;
}

DisplayResult X11Surfaces::create_primary_surface(DirectDrawHandle, SurfaceHandle& out) {
    Surface* surface = new Surface;
    surface->primary = true;
    surface->gc = XCreateGC(display_, window_, 0, nullptr);
    out = reinterpret_cast<SurfaceHandle>(surface);
    return kDisplayOk;
}

DisplayResult X11Surfaces::create_clipper(DirectDrawHandle, ClipperHandle& out) {
    out = kClipper;
    return kDisplayOk;
}

bool X11Surfaces::make_shared_image(Surface& surface, uint32_t width, uint32_t height) {
    if (!share_memory_ || !XShmQueryExtension(display_)) return false;
    XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                    &surface.shm, width, height);
    if (image == nullptr) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    // A private segment: nothing is named, so any number of instances can run.
    surface.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (surface.shm.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    surface.shm.shmaddr = static_cast<char*>(shmat(surface.shm.shmid, nullptr, 0));
    if (surface.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(surface.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    image->data = surface.shm.shmaddr;
    surface.shm.readOnly = False;
    bool attached = false;
    {
        XErrorTrap trap;
        attached = XShmAttach(display_, &surface.shm) != 0;
        XSync(display_, False);
        attached = attached && !trap.caught();
    }
    // Marked for removal at once: the segment goes when the last user detaches or dies.
    shmctl(surface.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(surface.shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    surface.image = image;
    surface.shared = true;
    return true;
}

bool X11Surfaces::make_plain_image(Surface& surface, uint32_t width, uint32_t height) {
    XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, width,
                                 height, 32, 0);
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
    surface.image = image;
    return true;
}

DisplayResult X11Surfaces::create_offscreen_surface(DirectDrawHandle, uint32_t width, uint32_t height,
                                                    uint32_t caps, SurfaceHandle& out) {
    out = 0;
    if (!visual_takes_xrgb(visual_, depth_) || width == 0 || height == 0 || width > kMaxBackSurfaceSide ||
        height > kMaxBackSurfaceSide || uint64_t{width} * height > kMaxBackSurfacePixels)
        return kDisplayFailed;
    Surface* surface = new Surface;
    const bool made = caps == kCapsVideoMemory ? make_shared_image(*surface, width, height)
                                               : make_plain_image(*surface, width, height);
    if (!made) {
        delete surface;
        return kDisplayFailed;
    }
    ++live_back_surfaces_;
    out = reinterpret_cast<SurfaceHandle>(surface);
    return kDisplayOk;
}

DisplayResult X11Surfaces::blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                                     const ScreenRect& source_rect) {
    Surface* window = reinterpret_cast<Surface*>(dest);
    Surface* surface = back(source);
    if (window == nullptr || !window->primary || surface == nullptr) return kDisplayFailed;
    XImage* image = surface->image;
    const int x = std::clamp(source_rect.left, 0, image->width);
    const int y = std::clamp(source_rect.top, 0, image->height);
    const int width = std::min(source_rect.right, image->width) - x;
    const int height = std::min(source_rect.bottom, image->height) - y;
    if (width <= 0 || height <= 0) return kDisplayOk;
    if (surface->shared)
        XShmPutImage(display_, window_, window->gc, image, x, y, dest_rect.left, dest_rect.top,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
    else
        XPutImage(display_, window_, window->gc, image, x, y, dest_rect.left, dest_rect.top,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
    return kDisplayOk;
}

DisplayResult X11Surfaces::blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) {
    Surface* surface = back(dest);
    if (surface == nullptr) return kDisplayFailed;
    XImage* image = surface->image;
    const int left = std::clamp(rect.left, 0, image->width);
    const int right = std::clamp(rect.right, 0, image->width);
    const int top = std::clamp(rect.top, 0, image->height);
    const int bottom = std::clamp(rect.bottom, 0, image->height);
    for (int row = top; row < bottom; ++row) {
        uint32_t* line =
            reinterpret_cast<uint32_t*>(image->data + static_cast<std::size_t>(row) * image->bytes_per_line);
        std::fill(line + left, line + right, pixel);
    }
    return kDisplayOk;
}

DisplayResult X11Surfaces::get_dc(SurfaceHandle surface, DeviceContext& out) {
    out = back(surface) != nullptr ? surface : 0;
    return out != 0 ? kDisplayOk : kDisplayFailed;
}

void X11Surfaces::release_surface(SurfaceHandle handle) {
    Surface* surface = reinterpret_cast<Surface*>(handle);
    if (surface == nullptr) return;
    if (surface->primary) {
        XFreeGC(display_, surface->gc);
    } else if (surface->image != nullptr) {
        if (surface->shared) {
            XShmDetach(display_, &surface->shm);
            XSync(display_, False);
            shmdt(surface->shm.shmaddr);
            surface->image->data = nullptr;
        }
        XDestroyImage(surface->image);  // frees a plain image's pixels
        --live_back_surfaces_;
    }
    delete surface;
}

DotCanvas& X11Surfaces::canvas_for(DeviceContext dc) {
    Surface* surface = back(dc);
    if (surface == nullptr) {
        canvas_.set_target(nullptr, 0, 0, 0);
    } else {
        XImage* image = surface->image;
        canvas_.set_target(reinterpret_cast<uint32_t*>(image->data), image->width, image->height,
                           static_cast<std::size_t>(image->bytes_per_line) / 4);
    }
    return canvas_;
}

void X11Surfaces::draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) {
    Surface* surface = back(dc);
    const int length = static_cast<int>(std::strlen(text));
    if (surface == nullptr || length == 0) return;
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
    XImage* image = surface->image;
    const uint32_t pixel = xrgb_pixel(colour);
    for (int row = 0; row < height; ++row) {
        const int target_row = y + row;
        if (target_row < 0 || target_row >= image->height) continue;
        uint32_t* line =
            reinterpret_cast<uint32_t*>(image->data + static_cast<std::size_t>(target_row) * image->bytes_per_line);
        for (int col = 0; col < width; ++col) {
            const int target_col = x + col;
            if (target_col >= 0 && target_col < image->width && XGetPixel(drawn, col, row) != 0)
                line[target_col] = pixel;
        }
    }
    XDestroyImage(drawn);
}

const XImage* X11Surfaces::back_image(SurfaceHandle surface) const {
    const Surface* found = back(surface);
    return found != nullptr ? found->image : nullptr;
}

bool X11Surfaces::in_shared_memory(SurfaceHandle surface) const {
    const Surface* found = back(surface);
    return found != nullptr && found->shared;
}
