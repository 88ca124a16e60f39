#pragma once
// A V4L2 webcam read by OpenCV's videoio on a capture thread of its own. A webcam that stops
// delivering keeps its last picture, is reopened (by its card name) about every second and goes on
// when it is back; closing never waits long for a read that hangs.
#include "platform/capture/capture_device.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tessivo {

// Reads the frames of one opened camera. Owned and used by the capture thread only.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    // The next frame (8-bit, 1, 3 or 4 channels, top row first); false when none came.
    virtual bool read(cv::Mat& frame) = 0;
};

// Opens the camera (again); null when it cannot be opened now.
using FrameReaderOpener = std::function<std::unique_ptr<FrameReader>()>;

// How a webcam watches its frames.
struct WebcamTiming {
    // Pause between attempts to reopen a camera that stopped delivering.
    std::chrono::milliseconds reopenInterval{1000};
    // A camera from which no frame came for this long counts as stopped (its read may hang).
    std::chrono::milliseconds silenceBeforeLost{2000};
    // Failed reads in a row after which the camera is closed and reopened.
    int failedReadsBeforeReopen = 5;
    // The longest closing waits for the capture thread; a thread stuck in a read is left to end
    // on its own.
    std::chrono::milliseconds closeWait{300};
};

// Opens a webcam through opener: the first frame is read at once and gives the size in effect.
// Returns null when the camera cannot be opened or delivers no frame.
std::unique_ptr<CaptureDevice> openWebcamWith(FrameReaderOpener opener, const WebcamTiming& timing = {});

// Opens the V4L2 capture device with the given card name (/dev/video<index> first, then any
// device of that name), at the size it offers nearest to width x height (no frame rate), and
// reopens it by that name when it stops delivering. Null when it cannot be opened now.
std::unique_ptr<CaptureDevice> openWebcam(int index, const std::string& cardName, int width, int height);

} // namespace tessivo
