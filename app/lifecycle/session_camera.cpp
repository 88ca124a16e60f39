/*
 * Keeps the session's single camera and passes its pictures on after checking them.
 * openSessionCamera must succeed before grabSessionFrame can return anything; without a source,
 * grabbing gives nullopt and advancing does nothing.
 */
#include "app/lifecycle/session_camera.h"

#include "app/lifecycle/camera.h"
#include "platform/event_log/event_log.h"
#include "platform/message_box/message_box.h"

#include <cstdio>
#include <memory>

namespace tessivo {
namespace {
std::unique_ptr<CaptureSource> source;

// Says so in the log when the camera delivers pictures of another size than the one asked for.
void logDeliveredSize(int width, int height) {
    const CapturePicture* picture = grabFrame(source.get());
    // No picture yet means nothing to compare, so nothing is logged. A camera asked for 1280 x 720
    // that delivers 640 x 480 gets a line and stays in use.
    if (picture && (picture->width != width || picture->height != height)) {
        char line[128];
        std::snprintf(line, sizeof line, "INFO: The camera delivers %d x %d pictures (asked for %d x %d)\n",
                      picture->width, picture->height, width, height);
        writeLog(line);
    }
}

} // namespace

bool openSessionCamera(const std::string& name, int width, int height) {
    // The old camera is let go first, since a device still held could make reopening the same one
    // fail.
    closeCamera(source);
    writeLog("SETUP: Setting up specified device\n");
    writeLog("SETUP: ");
    writeLog(name.c_str());
    writeLog("\n");
    source = openCamera(name, width, height);
    if (!source) {
        writeLog("INFO: Try another devices....\n");
        // Passing no name accepts the first webcam that opens, so a wrong or busy name still gives
        // a session a picture.
        source = openCamera(std::nullopt, width, height);
    }
    if (!source) {
        writeLog("ERROR: Failed to setup capture device\n");
        showMessageBox("Error", "利用可能なカメラが見つかりませんでした");
        return false;
    }
    logDeliveredSize(width, height);
    writeLog("INFO: Succeed to setup capture device\n\n");
    return true;
}

std::optional<CameraPicture> grabSessionFrame() {
    const CapturePicture* picture = grabFrame(source.get());
    // The buffer must hold three bytes per pixel, 921600 for 640 x 480, so readers trusting width
    // and height stay within it. The sizes are checked as positive before the casts, which would
    // turn a negative into a huge number, and widening before multiplying avoids int overflow.
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->bgr.size() <
            static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 3) {
        return std::nullopt;
    }
    return CameraPicture{picture->bgr.data(), picture->width, picture->height};
}

void advanceSessionCamera(float elapsedSeconds) {
    advanceCameraClock(source.get(), elapsedSeconds);
}

void closeSessionCamera() {
    closeCamera(source);
}

} // namespace tessivo
