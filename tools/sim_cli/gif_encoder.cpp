// An endlessly looping GIF with one fixed palette: every colour a frame can
// hold, so the frames are exact without quantising or dithering. After the
// first frame, each frame is only the rectangle that changed, with the
// pixels that kept their colour left transparent.
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <vector>

#include "tools/sim_cli/video_encoder.h"

namespace {

constexpr int kTransparent = FramePalette::kSize;  // the palette index no frame pixel uses
constexpr int kMapSize = 64;                       // the power of two that holds the palette and it
static_assert(kTransparent < kMapSize);

class GifEncoder : public VideoEncoder {
public:
    ~GifEncoder() override { close(); }

    bool open(int descriptor, const std::string&, const VideoSpec& spec, std::string& error) override {
        spec_ = spec;
        int code = 0;
        gif_ = EGifOpenFileHandle(descriptor, &code);
        if (gif_ == nullptr) {
            ::close(descriptor);
            return fail_with(code, error);
        }
        EGifSetGifVersion(gif_, true);
        GifColorType colours[kMapSize] = {};
        for (int i = 0; i < FramePalette::kSize; ++i) {
            colours[i].Red = static_cast<GifByteType>(colour_red(spec.palette.colours[i]));
            colours[i].Green = static_cast<GifByteType>(colour_green(spec.palette.colours[i]));
            colours[i].Blue = static_cast<GifByteType>(colour_blue(spec.palette.colours[i]));
        }
        ColorMapObject* map = GifMakeMapObject(kMapSize, colours);
        if (map == nullptr) return fail_with(E_GIF_ERR_NOT_ENOUGH_MEM, error);
        const int described = EGifPutScreenDesc(gif_, spec.width, spec.height, 8, FramePalette::kBackground, map);
        GifFreeMapObject(map);
        if (described == GIF_ERROR) return fail(error);
        // The application extension that makes viewers loop: loop count 0, for ever.
        static const GifByteType kLooping[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof kLooping, kLooping) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            return fail(error);
        previous_.assign(static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height), 0);
        row_.resize(static_cast<std::size_t>(spec.width));
        return true;
    }

    bool add_frame(const IndexedFrame& frame, std::string& error) override {
        const int32_t width = spec_.width;
        int32_t left = 0, top = 0, right = width - 1, bottom = spec_.height - 1;
        const bool delta = frames_ > 0;
        if (delta && !changed_rectangle(frame, left, top, right, bottom)) {
            left = top = right = bottom = 0;  // nothing changed: one transparent pixel
        }
        const int delay = static_cast<int>(frame_time(frames_ + 1, spec_.fps, 100) - frame_time(frames_, spec_.fps, 100));
        GraphicsControlBlock control = {};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = delta ? kTransparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
            return fail(error);
        const int32_t columns = right - left + 1;
        if (EGifPutImageDesc(gif_, left, top, columns, bottom - top + 1, false, nullptr) == GIF_ERROR)
            return fail(error);
        for (int32_t y = top; y <= bottom; ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(left);
            for (int32_t x = 0; x < columns; ++x) {
                const uint8_t now = frame.pixels[start + static_cast<std::size_t>(x)];
                const bool kept = delta && now == previous_[start + static_cast<std::size_t>(x)];
                row_[static_cast<std::size_t>(x)] = kept ? static_cast<GifPixelType>(kTransparent) : now;
            }
            if (EGifPutLine(gif_, row_.data(), columns) == GIF_ERROR) return fail(error);
        }
        previous_ = frame.pixels;
        ++frames_;
        return true;
    }

    bool finish(std::string& error) override {
        int code = 0;
        errno = 0;
        const int closed = EGifCloseFile(gif_, &code);
        gif_ = nullptr;
        if (closed == GIF_ERROR) {
            // The last buffered bytes are written as the file closes: a full
            // disk shows here, and the system's reason says more than giflib's.
            if (code == E_GIF_ERR_CLOSE_FAILED && errno != 0) {
                error = std::strerror(errno);
                return false;
            }
            return fail_with(code, error);
        }
        return true;
    }

private:
    // The smallest rectangle holding every pixel that differs from the last
    // frame; false when none does.
    bool changed_rectangle(const IndexedFrame& frame, int32_t& left, int32_t& top, int32_t& right,
                           int32_t& bottom) const {
        const int32_t width = spec_.width;
        left = width;
        top = spec_.height;
        right = -1;
        bottom = -1;
        for (int32_t y = 0; y < spec_.height; ++y) {
            const uint8_t* now = frame.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            const uint8_t* before = previous_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            int32_t first = 0;
            while (first < width && now[first] == before[first]) ++first;
            if (first == width) continue;
            int32_t last = width - 1;
            while (now[last] == before[last]) --last;
            if (top > y) top = y;
            bottom = y;
            if (left > first) left = first;
            if (right < last) right = last;
        }
        return bottom >= 0;
    }

    bool fail(std::string& error) { return fail_with(gif_ != nullptr ? gif_->Error : 0, error); }
    bool fail_with(int code, std::string& error) {
        const char* text = GifErrorString(code);
        error = (text != nullptr ? text : "cannot write the file");
        close();
        return false;
    }
    void close() {
        if (gif_ == nullptr) return;
        int code = 0;
        EGifCloseFile(gif_, &code);
        gif_ = nullptr;
    }

    VideoSpec spec_;
    GifFileType* gif_ = nullptr;
    std::vector<uint8_t> previous_;
    std::vector<GifPixelType> row_;
    int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<VideoEncoder> make_gif_encoder() { return std::make_unique<GifEncoder>(); }
