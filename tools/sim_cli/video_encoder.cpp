#include "tools/sim_cli/video_encoder.h"

std::unique_ptr<VideoEncoder> make_video_encoder(VideoFormat format) {
    switch (format) {
        case VideoFormat::gif:
            return make_gif_encoder();
        case VideoFormat::webp:
            return make_webp_encoder();
        case VideoFormat::mp4:
            return make_mp4_encoder();
        case VideoFormat::none:
            break;
    }
    return nullptr;
}

int64_t frame_time(int64_t index, int32_t fps, int64_t units_per_second) {
    return index * units_per_second / fps;
}
