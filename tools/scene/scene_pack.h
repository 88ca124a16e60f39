#pragma once
// tessivo-scene pack: a plain scene folder (config.lua, ar.lua, plain assets, clips) made into a
// runnable one in one go.
#include <string>
#include <vector>

namespace tessivo::scene_tools {

struct PackResult {
    bool ok = false;
    std::string error;              // why nothing (or not everything) was written
    std::vector<std::string> lines; // one per file: what was done with it
};

// Writes the runnable scene for source into destination (made when missing; files there are
// replaced). ar.lua becomes config.lua's `script` (default ar.dat), enciphered; every other file is
// enciphered under its own name, except config.lua, the camera clip, pictures stretchRect reads
// and files that already look enciphered, which are copied as they are. Refuses a destination that
// is the source or lies inside it.
PackResult packScene(const std::string& source, const std::string& destination);

} // namespace tessivo::scene_tools
