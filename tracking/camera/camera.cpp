/*
 * Opens a capture source by clip name, by camera name or by taking the first camera that works,
 * and fetches pictures from it. The caller's unique_ptr owns the source. Pictures are requested
 * for the source's own clock, which grabbing leaves alone, so a caller has to advance it between
 * grabs to ask for a later moment. The session opener builds on the plain one, adding a fallback,
 * log lines and an error box.
 */
#include "tracking/camera/camera.h"

#include "app/event_log/event_log.h"
#include "platform/capture/clip_source.h"
#include "platform/capture/video_devices.h"
#include "platform/capture/webcam.h"
#include "platform/message_box/message_box.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdio>

namespace tessivo {
namespace {

std::unique_ptr<CaptureSource> makeSource(std::unique_ptr<CaptureDevice> device, int deviceIndex) {
    // A device that failed to open becomes a null source here, so callers have one pointer to
    // test.
    if (!device) {
        return nullptr;
    }
    auto source = std::make_unique<CaptureSource>();
    source->device = std::move(device);
    source->deviceIndex = deviceIndex;
    return source;
}

// Says so in the log when the camera delivers pictures of another size than the one asked for.
void logDeliveredSize(CaptureSource& source, int width, int height) {
    // A null picture logs nothing, and the session still counts as opened.
    const CapturePicture* picture = grabFrame(&source);
    if (picture && (picture->width != width || picture->height != height)) {
        char line[128];
        std::snprintf(line, sizeof line, "INFO: The camera delivers %d x %d pictures (asked for %d x %d)\n",
                      picture->width, picture->height, width, height);
        writeLog(line);
    }
}

} // namespace

std::unique_ptr<CaptureSource> openCamera(const std::optional<std::string>& name, int width, int height) {
    // The videoio backends report failed probes on the console; the log says what matters.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    if (name) {
        // Clip names are tried before the device list, so a camera whose name parses as a clip
        // can't be picked by name. Clips carry device index -1 and ignore the requested size.
        if (std::optional<ClipRequest> clip = parseClipName(*name)) {
            return makeSource(openClip(*clip), -1);
        }
        for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
            // The first device with exactly this name decides the result, even if it fails to
            // open; the search by name never falls back to another camera.
            if (device.cardName == *name) {
                return makeSource(openWebcam(device.index, width, height), device.index);
            }
        }
        return nullptr;
    }
    for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
        // Without a name, a device that fails to open is passed over and the next one tried.
        if (auto source = makeSource(openWebcam(device.index, width, height), device.index)) {
            return source;
        }
    }
    return nullptr;
}

const CapturePicture* grabFrame(CaptureSource* source) {
    if (!source || !source->device) {
        return nullptr;
    }
    return source->device->picture(source->clockSeconds);
}

void advanceCameraClock(CaptureSource* source, double seconds) {
    if (source) {
        source->clockSeconds += seconds;
    }
}

void closeCamera(std::unique_ptr<CaptureSource>& source) {
    source.reset();
}

std::vector<std::string> listCameraNames() {
    std::vector<std::string> names;
    for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
        names.push_back(device.cardName);
    }
    return names;
}

bool openSessionCamera(std::unique_ptr<CaptureSource>& source, const std::string& name, int width,
                       int height) {
    // The old source is released first, so the same camera is not still held when it is opened
    // again. After a failure the caller's pointer is therefore null.
    closeCamera(source);
    writeLog("SETUP: Setting up specified device\n");
    writeLog("SETUP: ");
    writeLog(name.c_str());
    writeLog("\n");
    source = openCamera(name, width, height);
    if (!source) {
        writeLog("INFO: Try another devices....\n");
        // The fallback may pick a camera other than the named one, and the function still returns
        // true.
        source = openCamera(std::nullopt, width, height);
    }
    if (!source) {
        writeLog("ERROR: Failed to setup capture device\n");
        showMessageBox("Error", "利用可能なカメラが見つかりませんでした");
        return false;
    }
    logDeliveredSize(*source, width, height);
    writeLog("INFO: Succeed to setup capture device\n\n");
    return true;
}

} // namespace tessivo
