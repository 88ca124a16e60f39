#include "platform/capture/webcam.h"

#include "platform/capture/picture_layout.h"

#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tessivo {
namespace {

class Webcam final : public CaptureDevice {
public:
    explicit Webcam(cv::VideoCapture capture, const CapturePicture& first)
        : capture_(std::move(capture)), front_(first), thread_([this] { captureLoop(); }) {}

    ~Webcam() override {
        stopping_ = true;
        thread_.join();
    }

    const CapturePicture* picture(double) override {
        std::lock_guard lock(mutex_);
        if (fresh_) {
            std::swap(front_, newest_);
            fresh_ = false;
        }
        return &front_;
    }

private:
    // Reads frames until stopped; each complete frame replaces the newest one.
    void captureLoop() {
        cv::Mat frame;
        CapturePicture converted;
        while (!stopping_) {
            if (!capture_.read(frame) || !storeBottomUp(frame, converted)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::lock_guard lock(mutex_);
            std::swap(newest_, converted);
            fresh_ = true;
        }
    }

    cv::VideoCapture capture_;
    std::mutex mutex_;
    CapturePicture newest_; // written by the capture thread, under mutex_
    bool fresh_ = false;    // newest_ holds a frame not yet handed out, under mutex_
    CapturePicture front_;  // the picture last handed out; main thread only
    std::atomic<bool> stopping_{false};
    std::thread thread_; // last: starts after everything it uses exists
};

} // namespace

std::unique_ptr<CaptureDevice> openWebcam(int index, int width, int height) {
    cv::VideoCapture capture;
    if (!capture.open(index, cv::CAP_V4L2) || !capture.isOpened()) {
        return nullptr;
    }
    capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
    cv::Mat frame;
    CapturePicture first;
    if (!capture.read(frame) || !storeBottomUp(frame, first)) {
        return nullptr;
    }
    return std::make_unique<Webcam>(std::move(capture), first);
}

} // namespace tessivo
