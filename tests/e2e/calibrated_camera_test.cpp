// A clip taken by a camera with its own geometry (focal length 600, principal point off the centre,
// barrel distortion): with that camera in config.lua the viewer binds the marker at its true pose
// and draws the figure's base on the marker; with the default camera it does not.
#include "tests/e2e/figure_scene_support.h"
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

std::string sceneScript() {
    return "camera = 'clip:clip/%04d.png@25'\n"
           "function init()\n" +
           registerMarkerLines("marker.png", kMarkerSide / 2.0) +
           "  figure = AR.newFigure('quad')\n"
           "  AR.loadModel(figure, 'quad.x')\n"
           "end\n" +
           printingBindMain;
}

struct CameraRun {
    RunResult result;
    std::vector<PrintedBind> binds;
    std::vector<cv::Mat> frames; // kDumped order
};

CameraRun runClip(const std::string& config) {
    const SceneDir scene(config, sceneScript());
    const cv::Mat markerPicture = scenegen::makeTestMarkerPicture(4);
    std::filesystem::create_directory(scene.dir.file("clip"));
    writeClip(scene.dir.file("clip"), markerPicture);
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("marker.png"), pngBytes(markerPicture)));
    writeGreenQuadFigure(scene.dir.path(), kQuadHalf);
    CameraRun run;
    run.result = scene.run({"-quitafterframe:" + std::to_string(kFrames), "-constantframetime:0.04",
                            dumpFramesSwitch(kDumped, scene.dir.path())});
    run.binds = readPrintedBinds(run.result.out);
    run.frames = readDumpedFrames(scene.dir.path(), kDumped);
    return run;
}

// Relative distance of the bound origin from the true marker centre; infinite when not bound.
double originError(const PrintedBind& bind, int frame) {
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
    cv::Mat green = greenPixels(frame);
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
