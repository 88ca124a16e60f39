#pragma once
// The demo's models as DirectX .X text: "Tessi", a small skinned creature with seven bones and the
// animation sets "Idle", "Walk" (both looping) and "Jump" (played once), and a rigid textured crate.
// Both are modelled Y up, standing on the plane y = 0 and facing -Z; a script stands them on a
// marker with a quarter turn about the marker's X axis.
#include "tools/modelgen/x_model.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace tessivo::demo {

// File names the models refer to for their textures.
inline constexpr const char* figureTextureName = "figure_skin.png";
inline constexpr const char* propTextureName = "crate_wood.png";

// Ticks per second of the figure's animation keys.
inline constexpr int figureTicksPerSecond = 4800;

// One bone of the figure: its frame name, parent bone (-1: the root frame "Root") and its place
// relative to the parent in the bind pose.
struct DemoBone {
    const char* name;
    int parent;
    cv::Vec3d offset;
};

// The figure's bones, parents before children.
const std::vector<DemoBone>& figureBones();

// The figure as .X records, and as .X text (xof 0303txt 0032).
modelgen::XModelRecord makeFigureModel();
std::string makeFigureXText();

// The figure's texture (CV_8UC3, 128 x 128): body, limbs and a face.
cv::Mat makeFigureTexture();

// The crate's .X text: one frame "Crate" with a textured box mesh, no skin, no animation.
std::string makePropXText();

// The crate's texture (CV_8UC3, 64 x 64): planks.
cv::Mat makePropTexture();

} // namespace tessivo::demo
