/*
 * Turns a finished animation into plain RGB pictures and the facts its container states, so that
 * tests can compare both with what they expect. read_gif composites the frames itself on one
 * canvas, read_webp gets them composited from the library, and read_mp4 passes packets through a
 * decoder and a scaler. A result starts with ok false, and a failure part of the way can leave
 * earlier frames in it, so callers must look at ok before they use the frames. mean_squared_error
 * then gives a distance between two pictures for formats that do not keep pixels exactly.
 */
#include "tests/sim_cli/media_readers.h"

#include <gif_lib.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The loop count sits in the block after the NETSCAPE2.0 leader, as a 1 and then two bytes, low
// byte first: 1 0 0 loops for ever, 1 5 0 plays a set number of times. The first leader found
// decides, and an image without one gives false.
bool is_netscape_loop_for_ever(const SavedImage& image) {
    // Stops one short of the end, because a leader in last place has no data block to read after
    // it.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& leader = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        // The length is tested first, so memcmp reads 11 bytes only from a block that has them.
        if (leader.Function != APPLICATION_EXT_FUNC_CODE || leader.ByteCount != 11 ||
            std::memcmp(leader.Bytes, "NETSCAPE2.0", 11) != 0)
            continue;
        return data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    return false;
}

}  // namespace

GifRead read_gif(const std::string& path) {
    GifRead result;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        result.error = GifErrorString(code);
        return result;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        // The message has to be fetched before the close, which frees gif.
        result.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    // One canvas, black at first, serves all frames, so each frame is drawn over what the earlier
    // ones left. The cast comes first so that the product is worked out in size_t and not in int.
    RgbPicture canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    result.ok = gif->ImageCount > 0;
    // The looping extension stands ahead of the first picture, so the library stores it with image
    // 0. That image exists only when ok is true.
    if (result.ok) result.loops_for_ever = is_netscape_loop_for_ever(gif->SavedImages[0]);
    for (int i = 0; i < gif->ImageCount && result.ok; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control = {};
        // A zero here would make colour index 0 see-through; this value matches no index, so a
        // frame without a control block draws all its pixels.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own colour map takes precedence over the file's shared one.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        // Only frames that stay in place after their time are accepted, since the canvas is
        // carried over as it is. The bounds test keeps the writes below inside the canvas: on a
        // screen 100 wide, Left 60 and Width 50 reach 110 and are refused.
        if (map == nullptr || d.Left < 0 || d.Top < 0 || d.Left + d.Width > gif->SWidth ||
            d.Top + d.Height > gif->SHeight || d.Interlace ||
            (control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED)) {
            result.error = "frame " + std::to_string(i) + " is not one this reader composites";
            result.ok = false;
            break;
        }
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent pixel leaves the colour from the frames before.
                if (index == control.TransparentColor) continue;
                // A bad index does not end the two pixel loops, so this frame is still appended;
                // the false ok then ends the loop over frames.
                if (index >= map->ColorCount) {
                    result.error = "a pixel outside the colour map";
                    result.ok = false;
                    continue;
                }
                // On a screen 10 wide, a frame at Left 2 and Top 1 puts its pixel x 3, y 0 at (1 *
                // 10 + 2 + 3) * 3 = 45.
                uint8_t* p = &canvas[(static_cast<std::size_t>(d.Top + y) * gif->SWidth + d.Left + x) * 3];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
            }
        result.delays.push_back(control.DelayTime);
        // Copied and not moved, as the next frame is drawn over the same canvas.
        result.frames.push_back(canvas);
    }
    DGifCloseFile(gif, &code);
    return result;
}

// Reads the whole file into memory and lets the library composite it. An unreadable file gives no
// bytes, the decoder then comes back null, and ok stays false.
WebpRead read_webp(const std::string& path) {
    WebpRead result;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return result;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only points at the bytes, so they must outlive the decoder, which is deleted before they go.
    const WebPData data = {bytes.data(), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return result;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        result.ok = true;
        result.width = static_cast<int32_t>(info.canvas_width);
        result.height = static_cast<int32_t>(info.canvas_height);
        result.loop_count = info.loop_count;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* rgba = nullptr;
            int end_time = 0;
            // The returned pixels belong to the decoder and last only until its next call, hence
            // the copy below.
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &end_time)) {
                result.ok = false;
                break;
            }
            RgbPicture rgb;
            rgb.reserve(static_cast<std::size_t>(result.width) * result.height * 3);
            for (std::size_t p = 0; p < static_cast<std::size_t>(result.width) * result.height; ++p) {
                // Drops the alpha byte: pixel 2 copies bytes 8 to 10, and byte 11 is only tested.
                // One alpha below 255 clears opaque for the whole file.
                rgb.insert(rgb.end(), rgba + p * 4, rgba + p * 4 + 3);
                if (rgba[p * 4 + 3] != 255) result.opaque = false;
            }
            result.frames.push_back(std::move(rgb));
            // Times count from the start of the animation, so three frames of 40 ms give 40, 80
            // and 120.
            result.end_times.push_back(end_time);
        }
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

namespace {

// The top-level boxes of an MP4 file in order: true when "moov" comes before "mdat".
bool index_before_media(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        // The size is big-endian and includes its own 8-byte header, so 0 0 0 32 leads to the next
        // box 32 bytes on.
        uint64_t size = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) | (uint64_t{bytes[at + 2]} << 8) |
                        bytes[at + 3];
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (type == "moov") return true;
        if (type == "mdat") return false;
        // Sizes 0 and 1 have special meanings in MP4 and are not followed; a 0 would also keep the
        // loop in place for ever. The type is tested first, so an "mdat" with such a size is still
        // recognised.
        if (size < 8) return false;
        at += size;
    }
    return false;
}

// Owns the FFmpeg objects, so that each early return in read_mp4 frees what exists by then; the
// free functions accept members that are still null. A copy would free them twice, so it is passed
// by reference.
struct Mp4Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    ~Mp4Decoding() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Collects all the frames the decoder has ready. It runs after each packet and once more after the
// flush; "needs more input" and "end of stream" both mean that nothing is left for now, and count
// as success.
bool take_frames(Mp4Decoding& d, Mp4Read& result) {
    for (;;) {
        const int code = avcodec_receive_frame(d.codec, d.frame);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return false;
        // Made once from the first frame, so later frames must share its size and pixel format.
        if (d.scaler == nullptr) {
            d.scaler = sws_getContext(d.frame->width, d.frame->height, static_cast<AVPixelFormat>(d.frame->format),
                                      d.frame->width, d.frame->height, AV_PIX_FMT_RGB24,
                                      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
            if (d.scaler == nullptr) return false;
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            // The 0 marks the source as limited range and the 1 the result as full range.
            // Brightness stays at 0, while contrast and saturation are 1.0 in 16.16 fixed point.
            // Without this call swscale would use its default BT.601 matrix and shift the colours.
            sws_setColorspaceDetails(d.scaler, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        }
        RgbPicture rgb(static_cast<std::size_t>(d.frame->width) * d.frame->height * 3);
        uint8_t* target[1] = {rgb.data()};
        const int stride[1] = {d.frame->width * 3};
        sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, target, stride);
        result.frames.push_back(std::move(rgb));
    }
}

}  // namespace

Mp4Read read_mp4(const std::string& path) {
    Mp4Read result;
    Mp4Decoding d;
    // This level holds for the whole process, not just for this file.
    av_log_set_level(AV_LOG_ERROR);
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) {
        result.error = "not a file FFmpeg opens";
        return result;
    }
    if (avformat_find_stream_info(d.format, nullptr) < 0 || d.format->nb_streams != 1) {
        result.error = "not one stream";
        return result;
    }
    const AVStream* stream = d.format->streams[0];
    const AVCodecParameters* p = stream->codecpar;
    result.codec = avcodec_get_name(p->codec_id);
    result.width = p->width;
    result.height = p->height;
    result.fps_num = stream->avg_frame_rate.num;
    result.fps_den = stream->avg_frame_rate.den;
    result.frame_count = stream->nb_frames;
    result.duration = stream->duration;
    result.file_duration_us = d.format->duration;
    result.time_base_num = stream->time_base.num;
    result.time_base_den = stream->time_base.den;
    // All three tags must agree. They are only reported: take_frames converts as BT.709 limited
    // range whatever the file says.
    result.bt709 = p->color_space == AVCOL_SPC_BT709 && p->color_primaries == AVCOL_PRI_BT709 &&
                   p->color_trc == AVCOL_TRC_BT709;
    result.limited_range = p->color_range == AVCOL_RANGE_MPEG;
    result.index_first = index_before_media(path);

    const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
    d.codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (d.codec == nullptr || d.packet == nullptr || d.frame == nullptr ||
        avcodec_parameters_to_context(d.codec, p) < 0 || avcodec_open2(d.codec, decoder, nullptr) < 0) {
        result.error = "no decoder";
        return result;
    }
    while (av_read_frame(d.format, d.packet) >= 0) {
        const int sent = avcodec_send_packet(d.codec, d.packet);
        // Released before the result is looked at, so the packet is free for the next read on
        // either path.
        av_packet_unref(d.packet);
        if (sent < 0 || !take_frames(d, result)) {
            result.error = "a packet does not decode";
            return result;
        }
    }
    // A null packet tells the decoder that the input is over. It may hold frames back for
    // reordering, and without this the last ones would be missing.
    avcodec_send_packet(d.codec, nullptr);
    if (!take_frames(d, result)) {
        result.error = "the last frames do not decode";
        return result;
    }
    result.ok = true;
    return result;
}

double mean_squared_error(const RgbPicture& a, const RgbPicture& b) {
    // Pictures that cannot be compared give 1e9, far above the largest real result of 255 * 255 =
    // 65025, so a test with an upper limit fails. This also keeps the division below away from
    // zero. As an example, samples 10, 20 against 13, 16 give (9 + 16) / 2 = 12.5.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return sum / static_cast<double>(a.size());
}
