#pragma once
// The checks of one .X model of a scene: its textures (present, enciphered, decodable, not fully
// transparent) and its animation sets (not shorter than a frame).
#include "tools/scene/check_report.h"

#include <set>
#include <string>

namespace tessivo::scene_tools {

// What a model's check needs to know of the scene.
struct ModelCheckContext {
    std::string textureDirectory = "."; // AR.setTexturePath in force when the model was loaded
    std::string suffix = "tsv";         // the asset key suffix
    std::set<std::string> scriptTexturedFrames; // frames whose mesh's first material AR.setTexture fills
    bool drawUntextured = false;        // config.lua's drawUntextured: parts without texture are drawn
};

// Checks the plain bytes of the model named modelPath (as the script names it, relative to the
// current directory).
void checkModel(const std::string& modelPath, const std::string& plainBytes, const ModelCheckContext& context,
                CheckReport& report);

// Checks the plain bytes of an animation file: its sets' lengths.
void checkAnimationFile(const std::string& path, const std::string& plainBytes, CheckReport& report);

// The frame rate below whose frame an animation set counts as too short.
inline constexpr double checkedFrameRate = 30.0;

// The tick rate of a file without AnimTicksPerSecond.
inline constexpr double defaultTicksPerSecond = 4800.0;

} // namespace tessivo::scene_tools
