// x11-floor [SPOTS [PUT]]: the least a client that shows SPOTS moving spots
// at 60 frames a second does on X11, for comparing the X11 program's cost
// with (bench/x11_cpu_cost.py runs it). Each frame it sleeps to the frame's
// time, takes the server's completion of the last put, writes SPOTS squares
// of 14 x 14 pixels (each a pixel over from the frame before) into a shared
// 1920 x 1080 image and, where PUT is not 0, puts those squares on the root
// window in one request clipped to them. SPOTS 0 sleeps and wakes only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSide = 14, kSwing = 66;
constexpr long kFrameNs = 16666667;

}  // namespace

int main(int argc, char** argv) {
    const int spots = argc > 1 ? std::atoi(argv[1]) : 50;
    const bool put = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || spots < 0 || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "x11-floor: no display with MIT-SHM, or a negative count\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                    &segment, kWidth, kHeight);
    if (image == nullptr || image->bits_per_pixel != 32) return 1;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    if (segment.shmid < 0) return 1;
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    if (!XShmAttach(display, &segment)) return 1;
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    const GC gc = XCreateGC(display, root, 0, nullptr);
    const int completion = XShmGetEventBase(display) + ShmCompletion;

    std::vector<int> xs, ys;
    for (int i = 0; i < spots; ++i) {
        // Within the frame however far a spot swings (64 pixels each way).
        xs.push_back(kSwing + (i * 397) % (kWidth - 2 * kSwing - kSide));
        ys.push_back((i * 211) % (kHeight - kSide));
    }
    std::vector<XRectangle> parts;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    int in_flight = 0;
    for (uint32_t frame = 0;; ++frame) {
        next.tv_nsec += kFrameNs;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        XEvent event;
        while (in_flight > 0 && XCheckTypedEvent(display, completion, &event)) --in_flight;
        if (in_flight > 0) {
            XSync(display, False);
            while (XCheckTypedEvent(display, completion, &event)) {
            }
            in_flight = 0;
        }
        parts.clear();
        for (int i = 0; i < spots; ++i) {
            xs[static_cast<std::size_t>(i)] += (frame & 64) != 0 ? 1 : -1;
            const int x = xs[static_cast<std::size_t>(i)], y = ys[static_cast<std::size_t>(i)];
            for (int row = 0; row < kSide; ++row) {
                uint32_t* pixels = reinterpret_cast<uint32_t*>(image->data + static_cast<std::size_t>(y + row) *
                                                                                 image->bytes_per_line);
                for (int column = 0; column < kSide; ++column) pixels[x + column] = frame * 2654435761u;
            }
            parts.push_back(XRectangle{static_cast<short>(x - 1), static_cast<short>(y), kSide + 2, kSide});
        }
        if (!put || parts.empty()) continue;
        XSetClipRectangles(display, gc, 0, 0, parts.data(), static_cast<int>(parts.size()), Unsorted);
        XShmPutImage(display, root, gc, image, 0, 0, 0, 0, kWidth, kHeight, True);
        ++in_flight;
        XSetClipMask(display, gc, None);
        XFlush(display);
    }
}
