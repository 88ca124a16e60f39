#pragma once
// -record:FILE: the presented frames written to a video file with OpenCV's VideoWriter, so a user
// can share what their scene shows. With -constantframetime:S the video runs at 1/S frames a
// second, one video frame per presented frame; in real time it runs at 30 frames a second and
// each presented frame is written as often as its time on screen covers, so the video keeps the
// run's pace.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// The video rate of real-time runs.
inline constexpr double realTimeRecordingRate = 30.0;

// The codec for a file name: "MJPG" for .avi, "mp4v" for .mp4, .m4v and .mov, "MJPG" otherwise.
std::string recordingCodec(const std::string& path);

struct FrameRecorderState;

// One recording; opened on the first frame, when the size is known.
class FrameRecorder {
public:
    // constantFrameTime: the -constantframetime value, 0 for real time.
    FrameRecorder(std::string path, double constantFrameTime);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Adds one presented frame (8-bit blue-green-red rows, top row first) that stayed elapsedSeconds
    // on screen. A failure to open or write is reported once on standard error; the run goes on.
    void addFrame(const std::vector<std::uint8_t>& bgr, int width, int height, double elapsedSeconds);

    // Finishes the file (the index of the container); further frames are ignored.
    void close();

    // Video frames written so far.
    long framesWritten() const;

private:
    std::unique_ptr<FrameRecorderState> state_;
};

} // namespace tessivo
