// An endlessly looping, lossless animated WebP: exact colours, through
// libwebp's animation encoder, which stores each frame as the part that
// changed. That encoder keeps every encoded frame and gives the file only
// once the last is in, whole, in memory: nothing can be written as the
// frames come. What every WebP file begins with is written before the
// first frame instead, so that an output without room fails at once.
#include <malloc.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/sim_cli/video_encoder.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// The RIFF container's first four bytes, the same in every WebP file.
constexpr char kRiffTag[4] = {'R', 'I', 'F', 'F'};

class WebpEncoder : public VideoEncoder {
public:
    ~WebpEncoder() override { close(); }

    bool open(int descriptor, const std::string&, const VideoSpec& spec, std::string& error) override {
        spec_ = spec;
        file_ = fdopen(descriptor, "wb");
        if (file_ == nullptr) {
            ::close(descriptor);
            return fail("cannot open the file", error);
        }
        if (spec.width > WEBP_MAX_DIMENSION || spec.height > WEBP_MAX_DIMENSION) {
            error = "WebP holds at most " + std::to_string(WEBP_MAX_DIMENSION) + " pixels a side, not " +
                    std::to_string(spec.width) + "x" + std::to_string(spec.height);
            return false;
        }
        for (int i = 0; i < FramePalette::kSize; ++i) {
            const Colour c = spec.palette.colours[i];
            argb_[i] = kOpaque | colour_red(c) << 16 | colour_green(c) << 8 | colour_blue(c);
        }
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options)) return fail("libwebp does not match its headers", error);
        options.anim_params.loop_count = 0;  // for ever
        options.anim_params.bgcolor = kOpaque;
        options.allow_mixed = 0;  // lossless only
        if (!WebPConfigInit(&config_)) return fail("libwebp does not match its headers", error);
        config_.lossless = 1;
        config_.exact = 1;
        if (!WebPValidateConfig(&config_)) return fail("libwebp refuses the lossless settings", error);
        encoder_ = WebPAnimEncoderNew(spec.width, spec.height, &options);
        if (encoder_ == nullptr) return fail("libwebp refuses the size", error);
        return true;
    }

    bool start_writing(std::string& error) override {
        errno = 0;
        if (std::fwrite(kRiffTag, 1, sizeof kRiffTag, file_) != sizeof kRiffTag || std::fflush(file_) != 0)
            return fail(std::strerror(errno != 0 ? errno : EIO), error);
        written_ahead_ = sizeof kRiffTag;
        return true;
    }

    bool add_frame(const IndexedFrame& frame, std::string& error) override {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return fail("libwebp does not match its headers", error);
        picture.use_argb = 1;
        picture.width = spec_.width;
        picture.height = spec_.height;
        if (!WebPPictureAlloc(&picture)) return fail("not enough memory for a frame", error);
        const uint8_t* index = frame.pixels.data();
        for (int32_t y = 0; y < spec_.height; ++y) {
            uint32_t* row = picture.argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.argb_stride);
            for (int32_t x = 0; x < spec_.width; ++x) row[x] = argb_[*index++];
        }
        const int timestamp = static_cast<int>(frame_time(frames_, spec_.fps, 1000));
        const bool added = WebPAnimEncoderAdd(encoder_, &picture, timestamp, &config_) != 0;
        WebPPictureFree(&picture);
        if (!added) return fail(std::string("") + WebPAnimEncoderGetError(encoder_), error);
        ++frames_;
        return true;
    }

    bool finish(std::string& error) override {
        // The end of the last frame sets its duration.
        const int end = static_cast<int>(frame_time(frames_, spec_.fps, 1000));
        if (!WebPAnimEncoderAdd(encoder_, nullptr, end, nullptr))
            return fail(std::string("") + WebPAnimEncoderGetError(encoder_), error);
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(encoder_, &data))
            return fail(std::string("") + WebPAnimEncoderGetError(encoder_), error);
        // The encoded frames are in the file's bytes now: their memory goes
        // back to the system (as many small blocks, malloc would keep it)
        // before the file is written, which may wait long on a pipe.
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        malloc_trim(0);
        if (data.size < written_ahead_ || std::memcmp(data.bytes, kRiffTag, written_ahead_) != 0) {
            WebPDataClear(&data);
            return fail("libwebp made a file that is not RIFF", error);
        }
        const std::size_t rest = data.size - written_ahead_;
        const bool written = std::fwrite(data.bytes + written_ahead_, 1, rest, file_) == rest;
        WebPDataClear(&data);
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!written || !closed) return fail("cannot write the file", error);
        close();
        return true;
    }

private:
    bool fail(const std::string& message, std::string& error) {
        error = message;
        close();
        return false;
    }
    void close() {
        if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

    VideoSpec spec_;
    WebPConfig config_{};
    WebPAnimEncoder* encoder_ = nullptr;
    std::FILE* file_ = nullptr;
    uint32_t argb_[FramePalette::kSize] = {};
    int64_t frames_ = 0;
    std::size_t written_ahead_ = 0;  // bytes of the file's beginning written before the frames
};

}  // namespace

std::unique_ptr<VideoEncoder> make_webp_encoder() { return std::make_unique<WebpEncoder>(); }
