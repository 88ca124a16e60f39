/*
 * Checks a scene folder in stages: config.lua, the enciphered main script, a dry run of it, each
 * file it names, and last the markers against one another. A stage whose result the later ones
 * cannot do without ends the check early and returns the report gathered so far. Findings go into
 * one CheckReport, as problems for what goes wrong and as notes for what was found. The asset
 * stage also fills a map of registered marker patterns that the marker stage reads, so the assets
 * must be checked first. Relative paths count from the scene folder, which is made the current
 * directory before any file is read.
 */
#include "tools/scene/scene_check.h"

#include "platform/image/image.h"
#include "common/path/windows_path.h"
#include "tools/asset/kind/asset_kind.h"
#include "tools/marker/marker_compare.h"
#include "tools/marker/marker_sheet.h"
#include "tools/scene/current_directory.h"
#include "tools/scene/model_check.h"
#include "tools/scene/scene_assets.h"
#include "tools/scene/scene_config.h"
#include "tools/scene/script_dry_run.h"

#include "assets/asset_reader.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace tessivo::scene_tools {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into out, replacing what was there. The test for a regular file turns away
// folders as well as missing names, and its error_code form reports failure without throwing.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and leave its state flags alone, so an empty
    // file counts as read, with out empty, while one that could not be opened gives false.
    return static_cast<bool>(in) || in.eof();
}

// For messages of several lines. Without a line break find returns npos, and substr then keeps the
// whole text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Reads and judges the main script; returns its plain text or "" with the problem reported.
bool readMainScript(const SceneConfig& config, std::string& source, CheckReport& report) {
    const std::string& name = config.scriptName;
    std::vector<unsigned char> bytes;
    if (!readFile(resolveWindowsPath("", name), bytes)) {
        report.problem(name + ": the main script is missing (config.lua's `script`, default ar.dat)");
        return false;
    }
    // bytes is moved from here, so only look may be used afterwards. The key depends on the file's
    // base name and the suffix, so a script renamed after it was enciphered no longer deciphers.
    const AssetLook look = lookAtAsset(std::move(bytes), assetBaseName(name), config.suffix);
    if (look.state == AssetState::plain) {
        report.problem(name + ": the main script is plain (not enciphered); the viewer deciphers it and fails "
                              "with \"ERROR: Failed to load Lua file\" (tessivo-scene pack enciphers it)");
        return false;
    }
    // Deciphering to some known kind is not enough: a picture enciphered under the right name is
    // turned down here too, since only text can be run.
    if (look.state != AssetState::enciphered || look.kind != FileKind::text) {
        report.problem(name + ": the main script does not decipher to Lua text under the key of \"" +
                       assetBaseName(name) + "\" and suffix \"" + config.suffix + "\"");
        return false;
    }
    source.assign(look.plain.begin(), look.plain.end());
    report.note(name + ": main script, enciphered, " + std::to_string(source.size()) + " bytes");
    return true;
}

// Reports the run in the order the script goes through it. A syntax error or a failing chunk
// returns at once, because the findings below would then only be consequences. Faults in init and
// main are reported independently, so one check can show both.
void reportDryRun(const std::string& name, const DryRun& run, CheckReport& report) {
    if (!run.compiled) {
        report.problem(run.compileError + " (syntax error: the viewer shows \"ERROR: Failed to load Lua file\")");
        return;
    }
    if (!run.chunkError.empty()) {
        report.problem(run.chunkError + " (while the script's chunk runs: the viewer ends with status 1)");
        return;
    }
    if (!run.hasInit) {
        report.problem(name + ": no function init (the viewer shows the init-failed box and ends)");
    } else if (!run.initError.empty()) {
        report.problem(firstLine(run.initError) + " (in init, with no real assets loaded)");
    }
    if (!run.hasMain) {
        report.problem(name + ": no function main (the viewer shows a \"lua error\" box every frame)");
    } else if (!run.mainError.empty()) {
        report.problem(firstLine(run.mainError) + " (in main, with no marker in view)");
    }
    for (const std::string& unknown : run.unknownCommands) {
        report.problem(name + ": AR." + unknown + " is no AR command (calling it raises \"attempt to call field\")");
    }
    if (!run.hasCamera) {
        report.note("camera: none set (the viewer opens no camera and shows no picture)");
    } else if (run.camera.rfind("clip:", 0) == 0) {
        // Drops the 5 characters of "clip:" and then everything from the last '@' on:
        // "clip:door.mp4@15" leaves "door.mp4". The notes and problems still quote the camera
        // string in full.
        std::string path = run.camera.substr(5);
        const std::size_t at = path.rfind('@');
        if (at != std::string::npos) {
            path = path.substr(0, at);
        }
        bool found = false;
        if (path.find('%') != std::string::npos) {
            for (int n = 0; n < 1000 && !found; ++n) {
                char file[1024];
                std::snprintf(file, sizeof file, path.c_str(), n);
                found = fs::exists(file);
            }
        } else {
            found = fs::exists(path);
        }
        if (found) {
            report.note("camera: " + run.camera);
        } else {
            report.problem("camera \"" + run.camera + "\": no clip file found at " + path);
        }
    } else {
        report.note("camera: \"" + run.camera + "\" (a webcam; tessivo -listcameras lists the names)");
    }
}

// Whether a deciphered file's kind can serve in its role. Models and animations share the same
// kinds; textures, markers and other pictures fall to the default. Bitmaps never get this far, as
// checkAsset returns for them earlier.
bool kindFitsRole(AssetRole role, FileKind kind) {
    switch (role) {
    case AssetRole::model:
    case AssetRole::animation: return isModelKind(kind);
    case AssetRole::sound: return kind == FileKind::wav;
    default: return isPictureKind(kind);
    }
}

// The decoded BGR picture of plain picture bytes, or an empty Mat.
cv::Mat decodePicture(const std::vector<unsigned char>& bytes) {
    DecodedImage image;
    if (!decodeImage(bytes.data(), bytes.size(), image)) {
        return {};
    }
    cv::Mat bgr;
    // The inner Mat only wraps the decoder's buffer without owning it. cvtColor writes into memory
    // that bgr owns, so the returned picture stays valid after image is gone.
    cv::cvtColor(cv::Mat(image.height, image.width, CV_8UC4, image.bgra.data()), bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// Checks one asset; marker pictures that read well go to patterns.
void checkAsset(const SceneAsset& asset, const SceneConfig& config, const std::set<std::string>& texturedFrames,
                std::map<std::string, cv::Mat>& patterns, CheckReport& report) {
    const std::string& suffix = config.suffix;
    const std::string role = assetRoleName(asset.role);
    const std::string path = resolveWindowsPath("", asset.name);
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes)) {
        report.problem(asset.name + " (" + role + "): missing (the viewer logs \"WARNING: Failed to load " +
                       asset.name + "\")");
        return;
    }
    // Has to come before the look at the cipher: a bitmap is right when it is plain, which for the
    // other roles is a problem.
    if (asset.role == AssetRole::bitmap) {
        const bool picture = !decodePicture(bytes).empty();
        report.note(asset.name + ": " + role + (picture ? ", plain picture" : ""));
        if (!picture) {
            report.problem(asset.name + " (" + role + "): not a plain picture; stretchRect reads it unenciphered "
                                                      "and draws nothing");
        }
        return;
    }
    const AssetLook look = lookAtAsset(std::move(bytes), assetBaseName(asset.name), suffix);
    // An unknown state has no kind worth naming, so the note then ends with the state.
    report.note(asset.name + ": " + role + ", " + assetStateName(look.state) +
                (look.state == AssetState::unknown ? "" : std::string(", ") + fileKindName(look.kind)));
    if (look.state == AssetState::plain) {
        report.problem(asset.name + " (" + role + "): plain (not enciphered); the viewer deciphers it into noise "
                                                  "and it does not load");
        return;
    }
    // The second test catches a file that deciphers well but is used in the wrong place, such as a
    // wav given to loadTexture.
    if (look.state == AssetState::unknown || !kindFitsRole(asset.role, look.kind)) {
        report.problem(asset.name + " (" + role + "): does not decipher to a " + role +
                       " file (broken, or enciphered under another name or suffix)");
        return;
    }
    const std::string plain(look.plain.begin(), look.plain.end());
    if (asset.role == AssetRole::model) {
        // The braces fill ModelCheckContext by position. Directory and suffix are both strings, so
        // swapping those fields in the struct would still compile and mix them up.
        checkModel(asset.name, plain, {asset.textureDirectory, suffix, texturedFrames, config.drawUntextured}, report);
    } else if (asset.role == AssetRole::animation) {
        checkAnimationFile(asset.name, plain, report);
    } else if (asset.role != AssetRole::sound) {
        // A sound has passed all its checks once its kind fits. The pictures are decoded as well,
        // since the right kind does not prove that the contents can be read.
        const cv::Mat picture = decodePicture(look.plain);
        if (picture.empty()) {
            report.problem(asset.name + " (" + role + "): the picture decoder refuses it");
        } else if (asset.role == AssetRole::marker) {
            if (!marker_tools::hasDarkBorder(picture)) {
                report.problem(asset.name + " (marker): no dark border at its edges; a marker picture must be the "
                                            "whole square with its black border and no paper margin");
            }
            // Keyed by the name as the script writes it, which is how checkMarkers looks it up. A
            // picture without a dark border is registered too, so its likeness to the others is
            // still reported.
            patterns[asset.name] = marker_tools::registerPicture(picture);
        }
    }
}

// Checks each marker's corners first, then compares the pictures. names and loaded grow together,
// so one index means the same marker in both; the scores below rely on that.
void checkMarkers(const std::vector<MarkerUse>& markers, const std::map<std::string, cv::Mat>& patterns,
                  CheckReport& report) {
    static const char* cornerNames[4] = {"0 (top-left)", "1 (bottom-left)", "2 (bottom-right)", "3 (top-right)"};
    std::vector<std::string> names;
    std::vector<cv::Mat> loaded;
    for (const MarkerUse& marker : markers) {
        std::string missing;
        for (int c = 0; c < 4; ++c) {
            if (!marker.cornerSet[c]) {
                // Joins the gaps into one message: with corners 1 and 3 unset it reads "1
                // (bottom-left), 3 (top-right)".
                missing += (missing.empty() ? "" : ", ") + std::string(cornerNames[c]);
            }
        }
        if (!missing.empty()) {
            report.problem(marker.name + " (marker " + std::to_string(marker.index) + "): corner " + missing +
                           " never set with AR.setMarkerVertex; a figure bound to it gets no pose and is never drawn");
        }
        const auto found = patterns.find(marker.name);
        // A marker whose picture was missing or unreadable has no pattern and is left out of the
        // comparison. One loaded twice goes in once, or it would be reported as too much like
        // itself.
        if (found != patterns.end() && std::find(names.begin(), names.end(), marker.name) == names.end()) {
            names.push_back(marker.name);
            loaded.push_back(found->second);
        }
    }
    for (const auto& s : marker_tools::comparePatterns(loaded)) {
        if (!marker_tools::tooAlike(s.score, marker_tools::defaultSafetyMargin)) {
            continue;
        }
        char score[32];
        std::snprintf(score, sizeof score, "%.2f", s.score);
        // Equal indices mean a picture compared with itself after turning. turns counts quarter
        // turns, so 2 is printed as 180 degrees.
        if (s.marker == s.other) {
            report.problem(names[s.marker] + " (marker): scores " + score + " against its own turn by " +
                           std::to_string(90 * s.turns) + " degrees; the corner order can be read wrongly");
        } else {
            report.problem(names[s.marker] + " and " + names[s.other] + " (markers): score " + score + " (turned " +
                           std::to_string(90 * s.turns) + " degrees); one can be taken for the other");
        }
    }
}

} // namespace

CheckReport checkScene(const std::string& folder) {
    CheckReport report;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        report.problem(folder + ": no such folder");
        return report;
    }
    // Must exist before the directory changes, so that the old one can be restored on whichever
    // return is taken below.
    CurrentDirectoryKeeper keeper;
    fs::current_path(folder, error);

    const SceneConfig config = readSceneConfig("config.lua");
    if (!config.found) {
        report.problem("config.lua: missing; without it the viewer loads no main script at all");
        return report;
    }
    if (!config.error.empty()) {
        report.problem(config.error + " (config.lua runs without the standard libraries; an error ends the viewer "
                                      "with status 1)");
        return report;
    }
    // No reason to stop: config.suffix still holds its default, and the files are checked under
    // that.
    if (!config.badSuffix.empty()) {
        report.problem("config.lua: assetKeySuffix \"" + config.badSuffix +
                       "\" is not 3 printable ASCII characters and is ignored (\"tsv\" is used)");
    }
    report.note("config.lua: main script " + config.scriptName + ", key suffix \"" + config.suffix + "\"");

    std::string source;
    if (!readMainScript(config, source, report)) {
        return report;
    }
    const DryRun run = dryRunScript(source, config.scriptName);
    reportDryRun(config.scriptName, run, report);
    // Only a script that does not compile ends the check here. After an error in the chunk, init
    // or main, the calls made so far and the literals still name files worth checking.
    if (!run.compiled) {
        return report;
    }
    // AR.setTexture(figure, frame, texture) gives that frame's mesh a texture of the script's.
    std::set<std::string> texturedFrames;
    for (const ArCall& call : run.calls) {
        if (call.command == "setTexture" && call.args.size() >= 2) {
            // Gathered over all figures together, since the call's first argument is not kept: a
            // frame name textured on one model counts for every model that has it.
            texturedFrames.insert(call.args[1]);
        }
    }
    std::map<std::string, cv::Mat> patterns;
    for (const SceneAsset& asset : listSceneAssets(run, source)) {
        checkAsset(asset, config, texturedFrames, patterns, report);
    }
    checkMarkers(listMarkerUses(run), patterns, report);
    return report;
}

} // namespace tessivo::scene_tools
