#include "platform/capture/webcam.h"

#include "platform/capture/picture_layout.h"
#include "platform/capture/video_devices.h"

#include <opencv2/videoio.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessivo {
namespace {

using Clock = std::chrono::steady_clock;

// What the capture thread and the main thread share. The thread keeps its own reference, so a
// thread left behind in a hanging read never touches freed memory.
struct CaptureShared {
    std::mutex mutex;
    std::condition_variable wake;
    CapturePicture newest;      // the newest complete frame, under mutex
    bool fresh = false;         // newest not yet handed out, under mutex
    bool readsFailing = false;  // the reader gave up and the camera is being reopened, under mutex
    Clock::time_point lastFrame; // under mutex
    bool stopping = false;      // under mutex
    bool finished = false;      // the thread has left its loop, under mutex
};

// Waits for interval or until closing is asked; true when closing is asked.
bool waitOrStop(CaptureShared& shared, std::chrono::milliseconds interval) {
    std::unique_lock lock(shared.mutex);
    return shared.wake.wait_for(lock, interval, [&] { return shared.stopping; });
}

bool stopRequested(CaptureShared& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.stopping;
}

// The capture thread: reads frames until closing; a reader that keeps failing is dropped and the
// camera reopened every reopenInterval until it delivers again.
void captureLoop(std::shared_ptr<CaptureShared> shared, std::unique_ptr<FrameReader> reader,
                 FrameReaderOpener opener, WebcamTiming timing) {
    cv::Mat frame;
    CapturePicture converted;
    int failures = 0;
    while (!stopRequested(*shared)) {
        if (!reader) {
            reader = opener();
            if (!reader) {
                if (waitOrStop(*shared, timing.reopenInterval)) {
                    break;
                }
                continue;
            }
            failures = 0;
        }
        if (reader->read(frame) && storeBottomUp(frame, converted)) {
            std::lock_guard lock(shared->mutex);
            std::swap(shared->newest, converted);
            shared->fresh = true;
            shared->readsFailing = false;
            shared->lastFrame = Clock::now();
            failures = 0;
            continue;
        }
        if (++failures >= timing.failedReadsBeforeReopen) {
            {
                std::lock_guard lock(shared->mutex);
                shared->readsFailing = true;
            }
            reader.reset(); // releases the device, so that it can come back
            if (waitOrStop(*shared, timing.reopenInterval)) {
                break;
            }
            continue;
        }
        if (waitOrStop(*shared, std::chrono::milliseconds(10))) {
            break;
        }
    }
    reader.reset();
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->wake.notify_all();
}

class Webcam final : public CaptureDevice {
public:
    Webcam(std::unique_ptr<FrameReader> reader, FrameReaderOpener opener, const WebcamTiming& timing,
           CapturePicture first)
        : shared_(std::make_shared<CaptureShared>()), front_(std::move(first)), timing_(timing) {
        shared_->lastFrame = Clock::now();
        thread_ = std::thread(captureLoop, shared_, std::move(reader), std::move(opener), timing);
    }

    ~Webcam() override {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake.notify_all();
        const bool ended = shared_->wake.wait_for(lock, timing_.closeWait, [&] { return shared_->finished; });
        lock.unlock();
        if (ended) {
            thread_.join();
        } else {
            thread_.detach(); // stuck in a read: it ends by itself and frees what it shares
        }
    }

    const CapturePicture* picture(double) override {
        std::lock_guard lock(shared_->mutex);
        if (shared_->fresh) {
            std::swap(front_, shared_->newest);
            shared_->fresh = false;
        }
        return &front_;
    }

    bool delivering() const override {
        std::lock_guard lock(shared_->mutex);
        return !shared_->readsFailing && Clock::now() - shared_->lastFrame < timing_.silenceBeforeLost;
    }

private:
    std::shared_ptr<CaptureShared> shared_;
    CapturePicture front_; // the picture last handed out; main thread only
    WebcamTiming timing_;
    std::thread thread_;
};

class VideoCaptureReader final : public FrameReader {
public:
    explicit VideoCaptureReader(cv::VideoCapture capture) : capture_(std::move(capture)) {}
    bool read(cv::Mat& frame) override { return capture_.read(frame); }

private:
    cv::VideoCapture capture_;
};

// Opens /dev/video<index> at the offered size nearest to width x height.
std::unique_ptr<FrameReader> openV4l2(int index, int width, int height) {
    cv::VideoCapture capture;
    if (!capture.open(index, cv::CAP_V4L2) || !capture.isOpened()) {
        return nullptr;
    }
    const FrameSize size = nearestFrameSize(listFrameSizes(index), width, height);
    capture.set(cv::CAP_PROP_FRAME_WIDTH, size.width);
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, size.height);
    return std::make_unique<VideoCaptureReader>(std::move(capture));
}

} // namespace

std::unique_ptr<CaptureDevice> openWebcamWith(FrameReaderOpener opener, const WebcamTiming& timing) {
    std::unique_ptr<FrameReader> reader = opener();
    if (!reader) {
        return nullptr;
    }
    cv::Mat frame;
    CapturePicture first;
    if (!reader->read(frame) || !storeBottomUp(frame, first)) {
        return nullptr;
    }
    return std::make_unique<Webcam>(std::move(reader), std::move(opener), timing, std::move(first));
}

std::unique_ptr<CaptureDevice> openWebcam(int index, const std::string& cardName, int width, int height) {
    bool first = true;
    auto opener = [index, cardName, width, height, first]() mutable -> std::unique_ptr<FrameReader> {
        if (first) {
            first = false;
            return openV4l2(index, width, height);
        }
        // Plugged in again, the camera may have another node: look it up by its name.
        for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
            if (device.cardName == cardName) {
                if (auto reader = openV4l2(device.index, width, height)) {
                    return reader;
                }
            }
        }
        return nullptr;
    };
    return openWebcamWith(std::move(opener));
}

} // namespace tessivo
