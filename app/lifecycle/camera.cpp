/*
 * Opens a clip or webcam as a CaptureSource and hands out its pictures by the source's own clock.
 * openCamera picks the device and makeSource wraps it, so a source it returns holds a device.
 * After that the caller alternates grabFrame, which asks for the picture at the current clock
 * time, with advanceCameraClock, which moves that time on.
 */
#include "app/lifecycle/camera.h"

#include "platform/capture/clip_source.h"
#include "platform/event_log/event_log.h"
#include "platform/capture/video_devices.h"
#include "platform/capture/webcam.h"

#include <opencv2/core/utils/logger.hpp>

namespace tessivo {
namespace {

// Passing a failed open through as null lets openCamera use one test for both "no device" and "no
// source".
std::unique_ptr<CaptureSource> makeSource(std::unique_ptr<CaptureDevice> device, int deviceIndex) {
    if (!device) {
        return nullptr;
    }
    auto source = std::make_unique<CaptureSource>();
    source->device = std::move(device);
    source->deviceIndex = deviceIndex;
    return source;
}

} // namespace

std::unique_ptr<CaptureSource> openCamera(const std::optional<std::string>& name, int width, int height) {
    // The videoio backends report failed probes on the console; the log says what matters.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    if (name) {
        // Clip syntax is tried first, so a name that parses as a clip is never compared with
        // webcam names.
        if (std::optional<ClipRequest> clip = parseClipName(*name)) {
            return makeSource(openClip(*clip), -1);
        }
        for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
            if (device.cardName == *name) {
                // The first device with this name decides: if it fails to open, null is returned
                // and no later device of the same name is tried.
                return makeSource(openWebcam(device.index, device.cardName, width, height), device.index);
            }
        }
        return nullptr;
    }
    for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
        if (auto source = makeSource(openWebcam(device.index, device.cardName, width, height), device.index)) {
            return source;
        }
    }
    return nullptr;
}

const CapturePicture* grabFrame(CaptureSource* source) {
    if (!source || !source->device) {
        return nullptr;
    }
    const CapturePicture* picture = source->device->picture(source->clockSeconds);
    // Asked after picture(), so the state belongs to this grab. stopNoticed limits the log to
    // changes: ten grabs during one outage write one warning, and the first good grab afterwards
    // writes one notice and re-arms it.
    const bool delivering = source->device->delivering();
    if (!delivering && !source->stopNoticed) {
        writeLog("WARNING: The camera stopped delivering pictures; the last one stays while the camera is "
                 "reopened every second\n");
        source->stopNoticed = true;
    } else if (delivering && source->stopNoticed) {
        writeLog("INFO: The camera delivers pictures again\n");
        source->stopNoticed = false;
    }
    return picture;
}

void advanceCameraClock(CaptureSource* source, double seconds) {
    if (source) {
        source->clockSeconds += seconds;
    }
}

void closeCamera(std::unique_ptr<CaptureSource>& source) {
    // Destroys the device along with the source and leaves the pointer null, so closing twice does
    // nothing more.
    source.reset();
}

std::vector<std::string> listCameraNames() {
    std::vector<std::string> names;
    for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
        names.push_back(device.cardName);
    }
    return names;
}

} // namespace tessivo
