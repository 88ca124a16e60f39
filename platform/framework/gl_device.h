#pragma once
// The GL side of the device: context attributes, capabilities, depth range and back-buffer readback.
// Internal to the framework.
#include "platform/framework/framework.h"

namespace tessivo::gl_device {

// Requests a 3.3 core, double-buffered RGBA8 context with 24-bit depth and 8-bit stencil; call
// before the window is created.
void requestContextAttributes();

// What the current context offers. Also switches the depth range to 0..1 where the context can.
DeviceCaps queryCapsAndSetDepthRange();

// Writes the back buffer of the current context to path as a PNG. Returns false on failure.
bool writeBackBufferPng(const std::string& path, int width, int height);

} // namespace tessivo::gl_device
