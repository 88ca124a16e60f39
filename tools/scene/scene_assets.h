#pragma once
// The files a main script uses, from its dry run (what init and one main asked for) and from the
// string literals of its text that name files (sounds played only on a collision, for example).
#include "tools/scene/script_dry_run.h"

#include <string>
#include <vector>

namespace tessivo::scene_tools {

enum class AssetRole { model, animation, texture, marker, sound, bitmap, picture };

struct SceneAsset {
    std::string name; // as the script writes it
    AssetRole role = AssetRole::picture;
    std::string textureDirectory = "."; // models: AR.setTexturePath in force when it was loaded
};

// A marker the dry run registered, with the corners AR.setMarkerVertex set.
struct MarkerUse {
    std::string name;
    int index = 0;
    bool cornerSet[4] = {false, false, false, false};
};

// "model", "texture", ...
const char* assetRoleName(AssetRole role);

// Every file the script names once each (a name used in two roles is kept in the first), in the
// order of first use; literals that only look like file names come last.
std::vector<SceneAsset> listSceneAssets(const DryRun& run, const std::string& source);

// The markers that loadMarker registered in the dry run, in index order.
std::vector<MarkerUse> listMarkerUses(const DryRun& run);

} // namespace tessivo::scene_tools
