/*
 * Turns presented frames into a video of one fixed rate and size. The writer opens in addFrame,
 * because the size is only known with the first frame, and a failed open makes the recorder ignore
 * all later frames. With a constant frame time each picture becomes one video frame; in real time
 * a running clock decides how many copies are due, which is why every write is counted. Closing
 * twice does no harm, and the destructor closes too.
 */
#include "platform/framework/frame_recorder.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace tessivo {

struct FrameRecorderState {
    std::string path;
    double rate = realTimeRecordingRate;
    bool constantRate = false;
    cv::VideoWriter writer;
    cv::Size size;
    bool failed = false;
    bool closed = false;
    double clock = 0.0; // seconds of frames presented so far (real-time runs)
    long written = 0;
};

std::string recordingCodec(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == "mp4" || ext == "m4v" || ext == "mov" ? "mp4v" : "MJPG";
}

FrameRecorder::FrameRecorder(std::string path, double constantFrameTime)
    : state_(std::make_unique<FrameRecorderState>()) {
    state_->path = std::move(path);
    // A constant frame time is the run's own rate; one outside a video's usual range is not.
    if (constantFrameTime > 0.0 && 1.0 / constantFrameTime >= 1.0 && 1.0 / constantFrameTime <= 240.0) {
        state_->rate = 1.0 / constantFrameTime;
        state_->constantRate = true;
    }
}

FrameRecorder::~FrameRecorder() {
    close();
}

void FrameRecorder::addFrame(const std::vector<std::uint8_t>& bgr, int width, int height, double elapsedSeconds) {
    FrameRecorderState& s = *state_;
    if (s.failed || s.closed || width <= 0 || height <= 0) {
        return;
    }
    const cv::Size size(width, height);
    if (!s.writer.isOpened()) {
        const std::string codec = recordingCodec(s.path);
        try {
            s.writer.open(s.path, cv::VideoWriter::fourcc(codec[0], codec[1], codec[2], codec[3]), s.rate, size);
        } catch (const cv::Exception&) {
        }
        if (!s.writer.isOpened()) {
            std::fprintf(stderr, "tessivo: cannot record to %s (codec %s); the run goes on without recording\n",
                         s.path.c_str(), codec.c_str());
            s.failed = true;
            return;
        }
        s.size = size;
    }
    if (size != s.size) {
        return; // a mode change: the video keeps its first size
    }
    long copies = 1;
    if (!s.constantRate) {
        // Video frames due by the end of this frame's time on screen; the first frame always shows.
        s.clock += elapsedSeconds > 0.0 ? elapsedSeconds : 0.0;
        // At 30 frames a second, a first frame of 0.01 s gives floor(0.3) = 0, raised to 1, so one
        // copy. A second one of 0.1 s moves the clock to 0.11, 3 frames are due and two copies
        // follow. When due equals written, the picture is left out.
        const long due = std::max(1L, static_cast<long>(std::floor(s.clock * s.rate)));
        copies = due - s.written;
    }
    // The Mat only wraps the caller's pixels and copies nothing, so bgr must hold height * width *
    // 3 bytes without row padding.
    const cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(bgr.data()));
    for (long i = 0; i < copies; ++i) {
        s.writer.write(picture);
        ++s.written;
    }
}

void FrameRecorder::close() {
    if (state_ && !state_->closed) {
        state_->closed = true;
        if (state_->writer.isOpened()) {
            state_->writer.release();
        }
    }
}

long FrameRecorder::framesWritten() const {
    return state_->written;
}

} // namespace tessivo
