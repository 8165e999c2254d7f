// Reads the frame rate the saver shows in its overlay ("FPS: N", bottom left
// of the screen in the overlay's green) off the root window of $DISPLAY,
// every half second for a number of seconds, and prints each figure read and
// their median. The figures are recognised by drawing every text "FPS: 0" to
// "FPS: 999" with the server's default font, as the saver does, and
// comparing the pixels.
//
//   x11-overlay-fps [SECONDS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kOverlayLeft = 5;
constexpr int kOverlayAboveBottom = 25;
constexpr unsigned long kOverlayPixel = 0x80FF80;

struct Text {
    int value;
    int width;
    std::vector<bool> set;  // width x height, row by row
};

struct OverlayFont {
    int ascent = 0, height = 0;
    XFontStruct* info = nullptr;
};

Text draw(Display* display, Window root, const OverlayFont& font, int value) {
    const std::string text = "FPS: " + std::to_string(value);
    const int width = XTextWidth(font.info, text.c_str(), static_cast<int>(text.size()));
    const Pixmap mask = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(font.height), 1);
    const GC gc = XCreateGC(display, mask, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, mask, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(font.height));
    XSetForeground(display, gc, 1);
    XDrawString(display, mask, gc, 0, font.ascent, text.c_str(), static_cast<int>(text.size()));
    XImage* image = XGetImage(display, mask, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(font.height), 1,
                              ZPixmap);
    Text drawn{value, width, {}};
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < width; ++x) drawn.set.push_back(XGetPixel(image, x, y) != 0);
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, mask);
    return drawn;
}

// The figure shown now, or -1 where no text matches.
int read_figure(Display* display, Window root, int screen_height, const OverlayFont& font, const std::vector<Text>& texts,
                int widest) {
    XImage* image = XGetImage(display, root, kOverlayLeft, screen_height - kOverlayAboveBottom,
                              static_cast<unsigned>(widest + 2), static_cast<unsigned>(font.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return -1;
    int found = -1;
    for (const Text& t : texts) {
        bool same = true;
        for (int y = 0; y < font.height && same; ++y)
            for (int x = 0; x < widest + 2 && same; ++x) {
                const bool lit = (XGetPixel(image, x, y) & 0xFFFFFF) == kOverlayPixel;
                same = lit == (x < t.width && t.set[static_cast<std::size_t>(y * t.width + x)]);
            }
        if (same) {
            found = t.value;
            break;
        }
    }
    XDestroyImage(image);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11-overlay-fps: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    OverlayFont font;
    font.info = XQueryFont(display, XGContextFromGC(DefaultGC(display, screen)));
    if (font.info == nullptr) return 1;
    font.ascent = font.info->ascent;
    font.height = font.info->ascent + font.info->descent;
    std::vector<Text> texts;
    int widest = 0;
    for (int value = 0; value < 1000; ++value) {
        texts.push_back(draw(display, root, font, value));
        widest = std::max(widest, texts.back().width);
    }
    std::vector<int> figures;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const int figure = read_figure(display, root, DisplayHeight(display, screen), font, texts, widest);
        std::printf("%d\n", figure);
        std::fflush(stdout);
        if (figure >= 0) figures.push_back(figure);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (figures.empty()) {
        std::printf("median: none read\n");
        return 1;
    }
    std::sort(figures.begin(), figures.end());
    std::printf("median: %d\n", figures[figures.size() / 2]);
    XFreeFontInfo(nullptr, font.info, 1);
    XCloseDisplay(display);
    return 0;
}
