/*
 * Makes a plain scene folder runnable by enciphering its files, apart from those the viewer reads
 * plain. packScene first checks both folders, config.lua and ar.lua, then runs the script dry to
 * learn its pictures and its camera clip, and only after that creates the destination. Once the
 * main script is written, a walk over the source tree decides file by file between leaving out,
 * copying and enciphering. A failed check or write returns early with error set and ok still
 * false; files written up to then stay in the destination.
 */
#include "tools/scene/scene_pack.h"

#include "assets/asset_reader.h"
#include "tools/asset/kind/asset_kind.h"
#include "tools/scene/current_directory.h"
#include "tools/scene/scene_assets.h"
#include "tools/scene/scene_config.h"
#include "tools/scene/script_dry_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace tessivo::scene_tools {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder error is not looked at on its own: without the folder the stream fails to open, the
// write does nothing and the result is false.
bool writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The folder or file a "clip:PATH[@RATE]" camera reads, relative to the scene: "" for webcams.
std::string clipRoot(const std::string& camera) {
    if (camera.rfind("clip:", 0) != 0) {
        return "";
    }
    std::string path = camera.substr(5);
    // For clip:shots/f_%04d.png@30 the cut at the last @ leaves shots/f_%04d.png, and the percent
    // sign then reduces that to the folder shots.
    const std::size_t at = path.rfind('@');
    if (at != std::string::npos) {
        path = path.substr(0, at);
    }
    // A picture sequence lives in its folder; a video or still is one file.
    if (path.find('%') != std::string::npos) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(0, slash);
    }
    return path;
}

// The added slashes make this a comparison of whole path parts: scene2 does not count as inside
// scene, while a folder does count as inside itself. Only text is compared, so both paths must
// already be normalised in the same way.
bool isInside(const fs::path& inner, const fs::path& outer) {
    const std::string a = inner.string() + "/";
    const std::string b = outer.string() + "/";
    return a.rfind(b, 0) == 0;
}

} // namespace

PackResult packScene(const std::string& source, const std::string& destination) {
    PackResult result;
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        result.error = source + " is no folder";
        return result;
    }
    // weakly_canonical resolves links and dots and also accepts a destination that does not exist
    // yet; isInside depends on both paths having this form.
    const fs::path from = fs::weakly_canonical(source, error);
    const fs::path to = fs::weakly_canonical(destination, error);
    if (isInside(to, from)) {
        result.error = "the destination " + destination + " is the source folder or lies inside it; pack writes a "
                       "new folder and never overwrites the plain scene";
        return result;
    }
    const SceneConfig config = readSceneConfig((from / "config.lua").string());
    if (!config.found) {
        result.error = source + "/config.lua is missing";
        return result;
    }
    if (!config.error.empty()) {
        result.error = config.error;
        return result;
    }
    const fs::path script = from / "ar.lua";
    if (!fs::is_regular_file(script, error)) {
        result.error = source + "/ar.lua is missing (the plain main script)";
        return result;
    }
    const std::vector<unsigned char> scriptBytes = readBytes(script);
    const std::string scriptText(scriptBytes.begin(), scriptBytes.end());

    // Files the viewer reads plain: the clip and stretchRect's pictures.
    DryRun run;
    {
        // The script runs with the scene as working directory, so relative paths that it opens
        // itself resolve there. The braces end the keeper's scope right after the run.
        CurrentDirectoryKeeper keeper;
        fs::current_path(from, error);
        run = dryRunScript(scriptText, "ar.lua");
    }
    std::set<std::string> plainFiles{"config.lua"};
    for (const SceneAsset& asset : listSceneAssets(run, scriptText)) {
        if (asset.role == AssetRole::bitmap) {
            // Normalised so that ./tex/a.png in the script equals tex/a.png, the form in which the
            // walk below gives its names.
            plainFiles.insert(fs::path(asset.name).lexically_normal().string());
        }
    }
    const std::string clip = run.hasCamera ? fs::path(clipRoot(run.camera)).lexically_normal().string() : "";

    fs::create_directories(to, error);
    if (error) {
        result.error = "cannot make " + destination + ": " + error.message();
        return result;
    }
    std::vector<unsigned char> mainScript = scriptBytes;
    cipherAssetBytes(assetBaseName(config.scriptName), config.suffix, mainScript.data(), mainScript.size());
    if (!writeBytes(to / config.scriptName, mainScript)) {
        result.error = "cannot write " + (to / config.scriptName).string();
        return result;
    }
    result.lines.push_back("ar.lua -> " + config.scriptName + " (enciphered)");

    for (auto it = fs::recursive_directory_iterator(from, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) {
            result.error = error.message();
            return result;
        }
        // Folders are made by writeBytes when a file needs them, so an empty one is not
        // reproduced. The top ar.lua was already written above under config.scriptName.
        if (!it->is_regular_file() || it->path() == script) {
            continue;
        }
        const fs::path relative = it->path().lexically_relative(from);
        const std::string name = relative.string();
        if (name.rfind('.', 0) == 0) {
            continue; // hidden files (editor backups, .git) are no assets
        }
        // A source file of this name would overwrite the main script that was just written.
        if (name == fs::path(config.scriptName).lexically_normal().string()) {
            result.lines.push_back(name + ": left out (ar.lua is the main script)");
            continue;
        }
        std::vector<unsigned char> bytes = readBytes(it->path());
        const bool inClip = !clip.empty() && (name == clip || isInside(relative, clip));
        std::string what;
        if (inClip) {
            what = "copied (camera clip)";
        } else if (plainFiles.count(name)) {
            what = name == "config.lua" ? "copied" : "copied (read plain by stretchRect)";
        } else if (lookAtAsset(bytes, assetBaseName(name), config.suffix).state == AssetState::enciphered) {
            // A second pass of the cipher would change bytes that are already in their final form.
            what = "copied (already enciphered)";
        } else {
            cipherAssetBytes(assetBaseName(name), config.suffix, bytes.data(), bytes.size());
            what = "enciphered";
        }
        if (!writeBytes(to / relative, bytes)) {
            result.error = "cannot write " + (to / relative).string();
            return result;
        }
        // A clip can hold hundreds of frames, so it gets a single line after the loop.
        if (!inClip) {
            result.lines.push_back(name + ": " + what);
        }
    }
    if (!clip.empty()) {
        result.lines.push_back(clip + ": copied (camera clip)");
    }
    result.ok = true;
    return result;
}

} // namespace tessivo::scene_tools
