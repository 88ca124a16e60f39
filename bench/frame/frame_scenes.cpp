/*
 * Builds the scene folders that the viewer is run in. A figure scene is made from nothing: the two
 * marker pictures are rendered into the frames of a clip and also saved as the marker files, so
 * that the script loads just what the clip shows. The script, markers, model and textures go
 * through the enciphering writer, while config.lua and the clip frames stay plain. The empty scene
 * borrows the demo's configuration and clip and pairs them with a script that does nothing, and
 * the linked scene mirrors the demo folder through symbolic links.
 */
#include "bench/frame/frame_scenes.h"

#include "assets/asset_reader.h"
#include "bench/frame/viewer_runs.h"
#include "bench/support/bench_models.h"
#include "tests/support/asset_files.h"
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/x_model.h"
#include "tools/scenegen/scene_generator.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tessivo::framebench {
namespace {

namespace fs = std::filesystem;

// One full sway takes exactly this many frames, so the frame after the last would equal frame 0
// and the clip can repeat without a jump.
constexpr int kClipFrames = 25;

// Generated on the first call and kept, so that the description and every scene written in this
// process come from the same figure, and its cost is paid once.
const modelgen::GeneratedFigure& figure() {
    static const modelgen::GeneratedFigure made = modelgen::generateFigure(benchmodels::tinySizedSpec());
    return made;
}

bool writeEnciphered(const fs::path& path, const std::string& plain) {
    return test::writeEncipheredAsset(path, plain);
}

// Encodes in memory because the enciphering writer takes the plain bytes, not a picture or a file.
std::string pngBytes(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    cv::imencode(".png", picture, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The camera clip: two markers side by side, swaying a little from frame to frame.
bool writeClip(const fs::path& folder, const cv::Mat& first, const cv::Mat& second) {
    fs::create_directories(folder);
    const cv::Mat background = scenegen::makeTexturedBackground(kWidth, kHeight, 5);
    for (int n = 0; n < kClipFrames; ++n) {
        // The left marker follows the sine and the right one the cosine, so they are a quarter
        // period apart: at n = 0 the left's first angle is 25 and the right's second angle is -10
        // + 5 = -5.
        const double phase = 2.0 * 3.14159265358979 * n / kClipFrames;
        scenegen::SceneSpec spec;
        spec.background = background;
        spec.supersampling = 2;
        spec.effects.noiseSigma = 2.0;
        scenegen::SceneMarker left;
        left.picture = first;
        left.side = 80.0f;
        left.pose = scenegen::poseFromAngles(25 + 5 * std::sin(phase), 10, 5, -130, -40, 700);
        // The copy keeps the side of 80 the same for both markers; only picture and pose are
        // replaced below.
        scenegen::SceneMarker right = left;
        right.picture = second;
        right.pose = scenegen::poseFromAngles(25, -10 + 5 * std::cos(phase), -5, 130, -40, 700);
        spec.markers = {left, right};
        char name[32];
        // Gives /0000.png to /0024.png; the slash joins the name to the folder string. The names
        // must keep matching the clip/%04d.png pattern in mainScript.
        std::snprintf(name, sizeof name, "/%04d.png", n);
        if (!cv::imwrite(folder.string() + name, scenegen::renderScene(spec).displayImage)) {
            return false;
        }
    }
    return true;
}

// Two markers whose printed side of 80 is given as 100 model units, so that the figure (100 units
// tall) stands about a marker high. Figures alternate between the markers; on each marker they
// stand in rows of four, 24 units apart, two rows 40 apart; all animate every frame.
std::string mainScript(int method, int figures) {
    // Integer places come in pairs: k = 1 and k = 2 both get place 0 (x = -36, y = -20), one on
    // each marker, and k = 9 gets place 4, which starts the second row at x = -36, y = 20. Sixteen
    // figures fill places 0 to 7; from k = 17 on, figures would stand on top of those in the
    // second row.
    std::ostringstream s;
    s << "camera = 'clip:clip/%04d.png@25'\n"
         "function init()\n"
         "  markers = { AR.loadMarker('left.png'), AR.loadMarker('right.png') }\n"
         "  for _, m in ipairs(markers) do\n"
         "    AR.setMarkerVertex(m, 0, -40, 40, 0)\n"
         "    AR.setMarkerVertex(m, 1, -40, -40, 0)\n"
         "    AR.setMarkerVertex(m, 2, 40, -40, 0)\n"
         "    AR.setMarkerVertex(m, 3, 40, 40, 0)\n"
         "  end\n"
         "  figures = {}\n"
         "  for k = 1, "
      << figures
      << " do\n"
         "    local place = math.floor((k - 1) / 2)\n"
         "    figures[k] = AR.newFigure('figure' .. k)\n"
         "    AR.loadModel(figures[k], 'figure.x')\n"
         "    AR.rotateX(figures[k], 90)\n"
         "    AR.move(figures[k], -36 + 24 * (place % 4), (place < 4) and -20 or 20, 0)\n"
         "    AR.setAnimation(figures[k], 'Set' .. (k % 4))\n"
         "  end\n"
         "  AR.setRenderMethod("
      << method
      << ")\n"
         "  AR.setLightPosition(0, 333, 333)\n"
         "  AR.setLightDirection(0, -50, 875)\n"
         "end\n"
         "function main()\n"
         "  for k = 1, #figures do\n"
         "    AR.animate(figures[k], elapsedTime)\n"
         "    AR.bindFigure(figures[k], markers[(k % 2 == 1) and 1 or 2])\n"
         "  end\n"
         "end\n";
    return s.str();
}

} // namespace

std::string figureDescription() {
    return modelgen::describeFigure(figure().model);
}

bool writeFigureScene(const fs::path& folder, int method, int figures) {
    fs::create_directories(folder);
    // The same two pictures go into the clip and into left.png and right.png; changing one use
    // without the other would leave the viewer looking for markers that the clip doesn't show.
    const cv::Mat first = scenegen::makeTestMarkerPicture(1);
    const cv::Mat second = scenegen::makeTestMarkerPicture(2);
    if (!writeClip(folder / "clip", first, second)) {
        return false;
    }
    std::ofstream(folder / "config.lua") << "resolution = {640, 480}\n";
    const std::vector<std::uint8_t> model = modelgen::encodeModel(figure().model, {});
    // The && chain stops at the first failed write, and the texture loop below then writes nothing
    // more either.
    bool written = writeEnciphered(folder / "ar.dat", mainScript(method, figures)) &&
                   writeEnciphered(folder / "left.png", pngBytes(first)) &&
                   writeEnciphered(folder / "right.png", pngBytes(second)) &&
                   writeEnciphered(folder / "figure.x", std::string(model.begin(), model.end()));
    // Textures are stored under their own names in the same folder as figure.x.
    for (const auto& texture : figure().textures) {
        written = written && writeEnciphered(folder / texture.name,
                                             std::string(texture.bytes.begin(), texture.bytes.end()));
    }
    return written;
}

bool writeEmptyScene(const fs::path& folder, const fs::path& demoFolder, const fs::path& demoScript) {
    fs::create_directories(folder);
    std::error_code error;
    fs::copy_file(demoFolder / "config.lua", folder / "config.lua", fs::copy_options::overwrite_existing, error);
    if (error) {
        return false;
    }
    // A link left by an earlier run has to go first, because creating a link fails when the name
    // exists. The removal takes away the link itself, not the demo's clip behind it.
    fs::remove(folder / "clip");
    // The target is made absolute because a relative one would be resolved from the folder holding
    // the link, not from the current directory.
    fs::create_directory_symlink(fs::absolute(demoFolder / "clip"), folder / "clip", error);
    if (error) {
        return false;
    }
    // The demo's own camera line, so that both scenes open the same clip.
    std::string camera = "camera = 'clip:clip/frame_%04d.png@30'\n";
    // If the script has several lines starting with "camera = ", the last one wins; if it has none
    // or can't be read, the default above stays.
    std::istringstream lines(readFile(demoScript));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("camera = ", 0) == 0) {
            camera = line + "\n";
        }
    }
    return writeEnciphered(folder / "ar.dat", camera + "function init() end\nfunction main() end\n");
}

bool linkDemoScene(const fs::path& folder, const fs::path& demoFolder) {
    fs::create_directories(folder);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(demoFolder, error)) {
        const std::string name = entry.path().filename().string();
        // The log is left out so that a run creates its own instead of writing through a link into
        // the demo's; the others are build files.
        if (name == "ar.log" || name.rfind("CMake", 0) == 0 || name == "Makefile" || name == "cmake_install.cmake") {
            continue;
        }
        // Fails when the name is already there, so folder must not hold links from an earlier
        // call.
        fs::create_symlink(fs::absolute(entry.path()), folder / name, error);
        if (error) {
            return false;
        }
    }
    // When the demo folder can't be opened the loop runs zero times and the error shows up here.
    // The existence test follows the link, so a dangling ar.dat doesn't count.
    return !error && fs::exists(folder / "ar.dat");
}

} // namespace tessivo::framebench
