// A clip taken by a camera with its own geometry (focal length 600, principal point off the centre,
// barrel distortion): with that camera in config.lua the viewer binds the marker at its true pose
// and draws the figure's base on the marker; with the default camera it does not.
#include "tests/support/test_support.h"
#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 48;
constexpr float kMarkerSide = 100.0f;
constexpr double kQuadHalf = 60.0;
const scenegen::SceneCamera kCamera{600.0, 600.0, 300.0, 260.0, {-0.2, 0.0, 0.0, 0.0, 0.0}};
const std::vector<int> kDumped = {5, 17, 29, 41};

// The marker's path: round the view, out where the lens bends most, turning. It stays tilted by
// 20 degrees or more: seen nearly face-on, the four-point solver's two mirror solutions meet and its
// error there has nothing to do with the camera.
scenegen::ScenePose poseAt(int frame) {
    const double phase = 2.0 * 3.14159265358979 * frame / kFrames;
    return scenegen::poseFromAngles(-30.0 + 10.0 * std::sin(phase * 2.0), 20.0 * std::cos(phase), 15.0 * std::sin(phase),
                                    210.0 * std::cos(phase), 130.0 * std::sin(phase), 560.0 + 60.0 * std::sin(3.0 * phase));
}

std::string pngBytes(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

void writeClip(const std::string& folder, const cv::Mat& markerPicture) {
    cv::Mat grey, background;
    cv::cvtColor(scenegen::makeTexturedBackground(kWidth, kHeight, 5), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, background, cv::COLOR_GRAY2BGR);
    for (int f = 0; f < kFrames; ++f) {
        scenegen::SceneSpec spec;
        spec.camera = kCamera;
        spec.background = background;
        scenegen::SceneMarker marker;
        marker.picture = markerPicture;
        marker.side = kMarkerSide;
        marker.pose = poseAt(f);
        spec.markers.push_back(marker);
        spec.effects.noiseSigma = 1.5;
        spec.effects.blurSigma = 0.5;
        spec.effects.seed = static_cast<std::uint32_t>(f + 1);
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", f);
        ASSERT_TRUE(cv::imwrite(folder + name, scenegen::renderScene(spec).displayImage));
    }
}

// A flat green quad over the marker: the figure's base.
std::string quadModelText() {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "xof 0303txt 0032\n"
                  "Frame Body {\n"
                  " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                  " Mesh Quad {\n"
                  "  4; %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;;\n"
                  "  2; 3;0,1,2;, 3;0,2,3;;\n"
                  "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
                  "  MeshTextureCoords { 4; 0;0;, 0;1;, 1;1;, 1;0;; }\n"
                  "  MeshMaterialList { 1; 2; 0,0;;\n"
                  "   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
                  "    TextureFilename { \"green.png\"; }\n"
                  "   }\n"
                  "  }\n"
                  " }\n"
                  "}\n",
                  -kQuadHalf, kQuadHalf, -kQuadHalf, -kQuadHalf, kQuadHalf, -kQuadHalf, kQuadHalf, kQuadHalf);
    return text;
}

std::string sceneScript() {
    std::string script = "camera = 'clip:clip/%04d.png@25'\n"
                         "function init()\n"
                         "  marker = AR.loadMarker('marker.png')\n";
    const float h = kMarkerSide / 2.0f;
    const float corners[4][2] = {{-h, h}, {-h, -h}, {h, -h}, {h, h}};
    for (int k = 0; k < 4; ++k) {
        script += "  AR.setMarkerVertex(marker, " + std::to_string(k) + ", " + std::to_string(corners[k][0]) +
                  ", " + std::to_string(corners[k][1]) + ", 0)\n";
    }
    script += "  figure = AR.newFigure('quad')\n"
              "  AR.loadModel(figure, 'quad.x')\n"
              "end\n"
              "function main()\n"
              "  local e = AR.bindFigure(figure, marker)\n"
              "  local x, y, z = AR.getOrigin(figure)\n"
              "  io.write(string.format('bind %.6f %.5f %.5f %.5f\\n', e, x, y, z))\n"
              "end\n";
    return script;
}

struct Bind {
    double error = -1.0;
    cv::Vec3d origin;
};

struct CameraRun {
    RunResult result;
    std::vector<Bind> binds;
    std::vector<cv::Mat> frames; // kDumped order
};

CameraRun runClip(const std::string& config) {
    const SceneDir scene(config, sceneScript());
    const cv::Mat markerPicture = scenegen::makeTestMarkerPicture(4);
    std::filesystem::create_directory(scene.dir.file("clip"));
    writeClip(scene.dir.file("clip"), markerPicture);
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("marker.png"), pngBytes(markerPicture)));
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("quad.x"), quadModelText()));
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("green.png"),
                                    pngBytes(cv::Mat(16, 16, CV_8UC3, cv::Scalar(0, 255, 0)))));
    std::string dumps;
    for (int frame : kDumped) {
        if (!dumps.empty()) {
            dumps += ',';
        }
        dumps += std::to_string(frame);
    }
    CameraRun run;
    run.result = scene.run({"-quitafterframe:" + std::to_string(kFrames), "-constantframetime:0.04",
                            "-dumpframes:" + dumps + ":" + scene.dir.path()});
    std::istringstream out(run.result.out);
    for (std::string line; std::getline(out, line);) {
        std::istringstream words(line);
        std::string word;
        Bind bind;
        if (words >> word >> bind.error >> bind.origin[0] >> bind.origin[1] >> bind.origin[2] && word == "bind") {
            run.binds.push_back(bind);
        }
    }
    for (int frame : kDumped) {
        run.frames.push_back(readPicture(scene.dir.file("frame-" + std::to_string(frame) + ".png")));
    }
    return run;
}

// Relative distance of the bound origin from the true marker centre; infinite when not bound.
double originError(const Bind& bind, int frame) {
    if (bind.error < 0.0) {
        return INFINITY;
    }
    const auto& t = poseAt(frame).translation;
    const cv::Vec3d truth(t[0], t[1], t[2]);
    return cv::norm(bind.origin - truth) / cv::norm(truth);
}

// Where the camera's pinhole (lens distortion removed, as the background shows it) puts a point
// of the marker, in window pixels.
cv::Point2d idealPixel(const scenegen::ScenePose& pose, double x, double y) {
    const auto& r = pose.rotation;
    const auto& t = pose.translation;
    const double cx = r[0] * x + r[1] * y + t[0];
    const double cy = r[3] * x + r[4] * y + t[1];
    const double cz = r[6] * x + r[7] * y + t[2];
    return {kCamera.cx + kCamera.fx * cx / cz, kCamera.cy - kCamera.fy * cy / cz};
}

// Largest distance between a true corner of the quad and the nearest corner of the drawn green
// outline; infinite when no four-cornered green outline is found.
double baseCornerDistance(const cv::Mat& frame, const scenegen::ScenePose& pose) {
    cv::Mat green;
    cv::inRange(frame, cv::Scalar(0, 120, 0), cv::Scalar(90, 255, 90), green);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(green, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty()) {
        return INFINITY;
    }
    const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
        return cv::contourArea(a) < cv::contourArea(b);
    });
    std::vector<cv::Point> outline;
    cv::approxPolyDP(*largest, outline, 3.0, true);
    if (outline.size() != 4) {
        return INFINITY;
    }
    double worst = 0.0;
    for (const auto& [x, y] : {std::pair{-kQuadHalf, kQuadHalf}, {-kQuadHalf, -kQuadHalf}, {kQuadHalf, -kQuadHalf},
                               {kQuadHalf, kQuadHalf}}) {
        // Pixel centres sit half a pixel inside the projection's pixel edges.
        const cv::Point2d truth = idealPixel(pose, x, y) - cv::Point2d(0.5, 0.5);
        double nearest = INFINITY;
        for (const cv::Point& p : outline) {
            nearest = std::min(nearest, cv::norm(cv::Point2d(p) - truth));
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

TEST(CalibratedCamera, TheCalibratedCameraBindsTheTruePoseAndTheDefaultOneDoesNot) {
    TESSIVO_REQUIRE_DISPLAY();
    const CameraRun calibrated = runClip(
        "resolution = {640, 480}\n"
        "cameraCalibration = {fx = 600, fy = 600, cx = 300, cy = 260, distortion = {-0.2, 0, 0, 0, 0}}\n");
    ASSERT_TRUE(calibrated.result.exited && calibrated.result.exitCode == 0) << calibrated.result.err;
    ASSERT_EQ(calibrated.binds.size(), static_cast<std::size_t>(kFrames));
    const CameraRun plain = runClip("resolution = {640, 480}\n");
    ASSERT_TRUE(plain.result.exited && plain.result.exitCode == 0) << plain.result.err;
    ASSERT_EQ(plain.binds.size(), static_cast<std::size_t>(kFrames));

    int calibratedWithin = 0, plainWithin = 0, plainBound = 0;
    double calibratedWorst = 0.0, plainSum = 0.0;
    for (int f = 0; f < kFrames; ++f) {
        const double c = originError(calibrated.binds[static_cast<std::size_t>(f)], f);
        const double p = originError(plain.binds[static_cast<std::size_t>(f)], f);
        calibratedWithin += c < 0.01 ? 1 : 0;
        plainWithin += p < 0.01 ? 1 : 0;
        if (std::isfinite(c)) {
            calibratedWorst = std::max(calibratedWorst, c);
        }
        if (std::isfinite(p)) {
            ++plainBound;
            plainSum += p;
        }
    }
    std::printf("calibrated camera: origin within 1%% in %d of %d frames (worst bound %.3f%%)\n", calibratedWithin,
                kFrames, 100.0 * calibratedWorst);
    std::printf("default camera: origin within 1%% in %d of %d frames, bound in %d, mean error of the bound "
                "%.1f%%\n",
                plainWithin, kFrames, plainBound, plainBound > 0 ? 100.0 * plainSum / plainBound : 0.0);
    EXPECT_GE(calibratedWithin, (kFrames * 95 + 99) / 100);
    EXPECT_LE(plainWithin, kFrames / 10);

    for (std::size_t i = 0; i < kDumped.size(); ++i) {
        ASSERT_EQ(calibrated.frames[i].size(), cv::Size(kWidth, kHeight));
        const scenegen::ScenePose pose = poseAt(kDumped[i]);
        const double calibratedDistance = baseCornerDistance(calibrated.frames[i], pose);
        const double plainDistance = baseCornerDistance(plain.frames[i], pose);
        std::printf("frame %d: base corners off by %.2f px (calibrated), %.2f px (default)\n", kDumped[i],
                    calibratedDistance, plainDistance);
        EXPECT_LE(calibratedDistance, 2.0) << "frame " << kDumped[i];
    }
}

} // namespace
} // namespace tessivo::test
