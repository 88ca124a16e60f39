// A webcam that stops delivering, through a scripted camera: frames numbered 1, 2, ...; after a
// number of frames its reads fail (or hang), its reopening fails a number of times, then it
// delivers again.
#include "app/lifecycle/camera.h"
#include "platform/capture/video_devices.h"
#include "platform/capture/webcam.h"
#include "platform/event_log/event_log.h"
#include "tests/capture/clip_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace tessivo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The camera's script and what happened to it; shared with readers a capture thread may keep.
struct ScriptedCamera {
    int framesBeforeFault = 10;    // the first reader delivers this many frames, then fails
    std::chrono::milliseconds hang{0}; // a failing read hangs this long first
    int failedReopens = 2;         // reopen attempts that fail before one succeeds
    std::atomic<int> nextFrame{1};
    std::mutex mutex;
    std::vector<Clock::time_point> openings; // every attempt, under mutex
};

class ScriptedReader final : public FrameReader {
public:
    ScriptedReader(std::shared_ptr<ScriptedCamera> camera, bool faulty) : camera_(std::move(camera)), faulty_(faulty) {}
    bool read(cv::Mat& frame) override {
        std::this_thread::sleep_for(5ms);
        if (faulty_ && delivered_ >= camera_->framesBeforeFault) {
            std::this_thread::sleep_for(camera_->hang);
            return false;
        }
        ++delivered_;
        frame = cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(camera_->nextFrame++ % 256));
        return true;
    }

private:
    std::shared_ptr<ScriptedCamera> camera_;
    bool faulty_;
    int delivered_ = 0;
};

FrameReaderOpener openerOf(const std::shared_ptr<ScriptedCamera>& camera) {
    return [camera]() -> std::unique_ptr<FrameReader> {
        std::lock_guard lock(camera->mutex);
        camera->openings.push_back(Clock::now());
        const int attempt = static_cast<int>(camera->openings.size()); // 1: the first opening
        if (attempt == 1) {
            return std::make_unique<ScriptedReader>(camera, true);
        }
        if (attempt <= 1 + camera->failedReopens) {
            return nullptr;
        }
        return std::make_unique<ScriptedReader>(camera, false);
    };
}

int frameNumber(const CapturePicture& picture) {
    return picture.bgr.empty() ? -1 : picture.bgr[0];
}

// Calls grab until done says so or timeout passes; true when done.
template <typename Grab, typename Done>
bool pollUntil(Grab grab, Done done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (done(grab())) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(WebcamFault, AStoppedCameraKeepsItsLastPictureIsReopenedEverySecondAndGoesOn) {
    test::ClipFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    writeLog("", false);

    auto camera = std::make_shared<ScriptedCamera>();
    CaptureSource source;
    source.device = openWebcamWith(openerOf(camera));
    ASSERT_TRUE(source.device);
    auto grab = [&] { return frameNumber(*grabFrame(&source)); };

    // Frames 1 ... 10, then the camera stops: the last picture stays.
    ASSERT_TRUE(pollUntil(grab, [](int n) { return n == 10; }, 2s));
    ASSERT_TRUE(pollUntil([&] { grab(); return source.device->delivering(); }, [](bool d) { return !d; }, 2s));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(grab(), 10);
    }
    // Two failed reopenings a second apart, then pictures again.
    ASSERT_TRUE(pollUntil(grab, [](int n) { return n > 10; }, 5s));
    EXPECT_TRUE(source.device->delivering());
    ASSERT_TRUE(pollUntil(grab, [](int n) { return n > 15; }, 2s));
    {
        std::lock_guard lock(camera->mutex);
        ASSERT_EQ(camera->openings.size(), 4u);
        for (std::size_t i = 2; i < camera->openings.size(); ++i) {
            const auto gap = camera->openings[i] - camera->openings[i - 1];
            EXPECT_GE(gap, 950ms) << i;
            EXPECT_LE(gap, 1300ms) << i;
        }
    }
    const auto closing = Clock::now();
    source.device.reset();
    EXPECT_LT(Clock::now() - closing, 1s);

    writeLog("", false);
    std::ifstream in("ar.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "WARNING: The camera stopped delivering pictures; the last one stays while the camera "
                          "is reopened every second\n"
                          "INFO: The camera delivers pictures again\n");
    std::filesystem::current_path(previous);
}

TEST(WebcamFault, ClosingTakesLessThanASecondWhateverTheCameraIsDoing) {
    struct Case {
        const char* name;
        std::chrono::milliseconds hang; // of the failing read
        int failedReopens;
        std::chrono::milliseconds closeAfter;
    };
    const Case cases[] = {
        {"while delivering", 0ms, 0, 20ms},
        {"in a read that hangs", 10s, 0, 300ms},
        {"between reopenings", 0ms, 1000, 1500ms},
        {"right after opening", 0ms, 0, 0ms},
    };
    for (const Case& c : cases) {
        auto camera = std::make_shared<ScriptedCamera>();
        camera->framesBeforeFault = 3;
        camera->hang = c.hang;
        camera->failedReopens = c.failedReopens;
        std::unique_ptr<CaptureDevice> device = openWebcamWith(openerOf(camera));
        ASSERT_TRUE(device) << c.name;
        std::this_thread::sleep_for(c.closeAfter);
        device->picture(0.0);
        const auto closing = Clock::now();
        device.reset();
        EXPECT_LT(Clock::now() - closing, 1s) << c.name;
    }
}

TEST(WebcamFault, ACameraThatDeliversNothingDoesNotOpen) {
    auto camera = std::make_shared<ScriptedCamera>();
    camera->framesBeforeFault = 0;
    EXPECT_FALSE(openWebcamWith(openerOf(camera)));
    EXPECT_FALSE(openWebcamWith([] { return std::unique_ptr<FrameReader>(); }));
}

TEST(WebcamSize, TheNearestOfferedSizeIsAskedFor) {
    struct Case {
        std::vector<FrameSize> offered;
        FrameSize asked;
        FrameSize expected;
    };
    const Case cases[] = {
        {{{640, 480}, {320, 240}}, {1280, 720}, {640, 480}},
        {{{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}, {1280, 720}, {1024, 768}},
        {{{640, 480}, {1280, 720}, {1920, 1080}}, {1280, 720}, {1280, 720}},
        {{{600, 400}, {680, 560}}, {640, 480}, {680, 560}}, // equally near: the larger
        {{}, {1280, 720}, {1280, 720}},                     // the device says nothing: as asked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestFrameSize(c.offered, c.asked.width, c.asked.height), c.expected)
            << c.asked.width << "x" << c.asked.height;
    }
}

} // namespace
} // namespace tessivo
