#pragma once
// The frame cycle: what every frame-render callback does while a session runs.
#include "figure/camera_model.h"
#include "platform/framework/framework.h"

#include <cstdint>

struct lua_State;

namespace tessivo {

// The default camera's focal length, in pixels of the camera picture. runFrame publishes the
// frame's camera (this one at the picture's size, or config.lua's cameraCalibration) in
// cameraModel (figure/camera_model.h), the one place figure binding reads it.
inline constexpr float cameraFocalLength = defaultFocalLength;

// The clear colour of every frame, 0xAARRGGBB.
inline constexpr std::uint32_t clearColour = 0x000000FFu;

// Frames rendered so far (0 at start, one more after every frame-render callback; never reset).
int frameCounter();

// One frame of a session: camera picture, background, tracking, the script's main, drawing.
// Returns -1 when the viewport cannot be read, else the status of the call of main.
int runFrame(lua_State* state, Device& device, int captureWidth, int captureHeight, float focalLength,
             float elapsedSeconds);

// The frame-render callback: traces the first 30 frames in the event log and runs the frame.
void onFrameRender(Device* device, double time, float elapsedSeconds, void* userContext);

} // namespace tessivo
