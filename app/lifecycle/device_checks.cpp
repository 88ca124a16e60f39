/*
 * Answers the framework's questions about a device before it is made, and turns window messages
 * into the steps that end the program.
 */
#include "app/config/config.h"
#include "app/lifecycle/lifecycle.h"
#include "platform/message_box/message_box.h"

namespace tessivo {

bool isDeviceAcceptable(const DeviceCaps& caps, PixelFormat, PixelFormat, bool, void*) {
    if (caps.backBufferBlendsAsTexture && caps.backBufferBlendsAsRenderTarget) {
        return true;
    }
    showMessageBox("Error", "ハードウェアがサポートされていません");
    return false;
}

bool modifyDeviceSettings(DeviceSettings& settings, const DeviceCaps& caps, void*) {
    // Means version 1.1 or higher: 2.0 passes by its major number, 1.1 by its minor, and 1.0
    // fails.
    const bool vertexShader11 =
        caps.vertexShaderMajor > 1 || (caps.vertexShaderMajor == 1 && caps.vertexShaderMinor >= 1);
    if (!caps.hardwareTransformAndLighting || !vertexShader11) {
        settings.softwareVertexProcessing = true;
    }
    if (runConfig().windowed) {
        // Copied after the software fallback is set, so the request includes it, and kept apart
        // from the settings being filled in.
        const DeviceSettings chosen = settings;
        findValidDeviceSettings(settings, chosen);
    }
    return true;
}

std::intptr_t onWindowMessage(SDL_Window*, const WindowMessage& message, bool&, void*) {
    if (message.code == MessageCode::close) {
        destroyWindow();
    } else if (message.code == MessageCode::destroy) {
        // Quitting waits for the destroy message, so a window destroyed without a close request
        // also ends the program.
        postQuitMessage(0);
    }
    return 0;
}

} // namespace tessivo
