// tessivo-scenegen: writes a clip of synthetic camera frames (PNG, top row first) of moving markers
// and a ground-truth text file beside them.
#include "tools/scenegen/scene_generator.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: tessivo-scenegen --out DIR [--width W] [--height H] [--frames N] [--marker PICTURE]...\n"
        "                        [--side S] [--blur SIGMA] [--noise SIGMA] [--shadow STRENGTH]\n"
        "                        [--brightness GAIN] [--seed N]\n"
        "                        [--fx F] [--fy F] [--cx X] [--cy Y] [--k1 K] [--k2 K] [--p1 P] [--p2 P] [--k3 K]\n"
        "Without --marker two built-in test markers are used. Without --fx the camera has a focal\n"
        "length of 1000 and the principal point at the centre; with it, the camera is fx, fy (default\n"
        "fx), cx, cy (default the centre; pixels of the picture, top row first) with lens distortion\n"
        "k1, k2, p1, p2, k3 (default 0). Writes DIR/frame_NNNN.png and DIR/groundtruth.txt (work-image\n"
        "and display corners as seen through the lens, rotation, translation).\n");
}

} // namespace

// Reads the options into one SceneSpec, then renders frame after frame with new marker poses and
// appends each frame's truth to the text file. Returns 2 for bad arguments, 1 when a picture
// cannot be read or an output cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
    using namespace tessivo::scenegen;
    std::string outDir;
    int frames = 60;
    SceneSpec spec;
    float side = 100.0f;
    std::vector<cv::Mat> pictures;
    // The calibrated camera's numbers as given; NaN where not given.
    double fx = NAN, fy = NAN, cx = NAN, cy = NAN;
    std::array<double, 5> distortion{};
    // The order is that of OpenCV's distortion vector, because the index of the name found here is
    // also the index into distortion.
    const char* const distortionNames[5] = {"--k1", "--k2", "--p1", "--p2", "--k3"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Every option takes a value, so a last argument without one is an error; a lone --help
        // therefore prints the usage too.
        if (!hasValue) {
            usage();
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--out") {
            outDir = value;
        } else if (arg == "--width") {
            spec.width = std::atoi(value);
        } else if (arg == "--height") {
            spec.height = std::atoi(value);
        } else if (arg == "--frames") {
            frames = std::atoi(value);
        } else if (arg == "--side") {
            side = static_cast<float>(std::atof(value));
        } else if (arg == "--blur") {
            spec.effects.blurSigma = std::atof(value);
        } else if (arg == "--noise") {
            spec.effects.noiseSigma = std::atof(value);
        } else if (arg == "--shadow") {
            spec.effects.shadowStrength = std::atof(value);
        } else if (arg == "--brightness") {
            spec.effects.brightnessGain = std::atof(value);
        } else if (arg == "--seed") {
            spec.backgroundSeed = static_cast<std::uint32_t>(std::atoi(value));
        } else if (arg == "--fx") {
            fx = std::atof(value);
        } else if (arg == "--fy") {
            fy = std::atof(value);
        } else if (arg == "--cx") {
            cx = std::atof(value);
        } else if (arg == "--cy") {
            cy = std::atof(value);
        } else if (const auto named = std::find(std::begin(distortionNames), std::end(distortionNames), arg);
                   named != std::end(distortionNames)) {
            distortion[static_cast<std::size_t>(named - std::begin(distortionNames))] = std::atof(value);
        } else if (arg == "--marker") {
            // IMREAD_COLOR gives three 8-bit channels whatever the file holds, the type of the
            // paper onto which the picture is later copied.
            cv::Mat picture = cv::imread(value, cv::IMREAD_COLOR);
            if (picture.empty()) {
                std::fprintf(stderr, "tessivo-scenegen: cannot read %s\n", value);
                return 1;
            }
            pictures.push_back(picture);
        } else {
            usage();
            return 2;
        }
    }
    // atoi gives 0 for text that is no number, so --width abc ends here as well.
    if (outDir.empty() || spec.width < 16 || spec.height < 16 || frames < 1) {
        usage();
        return 2;
    }
    // fx alone switches to the calibrated camera; without it the other camera numbers and the
    // distortion are ignored.
    if (!std::isnan(fx)) {
        if (!(fx > 0.0) || (!std::isnan(fy) && !(fy > 0.0))) {
            usage();
            return 2;
        }
        SceneCamera camera;
        camera.fx = fx;
        camera.fy = std::isnan(fy) ? fx : fy;
        camera.cx = std::isnan(cx) ? spec.width / 2.0 : cx;
        // The same centre as without a camera: the work image's middle row, height / 2, becomes
        // height - 1 - height / 2 after the flip, which is 239 for 480 rows.
        camera.cy = std::isnan(cy) ? spec.height / 2.0 - 1.0 : cy;
        camera.distortion = distortion;
        spec.camera = camera;
    }
    if (pictures.empty()) {
        pictures = {makeTestMarkerPicture(0), makeTestMarkerPicture(1)};
    }
    std::filesystem::create_directories(outDir);
    std::ofstream truthFile(outDir + "/groundtruth.txt");
    // Made once, since the backdrop is the same in all frames and renderScene would otherwise
    // build it anew each time.
    const cv::Mat background = makeTexturedBackground(spec.width, spec.height, spec.backgroundSeed);
    const int count = static_cast<int>(pictures.size());
    for (int f = 0; f < frames; ++f) {
        spec.background = background;
        spec.markers.clear();
        // One turn spread over the clip, stopping a step short of the full circle: 60 frames
        // advance by 6 degrees each.
        const double phase = 2.0 * 3.14159265358979 * f / frames;
        for (int m = 0; m < count; ++m) {
            // Markers spread across the view, each swaying, turning and moving in depth.
            const double spread = count > 1 ? (m - (count - 1) / 2.0) / count : 0.0;
            // The offset per marker keeps them from moving in step.
            const double shift = phase + m * 1.3;
            SceneMarker marker;
            marker.picture = pictures[static_cast<std::size_t>(m)];
            marker.side = side;
            // Depth swings between 600 and 900, so a marker of the default side stays well in
            // front of the camera.
            marker.pose =
                poseFromAngles(25.0 * std::sin(shift), 20.0 * std::cos(shift * 0.5),
                               30.0 * std::sin(shift * 0.3), spread * 700.0 + 40.0 * std::sin(shift),
                               30.0 * std::cos(shift), 750.0 + 150.0 * std::sin(shift));
            spec.markers.push_back(marker);
        }
        // The noise differs from frame to frame, yet the same options give the same clip again.
        spec.effects.seed = static_cast<std::uint32_t>(f + 1);
        const SceneFrame frame = renderScene(spec);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%04d.png", f);
        if (!cv::imwrite(outDir + name, frame.displayImage)) {
            std::fprintf(stderr, "tessivo-scenegen: cannot write %s%s\n", outDir.c_str(), name);
            return 1;
        }
        // Comes after the picture is written, so the text describes no frame whose picture failed.
        truthFile << groundTruthText(frame, f);
    }
    // The stream keeps its failure state, so this one test also reports a file that could not be
    // opened at the start.
    return truthFile.good() ? 0 : 1;
}
