// An endlessly looping, lossless animated WebP: exact colours, through
// libwebp's animation encoder, which stores each frame as the part that
// changed.
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>

#include "tools/sim_cli/video_encoder.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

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
        const bool written = std::fwrite(data.bytes, 1, data.size, file_) == data.size;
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
};

}  // namespace

std::unique_ptr<VideoEncoder> make_webp_encoder() { return std::make_unique<WebpEncoder>(); }
