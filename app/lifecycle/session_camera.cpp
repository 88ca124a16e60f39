#include "app/lifecycle/session_camera.h"

#include "tracking/camera/camera.h"

#include <memory>

namespace tessivo {
namespace {
std::unique_ptr<CaptureSource> source;
} // namespace

bool openSessionCamera(const std::string& name, int width, int height) {
    return tessivo::openSessionCamera(source, name, width, height);
}

std::optional<CameraPicture> grabSessionFrame() {
    const CapturePicture* picture = grabFrame(source.get());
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
