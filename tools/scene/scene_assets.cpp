/*
 * Turns a dry run and the script's text into the list of files the script uses, and the run's
 * calls alone into its list of markers. The asset list walks the recorded calls first, where the
 * command fixes the role, and then the string literals, where mostly the extension has to suggest
 * one. Both passes add through one helper that drops a name already listed, so what a call says
 * wins over what a literal suggests.
 */
#include "tools/scene/scene_assets.h"

#include "tools/scene/lua_literals.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tessivo::scene_tools {
namespace {

// The extension in lower case without its dot. A dot before the last slash belongs to a folder:
// "a/Door.X" gives "x", "v1.2/door" gives "".
std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        // tolower is undefined for negative values, which a plain char can hold for bytes beyond
        // ASCII, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// The role a literal's extension suggests; false for names that are no asset file.
bool roleFromExtension(const std::string& name, AssetRole& role) {
    const std::string ext = extensionOf(name);
    if (ext == "x") {
        role = AssetRole::model;
    } else if (ext == "wav") {
        role = AssetRole::sound;
    } else if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "tga" || ext == "dds" ||
               ext == "tif" || ext == "tiff" || ext == "webp") {
        role = AssetRole::picture;
    } else {
        return false;
    }
    // role is already written at this point, so a caller must look at the result before using it.
    return name.find('%') == std::string::npos && name.find('\n') == std::string::npos;
}

// Names are compared exactly as written, so "a.png" and "A.png" are two entries. The first entry
// also keeps its texture directory.
void add(std::vector<SceneAsset>& assets, SceneAsset asset) {
    const auto same = [&](const SceneAsset& a) { return a.name == asset.name; };
    if (std::find_if(assets.begin(), assets.end(), same) == assets.end()) {
        assets.push_back(std::move(asset));
    }
}

// The argument of call at position, or "".
std::string arg(const ArCall& call, std::size_t position) {
    return position < call.args.size() ? call.args[position] : "";
}

} // namespace

const char* assetRoleName(AssetRole role) {
    switch (role) {
    case AssetRole::model: return "model";
    case AssetRole::animation: return "animation";
    case AssetRole::texture: return "texture";
    case AssetRole::marker: return "marker";
    case AssetRole::sound: return "sound";
    case AssetRole::bitmap: return "bitmap (read plain by stretchRect)";
    // Breaks out to the return below, so the function has a result for any value; with no default,
    // compilers can warn of a role left out.
    case AssetRole::picture: break;
    }
    return "picture";
}

std::vector<SceneAsset> listSceneAssets(const DryRun& run, const std::string& source) {
    std::vector<SceneAsset> assets;
    std::string textureDirectory = ".";
    for (const ArCall& call : run.calls) {
        const std::string& c = call.command;
        if (c == "setTexturePath") {
            // Holds for the models loaded after it; those loaded earlier keep the directory they
            // were listed with.
            textureDirectory = arg(call, 0);
        } else if (c == "loadModel") {
            add(assets, {arg(call, 1), AssetRole::model, textureDirectory});
        } else if (c == "loadAnimation") {
            add(assets, {arg(call, 1), AssetRole::animation});
        } else if (c == "loadTexture") {
            add(assets, {arg(call, 1), AssetRole::texture});
        } else if (c == "loadMarker") {
            add(assets, {arg(call, 0), AssetRole::marker});
        } else if (c == "playSound" || c == "loopSound") {
            add(assets, {arg(call, 1), AssetRole::sound});
        } else if (c == "stretchRect") {
            add(assets, {arg(call, 0), AssetRole::bitmap});
        }
    }
    for (const LuaLiteral& literal : findLuaLiterals(source)) {
        AssetRole role = AssetRole::picture;
        if (literal.text.rfind("clip:", 0) == 0) {
            continue; // the camera: read plain by the capture, not an asset
        }
        // Tested before the extension: "logo.png" drawn by stretchRect would otherwise be listed
        // as a picture and checked as an enciphered file.
        if (literal.callName == "stretchRect") {
            add(assets, {literal.text, AssetRole::bitmap});
        } else if (roleFromExtension(literal.text, role)) {
            // textureDirectory now holds the last path the calls set, so a model known only from a
            // literal gets that one.
            add(assets, {literal.text, role, textureDirectory});
        }
    }
    return assets;
}

std::vector<MarkerUse> listMarkerUses(const DryRun& run) {
    std::vector<MarkerUse> markers;
    for (const ArCall& call : run.calls) {
        if (call.command == "loadMarker") {
            MarkerUse use;
            use.name = arg(call, 0);
            // The count before the push is the index: 0 for the first marker. A picture loaded
            // twice gets two entries.
            use.index = static_cast<int>(markers.size());
            markers.push_back(use);
        } else if (call.command == "setMarkerVertex" && call.args.size() >= 2) {
            // Script numbers are truncated toward zero, as the command does.
            const int marker = static_cast<int>(std::strtod(call.args[0].c_str(), nullptr));
            const int corner = static_cast<int>(std::strtod(call.args[1].c_str(), nullptr));
            // Only markers loaded so far are in range: after two loads, marker 1 with corner 3 is
            // recorded, marker 2 is ignored.
            if (marker >= 0 && marker < static_cast<int>(markers.size()) && corner >= 0 && corner < 4) {
                markers[static_cast<std::size_t>(marker)].cornerSet[corner] = true;
            }
        }
    }
    return markers;
}

} // namespace tessivo::scene_tools
