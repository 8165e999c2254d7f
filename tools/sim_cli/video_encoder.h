#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "tools/sim_cli/cli_options.h"
#include "software/software_canvas.h"

// What every animation file is made of.
struct VideoSpec {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 60;
    FramePalette palette;
    double crf = 20.0;              // .mp4
    std::string preset = "medium";  // .mp4
};

// Writes frames of one size into one file, in order. A false result comes
// with a one-line message in `error`; the file is then unusable.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // Starts a file of frames of `spec` on the open `descriptor`, which the
    // encoder takes over; `path` names that file when it can be opened again
    // (a regular file), and is empty for a stream (a pipe, a device). Fails
    // when the format cannot take the size or the output.
    virtual bool open(int descriptor, const std::string& path, const VideoSpec& spec, std::string& error) = 0;
    // After open, before the first frame: writes what the file is sure to
    // begin with where the encoder would otherwise write nothing until its
    // end, so that an output without room (a full disk, /dev/full) fails
    // before the run. False, with the system's reason, when that write fails.
    virtual bool start_writing(std::string&) { return true; }
    virtual bool add_frame(const IndexedFrame& frame, std::string& error) = 0;
    // Completes and closes the file.
    virtual bool finish(std::string& error) = 0;
};

std::unique_ptr<VideoEncoder> make_gif_encoder();
std::unique_ptr<VideoEncoder> make_webp_encoder();
std::unique_ptr<VideoEncoder> make_mp4_encoder();
std::unique_ptr<VideoEncoder> make_video_encoder(VideoFormat format);

// The time of frame `index` (from 0) in whole `units_per_second`, rounded
// down, so that the durations add up to the exact total: at 30 fps in
// hundredths of a second, 0, 3, 6, 10 (durations 3, 3, 4).
int64_t frame_time(int64_t index, int32_t fps, int64_t units_per_second);
