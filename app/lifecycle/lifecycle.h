#pragma once
// The device lifecycle: callbacks the framework calls when it judges device settings, when the
// device is created, reset, lost or destroyed, and for every window message.
#include "platform/framework/framework.h"

namespace tessivo {

// Accepts a device whose back-buffer format blends as texture and as render target; otherwise
// shows the "ハードウェアがサポートされていません" box and rejects it.
bool isDeviceAcceptable(const DeviceCaps& caps, PixelFormat adapterFormat, PixelFormat backBufferFormat,
                        bool windowed, void* userContext);

// Falls back to software vertex processing on weak devices and, windowed, takes the framework's
// nearest valid settings. Always true.
bool modifyDeviceSettings(DeviceSettings& settings, const DeviceCaps& caps, void* userContext);

// Starts the session; E_FAIL when it could not start.
HRESULT onDeviceCreated(Device* device, void* userContext);

// Re-creates the session's video objects. Always S_OK.
HRESULT onDeviceReset(Device* device, void* userContext);

// Releases the session's video objects.
void onDeviceLost(void* userContext);

// Ends the session.
void onDeviceDestroyed(void* userContext);

// A close request destroys the window; the window's destruction posts the quit event. Returns 0.
std::intptr_t onWindowMessage(SDL_Window* window, const WindowMessage& message, bool& noFurtherProcessing,
                              void* userContext);

} // namespace tessivo
