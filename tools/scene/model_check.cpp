/*
 * Checks deciphered .X data for what would go wrong when it is drawn or played. checkModel parses
 * the bytes, flattens the frame tree into a list of meshes, groups the materials in use by texture
 * name so that each name is checked once, and then works out how long the animation sets last.
 * checkAnimationFile does only the parsing and that last step. Findings go into the caller's
 * CheckReport, facts as notes and faults as problems. Data that does not parse gives one problem
 * and ends the check.
 */
#include "tools/scene/model_check.h"

#include "assets/asset_reader.h"
#include "platform/image/image.h"
#include "common/path/windows_path.h"
#include "model/xfile/xfile.h"
#include "tools/asset/kind/asset_kind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace tessivo::scene_tools {
namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char above 127 can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Only the last dot counts: "a.b.png" gives "a.b".
std::string stemOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// A file in folder whose stem equals stem ignoring case, or "".
std::string sameStemFile(const std::string& folder, const std::string& stem) {
    std::error_code error;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (lowered(stemOf(name)) == lowered(stem)) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified; sorting gives the same answer on every run.
    std::sort(names.begin(), names.end());
    return names.empty() ? "" : names.front();
}

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    // On some systems a directory opens as a stream without an error, so it is ruled out
    // separately.
    if (!in || std::filesystem::is_directory(path)) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One material of one mesh that draws with a given texture, and how many faces depend on it.
struct TextureUse {
    std::string meshName;
    std::size_t materialIndex = 0;
    std::size_t faces = 0;
};

// Faces of each material of mesh (a short material list repeats its last index).
std::vector<std::size_t> facesPerMaterial(const xfile::XMesh& mesh) {
    // At least one slot, so the faces of a mesh without materials are counted under index 0.
    std::vector<std::size_t> counts(std::max<std::size_t>(1, mesh.materials.size()), 0);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        std::size_t m = 0;
        if (!mesh.faceMaterials.empty()) {
            // With the list {0, 1} and five faces, the last four all use material 1, giving counts
            // of 1 and 4. An index beyond the materials is not counted.
            m = mesh.faceMaterials[std::min(f, mesh.faceMaterials.size() - 1)];
        }
        if (m < counts.size()) {
            ++counts[m];
        }
    }
    return counts;
}

// A mesh with the name of the frame that holds it ("" for meshes outside any frame).
struct FramedMesh {
    // Points into the parsed XScene and owns nothing, so the scene must outlive it and keep its
    // mesh lists unchanged.
    const xfile::XMesh* mesh = nullptr;
    std::string frameName;
};

// Depth first, a frame's own meshes before those of its children. A mesh gets the name of the
// frame directly around it, not of one further up.
void collectMeshes(const xfile::XFrame& frame, std::vector<FramedMesh>& meshes) {
    for (const xfile::XMesh& mesh : frame.meshes) {
        meshes.push_back({&mesh, frame.name});
    }
    for (const xfile::XFrame& child : frame.children) {
        collectMeshes(child, meshes);
    }
}

// The viewer draws only subsets with a texture: report those whose material names none.
void checkUntexturedSubsets(const std::string& modelPath, const FramedMesh& framed,
                            const std::set<std::string>& scriptTexturedFrames, CheckReport& report) {
    const xfile::XMesh& mesh = *framed.mesh;
    const std::string name = mesh.name.empty() ? "(unnamed)" : mesh.name;
    const std::vector<std::size_t> faces = facesPerMaterial(mesh);
    if (mesh.materials.empty()) {
        // A texture set by the script for this frame makes up for the missing material, and a mesh
        // without faces has nothing to lose.
        if (!mesh.faces.empty() && !scriptTexturedFrames.count(framed.frameName)) {
            report.problem(modelPath + ": mesh " + name + " has no material: its " + std::to_string(mesh.faces.size()) +
                           " faces will not be drawn (only textured parts are drawn)");
        }
        return;
    }
    for (std::size_t m = 0; m < mesh.materials.size(); ++m) {
        // A texture from the script counts for material 0 only; the other materials still need a
        // name of their own.
        const bool setByScript = m == 0 && scriptTexturedFrames.count(framed.frameName);
        if (mesh.materials[m].textureFilename.empty() && faces[m] > 0 && !setByScript) {
            report.problem(modelPath + ": mesh " + name + " material " + std::to_string(m) +
                           " names no texture: its " + std::to_string(faces[m]) +
                           " faces will not be drawn (only textured parts are drawn; AR.setTexture can give one)");
        }
    }
}

// Pixels are four bytes with alpha last, hence the start at 3. An empty picture returns false, so
// it is not reported as transparent.
bool alphaZeroEverywhere(const DecodedImage& image) {
    for (std::size_t i = 3; i < image.bgra.size(); i += 4) {
        if (image.bgra[i] != 0) {
            return false;
        }
    }
    return !image.bgra.empty();
}

// Checks one texture file that a material names.
void checkTexture(const std::string& modelPath, const std::string& textureName, const std::string& folder,
                  const std::vector<TextureUse>& uses, const ModelCheckContext& context, CheckReport& report) {
    std::size_t faces = 0;
    for (const TextureUse& use : uses) {
        faces += use.faces;
    }
    const std::string where = modelPath + ": texture \"" + textureName + "\"";
    // Shared by the problems below that keep the texture from being used, so each says how many
    // faces are affected and what becomes of them.
    const std::string consequence = " (" + std::to_string(faces) + " faces of " + std::to_string(uses.size()) +
                                    (context.drawUntextured ? " subset(s) will be drawn untextured)"
                                                            : " subset(s) will not be drawn)");
    const std::string path = resolveWindowsPath("", joinWindowsPath(folder, textureName));
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes)) {
        // A file with the same stem but another extension, such as skin.png for skin.bmp, is named
        // as a hint; the texture still counts as missing.
        const std::string other = sameStemFile(windowsDirectoryPart(path), stemOf(windowsFileNamePart(textureName)));
        report.problem(where + " is missing" + (other.empty() ? "" : "; the scene holds \"" + other + "\" of the same stem") +
                       consequence);
        return;
    }
    // The key is the base name as the .X file writes it.
    const AssetLook look = lookAtAsset(std::move(bytes), assetBaseName(textureName), context.suffix);
    if (look.state == AssetState::plain) {
        report.problem(where + " is plain (not enciphered)" + consequence);
        return;
    }
    DecodedImage image;
    // The state is tested first, so bytes that were not recognised never reach the decoder.
    if (look.state == AssetState::unknown || !decodeImage(look.plain.data(), look.plain.size(), image)) {
        report.problem(where + " does not decipher to a picture the viewer reads" + consequence);
        return;
    }
    report.note("  texture " + path + ": enciphered " + fileKindName(look.kind) + ", " + std::to_string(image.width) +
                " x " + std::to_string(image.height));
    // The picture is readable at this point, so this problem comes in addition to the note.
    if (alphaZeroEverywhere(image)) {
        report.problem(where + " has alpha 0 everywhere: the faces using it are drawn fully transparent");
    }
}

// A set lasts until the largest key time in any of its animations, divided by the tick rate: a
// last tick of 30 at 4800 a second is 0.00625 s.
void checkAnimationSets(const std::string& path, const xfile::XScene& scene, CheckReport& report) {
    // A rate of 0 stands for a file that gives none; replacing it also avoids a division by zero.
    const double ticksPerSecond = scene.ticksPerSecond ? scene.ticksPerSecond : defaultTicksPerSecond;
    for (const xfile::XAnimationSet& set : scene.animationSets) {
        std::uint32_t lastTick = 0;
        for (const xfile::XAnimation& animation : set.animations) {
            for (const xfile::XAnimationKey& key : animation.keys) {
                for (const xfile::XTimedKey& timed : key.keys) {
                    // Taking the maximum means the keys need not be in time order.
                    lastTick = std::max(lastTick, timed.time);
                }
            }
        }
        const double seconds = lastTick / ticksPerSecond;
        // snprintf cuts a longer text off at this size. The buffer is used for both messages,
        // which works because note() takes its own string.
        char line[512];
        std::snprintf(line, sizeof line, "  animation set \"%s\": %u ticks at %g a second = %.4g s", set.name.c_str(),
                      lastTick, ticksPerSecond, seconds);
        report.note(line);
        // A last tick of 0 means no keys or only keys at time 0, so there is no playing time to
        // judge. The factor in the message makes keys advance at the checked frame rate: at 30
        // frames and 4800 ticks a second it would be 30 / 4800 = 0.00625.
        if (lastTick > 0 && seconds < 1.0 / checkedFrameRate) {
            // Keys numbered in frames (0, 1, 2, ...) without AnimTicksPerSecond play at 4800 a second.
            std::snprintf(line, sizeof line,
                          "%s: animation set \"%s\" lasts %.4g s, shorter than one frame at %g a second%s; if its "
                          "keys count frames at %g a second, pass elapsedTime * %g to AR.animate",
                          path.c_str(), set.name.c_str(), seconds, checkedFrameRate,
                          scene.ticksPerSecond ? "" : " (the file has no AnimTicksPerSecond: 4800 ticks a second)",
                          checkedFrameRate, checkedFrameRate / ticksPerSecond);
            report.problem(line);
        }
    }
}

// On false the reason is already in the report, and the caller must not use scene.
bool parse(const std::string& path, const std::string& plainBytes, xfile::XScene& scene, CheckReport& report) {
    std::string error;
    if (xfile::parseXFile(reinterpret_cast<const std::uint8_t*>(plainBytes.data()), plainBytes.size(), scene,
                          &error) != xfile::xOk) {
        report.problem(path + ": the .X reader refuses it: " + error);
        return false;
    }
    return true;
}

} // namespace

void checkModel(const std::string& modelPath, const std::string& plainBytes, const ModelCheckContext& context,
                CheckReport& report) {
    xfile::XScene scene;
    if (!parse(modelPath, plainBytes, scene, report)) {
        return;
    }
    std::vector<FramedMesh> meshes;
    for (const xfile::XFrame& frame : scene.rootFrames) {
        collectMeshes(frame, meshes);
    }
    for (const xfile::XMesh& mesh : scene.topLevelMeshes) {
        // An empty frame name marks a mesh that stands outside any frame.
        meshes.push_back({&mesh, ""});
    }
    report.note("  " + std::to_string(meshes.size()) + " mesh(es), " + std::to_string(scene.animationSets.size()) +
                " animation set(s)");
    // The map is ordered, so textures are reported by name. Names are compared exactly, so two
    // spellings of one file are checked separately.
    std::map<std::string, std::vector<TextureUse>> uses;
    for (const FramedMesh& framed : meshes) {
        // When untextured parts are drawn as well, a material without a texture is no problem.
        if (!context.drawUntextured) {
            checkUntexturedSubsets(modelPath, framed, context.scriptTexturedFrames, report);
        }
        const xfile::XMesh* mesh = framed.mesh;
        const std::vector<std::size_t> faces = facesPerMaterial(*mesh);
        for (std::size_t m = 0; m < mesh->materials.size(); ++m) {
            // Materials that no face uses are left out, so a missing file that only they name is
            // not reported.
            if (!mesh->materials[m].textureFilename.empty() && faces[m] > 0) {
                uses[mesh->materials[m].textureFilename].push_back({mesh->name, m, faces[m]});
            }
        }
    }
    // Textures are looked up from the model's own folder, joined with the texture directory of the
    // context.
    const std::string folder =
        joinWindowsPath(windowsDirectoryPart(resolveWindowsPath("", modelPath)), context.textureDirectory);
    for (const auto& [name, list] : uses) {
        checkTexture(modelPath, name, folder, list, context, report);
    }
    checkAnimationSets(modelPath, scene, report);
}

// For files used only for their movement: meshes and textures in them are not looked at.
void checkAnimationFile(const std::string& path, const std::string& plainBytes, CheckReport& report) {
    xfile::XScene scene;
    if (parse(path, plainBytes, scene, report)) {
        checkAnimationSets(path, scene, report);
    }
}

} // namespace tessivo::scene_tools
