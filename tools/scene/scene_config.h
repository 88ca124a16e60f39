#pragma once
// config.lua as the scene tools read it: run protected (the viewer runs it unprotected, so an
// error there ends the viewer), without the standard libraries, as the viewer runs it.
#include <string>

namespace tessivo::scene_tools {

struct SceneConfig {
    bool found = false;
    std::string error;                   // Lua's message ("config.lua:2: ..."), empty when it ran
    std::string scriptName = "ar.dat";   // `script`, cut to 255 characters
    std::string suffix = "tsv";          // `assetKeySuffix` when valid
    std::string badSuffix;               // an `assetKeySuffix` that is not 3 printable characters
    bool drawUntextured = false;         // `drawUntextured`: parts without texture drawn in their colours
};

// Reads path (normally "config.lua" of the current directory).
SceneConfig readSceneConfig(const std::string& path);

} // namespace tessivo::scene_tools
