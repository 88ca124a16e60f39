#pragma once
// The frame cycle: what every frame-render callback does.
#include "platform/framework/framework.h"

namespace tessivo {

// Frames rendered so far (0 at start, one more after every frame-render callback).
int frameCounter();

// The frame-render callback: traces the first frames in the event log and draws the frame.
void onFrameRender(Device* device, double time, float elapsedSeconds, void* userContext);

// The clear colour of every frame, 0xAARRGGBB.
inline constexpr std::uint32_t clearColour = 0x000000FFu;

} // namespace tessivo
