#pragma once
// The demo's camera clip: both markers lie flat on a wooden table 160 units apart while the camera
// sways, tilts and pans; a hand passes over the second marker, and the first one leaves the view
// and comes back. Frames come from the synthetic scene generator with exact ground truth.
#include "tools/scenegen/scene_generator.h"

#include <opencv2/core.hpp>

#include <array>
#include <string>

namespace tessivo::demo {

// Frames of the clip and its rate (it loops: the last frame leads smoothly into the first).
inline constexpr int clipFrameCount = 240;
inline constexpr int clipFramesPerSecond = 30;
// Marker side in table units and the marker centres along the table's x (y = 0), both in the
// table's plane.
inline constexpr float clipMarkerSide = 80.0f;
inline constexpr std::array<float, 2> clipMarkerCentreX = {-80.0f, 80.0f};

// How a marker appears in a frame.
enum class MarkerView {
    visible,  // all of it inside the frame by a margin, nothing in front of it
    occluded, // the hand covers part of it
    partial,  // it crosses the frame's edge
    outside,  // none of it is in the frame
};

// The word used for a view in the timeline file.
const char* markerViewName(MarkerView view);

// One rendered frame of the clip with how each marker appears.
struct ClipFrame {
    scenegen::SceneFrame scene; // truth holds the two markers only, in marker order
    std::array<MarkerView, 2> views{};
};

// The pose of the table (whose plane carries both markers) in camera space at a frame.
scenegen::ScenePose tablePose(int frame);

// Renders frame `frame` (0 .. clipFrameCount - 1) at 640 x 480 with slight blur and noise.
ClipFrame renderClipFrame(int frame);

// The timeline line of a frame: "frame N marker0 VIEW marker1 VIEW".
std::string timelineLine(const ClipFrame& frame, int index);

} // namespace tessivo::demo
