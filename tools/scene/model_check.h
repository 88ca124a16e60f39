#pragma once
// The checks of one .X model of a scene: its textures (present, enciphered, decodable, not fully
// transparent) and its animation sets (not shorter than a frame).
#include "tools/scene/check_report.h"

#include <set>
#include <string>

namespace tessivo::scene_tools {

// Checks the plain bytes of the model named modelPath (as the script names it, relative to the
// current directory), with the texture directory that was in force when it was loaded.
// scriptTexturedFrames: frames whose mesh's first material gets a texture from AR.setTexture.
void checkModel(const std::string& modelPath, const std::string& plainBytes, const std::string& textureDirectory,
                const std::string& suffix, const std::set<std::string>& scriptTexturedFrames,
                CheckReport& report);

// Checks the plain bytes of an animation file: its sets' lengths.
void checkAnimationFile(const std::string& path, const std::string& plainBytes, CheckReport& report);

// The frame rate below whose frame an animation set counts as too short.
inline constexpr double checkedFrameRate = 30.0;

// The tick rate of a file without AnimTicksPerSecond.
inline constexpr double defaultTicksPerSecond = 4800.0;

} // namespace tessivo::scene_tools
