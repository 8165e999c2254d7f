// H.264 in MP4 through FFmpeg's libraries (libx264): BT.709 limited-range
// 4:2:0 made straight from the frame's palette indices, every packet one
// frame long, the index at the front (+faststart).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "tools/sim_cli/video_encoder.h"
#include "tools/sim_cli/yuv420.h"

namespace {

// FFmpeg's own messages are kept, not printed: the last error becomes part
// of the one line that reports a failure.
std::mutex log_mutex;
std::string last_library_error;

void keep_library_error(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const std::lock_guard<std::mutex> lock(log_mutex);
    last_library_error = line;
}

std::string library_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string message = text;
    const std::lock_guard<std::mutex> lock(log_mutex);
    if (!last_library_error.empty()) message += " (" + last_library_error + ")";
    last_library_error.clear();
    return message;
}

class Mp4Encoder : public VideoEncoder {
public:
    ~Mp4Encoder() override { close(); }

    bool open(int descriptor, const std::string& path, const VideoSpec& spec, std::string& error) override {
        // The index goes to the front of the file once every frame is in,
        // which takes a file that can be read back and rewritten by name.
        ::close(descriptor);
        if (path.empty()) return fail("an .mp4 file must be a regular file, not a stream", error);
        av_log_set_callback(keep_library_error);
        spec_ = spec;
        const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
        if (spec.width % 2 != 0 || spec.height % 2 != 0)
            return fail("H.264 in 4:2:0 needs an even width and height, not " + size, error);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) return fail("this FFmpeg has no libx264 encoder", error);
        int code = avformat_alloc_output_context2(&format_, nullptr, "mp4", path.c_str());
        if (code < 0) return fail(library_error(code), error);
        format_->flags |= AVFMT_FLAG_BITEXACT;  // no library versions in the file

        codec_ = avcodec_alloc_context3(codec);
        if (codec_ == nullptr) return fail("not enough memory", error);
        codec_->width = spec.width;
        codec_->height = spec.height;
        codec_->time_base = AVRational{1, spec.fps};
        codec_->framerate = AVRational{spec.fps, 1};
        codec_->sample_aspect_ratio = AVRational{1, 1};
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(codec_->priv_data, "preset", spec.preset.c_str(), 0);
        av_opt_set_double(codec_->priv_data, "crf", spec.crf, 0);
        code = avcodec_open2(codec_, codec, nullptr);
        if (code < 0) return fail("libx264 refuses " + size + ": " + library_error(code), error);

        stream_ = avformat_new_stream(format_, nullptr);
        if (stream_ == nullptr) return fail("not enough memory", error);
        code = avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (code < 0) return fail(library_error(code), error);
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;

        code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (code < 0) return fail("cannot open the file: " + library_error(code), error);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        code = avformat_write_header(format_, &options);
        av_dict_free(&options);
        if (code < 0) return fail(library_error(code), error);

        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (frame_ == nullptr || packet_ == nullptr) return fail("not enough memory", error);
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = spec.width;
        frame_->height = spec.height;
        frame_->color_range = AVCOL_RANGE_MPEG;
        frame_->colorspace = AVCOL_SPC_BT709;
        frame_->color_primaries = AVCOL_PRI_BT709;
        frame_->color_trc = AVCOL_TRC_BT709;
        code = av_frame_get_buffer(frame_, 0);
        if (code < 0) return fail(library_error(code), error);

        yuv_ = bt709_palette(spec.palette);
        return true;
    }

    bool add_frame(const IndexedFrame& frame, std::string& error) override {
        int code = av_frame_make_writable(frame_);
        if (code < 0) return fail(library_error(code), error);
        frame_to_yuv420(frame, yuv_, frame_->data[0], frame_->linesize[0], frame_->data[1], frame_->linesize[1],
                        frame_->data[2], frame_->linesize[2]);
        frame_->pts = frames_++;
        code = avcodec_send_frame(codec_, frame_);
        if (code < 0) return fail(library_error(code), error);
        return write_packets(error);
    }

    bool finish(std::string& error) override {
        const int code = avcodec_send_frame(codec_, nullptr);
        if (code < 0) return fail(library_error(code), error);
        if (!write_packets(error)) return false;
        const int written = av_write_trailer(format_);
        if (written < 0) return fail(library_error(written), error);
        const int closed = avio_closep(&format_->pb);
        if (closed < 0) return fail(library_error(closed), error);
        close();
        return true;
    }

private:
    // Everything the encoder has ready, into the file.
    bool write_packets(std::string& error) {
        for (;;) {
            int code = avcodec_receive_packet(codec_, packet_);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return fail(library_error(code), error);
            packet_->duration = 1;  // one frame; without it the last frame would have no length
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            code = av_interleaved_write_frame(format_, packet_);
            if (code < 0) return fail("cannot write the file: " + library_error(code), error);
        }
    }

    bool fail(const std::string& message, std::string& error) {
        error = message;
        close();
        return false;
    }
    void close() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (format_ != nullptr) {
            if (format_->pb != nullptr) avio_closep(&format_->pb);
            avformat_free_context(format_);
            format_ = nullptr;
        }
        stream_ = nullptr;
    }

    VideoSpec spec_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    Bt709Palette yuv_;
    int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<VideoEncoder> make_mp4_encoder() { return std::make_unique<Mp4Encoder>(); }
