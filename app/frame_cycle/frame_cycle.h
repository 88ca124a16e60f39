#pragma once
// The frame cycle: what every frame-render callback does while a session runs.
#include "platform/framework/framework.h"

#include <cstdint>

struct lua_State;

namespace tessivo {

// The camera model of the frame, published for figure binding and pose estimation.
struct FrameCamera {
    float focalLength = 0.0f; // pixels
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
};

// The focal length every frame uses, in pixels.
inline constexpr float cameraFocalLength = 1000.0f;

// The clear colour of every frame, 0xAARRGGBB.
inline constexpr std::uint32_t clearColour = 0x000000FFu;

// Frames rendered so far (0 at start, one more after every frame-render callback; never reset).
int frameCounter();

// The camera model of the current frame.
const FrameCamera& frameCamera();

// One frame of a session: camera picture, background, tracking, the script's main, drawing.
// Returns -1 when the viewport cannot be read, else the status of the call of main.
int runFrame(lua_State* state, Device& device, int captureWidth, int captureHeight, float focalLength,
             float elapsedSeconds);

// The frame-render callback: traces the first 30 frames in the event log and runs the frame.
void onFrameRender(Device* device, double time, float elapsedSeconds, void* userContext);

} // namespace tessivo
