#pragma once
// Model files and a fresh figure list for the figure tests; folders, assets and Lua states come
// from the script tests' support.
#include "tests/script/script_test_support.h"

#include <filesystem>
#include <string>

namespace tessivo::test {

// A .X text: frame frameName holding an octahedron of radius 1 around (0, 0, 0) with one material,
// and inside it a frame "Arm" with no mesh. No animation.
std::string octahedronModelText(const std::string& frameName = "Body");

// A .X text with the frame "Body" and the animation sets "Walk", "Run", "Walk" (in that order),
// each moving "Body" along x over one second.
std::string animationText();

// Everything the event log wrote so far in this process; the log lives in a temporary folder that
// becomes the current directory on first use.
std::string eventLogText();

// Empties the figure list, the draw list, the tracking context's registry and detections and the
// camera model; clears the loading device flag. Tests start and end with it.
void resetFigureWorld();

} // namespace tessivo::test
