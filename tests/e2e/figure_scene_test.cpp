// A figure bound to a marker of a generated clip: where the real program draws it, plainly and with
// the shadowed method, checked against the clip's ground-truth pose.
#include "tests/e2e/figure_scene_support.h"
#include "tests/support/test_support.h"
#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFocal = 1000.0;
constexpr float kMarkerSide = 100.0f;
constexpr int kSegmentFrames = 6; // clip frames per segment; dumped frames sit inside a segment

// The figure, in marker coordinates (the printed face is z = 0, the viewer's side is -z): a large
// quad over the marker and a small one hovering above its centre, both with a plain green texture.
constexpr float kBigHalf = 60.0f;
constexpr float kSmallHalf = 6.0f;
constexpr float kSmallHeight = -60.0f;
// The point light in marker coordinates, close above the small quad and off to +x, so the small
// quad's shadow falls on the large quad around (-30, 0, 0), away from the small quad's own picture.
const cv::Vec3d kLightInMarker(20.0, 0.0, -100.0);
const cv::Vec3d kShadowCentre(-30.0, 0.0, 0.0);
const std::array<cv::Vec3d, 2> kLitReferences = {cv::Vec3d(-30.0, 35.0, 0.0), cv::Vec3d(-30.0, -35.0, 0.0)};

std::string quadsModelText() {
    char text[2048];
    std::snprintf(
        text, sizeof text,
        "xof 0303txt 0032\n"
        "Frame Body {\n"
        " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
        " Mesh Quads {\n"
        "  8;\n"
        "  %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;,\n"
        "  %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\n"
        "  4;\n"
        "  3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;;\n"
        "  MeshNormals { 1; 0.0;0.0;-1.0;; 4; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }\n"
        "  MeshTextureCoords { 8; 0;0;, 0;1;, 1;1;, 1;0;, 0;0;, 0;1;, 1;1;, 1;0;; }\n"
        "  MeshMaterialList { 1; 4; 0,0,0,0;;\n"
        "   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
        "    TextureFilename { \"green.png\"; }\n"
        "   }\n"
        "  }\n"
        " }\n"
        "}\n",
        -kBigHalf, kBigHalf, -kBigHalf, -kBigHalf, kBigHalf, -kBigHalf, kBigHalf, kBigHalf, //
        -kSmallHalf, kSmallHalf, kSmallHeight, -kSmallHalf, -kSmallHalf, kSmallHeight,      //
        kSmallHalf, -kSmallHalf, kSmallHeight, kSmallHalf, kSmallHalf, kSmallHeight);
    return text;
}

cv::Vec3d toCamera(const scenegen::ScenePose& pose, const cv::Vec3d& p) {
    const auto& r = pose.rotation;
    const auto& t = pose.translation;
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + t[0], r[3] * p[0] + r[4] * p[1] + r[5] * p[2] + t[1],
            r[6] * p[0] + r[7] * p[1] + r[8] * p[2] + t[2]};
}

// Window pixel (column, row from the top) where the point of marker coordinates appears.
cv::Point2d project(const scenegen::ScenePose& pose, const cv::Vec3d& p) {
    const cv::Vec3d c = toCamera(pose, p);
    return {kWidth / 2.0 + kFocal * c[0] / c[2] - 0.5, kHeight / 2.0 - kFocal * c[1] / c[2] - 0.5};
}

// The pixels the figure covers under pose: both quads projected.
cv::Mat expectedFigureMask(const scenegen::ScenePose& pose) {
    cv::Mat mask(kHeight, kWidth, CV_8U, cv::Scalar(0));
    for (const auto& [half, z] : {std::pair{kBigHalf, 0.0f}, std::pair{kSmallHalf, kSmallHeight}}) {
        std::vector<cv::Point> corners;
        for (const auto& [sx, sy] :
             {std::pair{-1, 1}, std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}}) {
            const cv::Point2d p = project(pose, cv::Vec3d(sx * half, sy * half, z));
            corners.emplace_back(cvRound(p.x), cvRound(p.y));
        }
        cv::fillConvexPoly(mask, corners, cv::Scalar(255));
    }
    return mask;
}

// How well the drawn figure matches the expected mask, allowing `slack` pixels at its edges.
struct Coverage {
    double insideCovered = 0.0; // share of the expected pixels (shrunk by slack) drawn green
    int strayPixels = 0;        // green pixels outside the expected mask grown by slack
};

Coverage coverageOf(const cv::Mat& frame, const cv::Mat& expected, int slack) {
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * slack + 1, 2 * slack + 1));
    cv::Mat inner, outer;
    cv::erode(expected, inner, kernel);
    cv::dilate(expected, outer, kernel);
    const cv::Mat green = greenPixels(frame);
    Coverage result;
    const int innerCount = cv::countNonZero(inner);
    result.insideCovered =
        innerCount > 0 ? cv::countNonZero(green & inner) / static_cast<double>(innerCount) : 0.0;
    result.strayPixels = cv::countNonZero(green & ~outer);
    return result;
}

// Mean green level of the 5 x 5 pixels around the point's picture.
double greenAround(const cv::Mat& frame, const cv::Point2d& p) {
    const cv::Rect box(cvRound(p.x) - 2, cvRound(p.y) - 2, 5, 5);
    return cv::mean(frame(box & cv::Rect(0, 0, frame.cols, frame.rows)))[1];
}

// The clip: segment 0 the marker tilted at pose A, segment 1 out of view, segment 2 at pose B.
struct Clip {
    std::vector<scenegen::ScenePose> segmentPoses = {
        scenegen::poseFromAngles(20, -10, 5, 15, -10, 650),
        scenegen::poseFromAngles(0, 0, 0, 3000, 0, 650),
        scenegen::poseFromAngles(-15, 25, -30, -40, 20, 720),
    };
    std::vector<bool> segmentVisible = {true, false, true};
};

void writeClip(const std::string& folder, const Clip& clip, const cv::Mat& markerPicture) {
    // A grey table top, so that only the figure's texture can be green.
    cv::Mat grey, background;
    cv::cvtColor(scenegen::makeTexturedBackground(kWidth, kHeight, 11), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, background, cv::COLOR_GRAY2BGR);
    int index = 0;
    for (const scenegen::ScenePose& pose : clip.segmentPoses) {
        scenegen::SceneSpec spec;
        spec.background = background;
        scenegen::SceneMarker marker;
        marker.picture = markerPicture;
        marker.side = kMarkerSide;
        marker.pose = pose;
        spec.markers.push_back(marker);
        spec.effects.noiseSigma = 2.0;
        spec.effects.blurSigma = 0.6;
        const cv::Mat picture = scenegen::renderScene(spec).displayImage;
        for (int n = 0; n < kSegmentFrames; ++n, ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "/%04d.png", index);
            ASSERT_TRUE(cv::imwrite(folder + name, picture));
        }
    }
}

// The scene's main script: one marker with its printed corners as vertices, one figure bound to it
// every frame; the method and the light (camera space) set in init.
std::string figureScript(int renderMethod, const cv::Vec3d& light, const cv::Vec3d& lookAt) {
    std::string script = "camera = 'clip:clip/%04d.png@25'\n"
                         "function init()\n" +
                         registerMarkerLines("marker.png", kMarkerSide / 2.0);
    script += "  figure = AR.newFigure('quads')\n"
              "  AR.loadModel(figure, 'quads.x')\n"
              "  AR.setRenderMethod(" +
              std::to_string(renderMethod) +
              ")\n"
              "  AR.setLightPosition(" +
              std::to_string(light[0]) + ", " + std::to_string(light[1]) + ", " + std::to_string(light[2]) +
              ")\n"
              "  AR.setLightDirection(" +
              std::to_string(lookAt[0]) + ", " + std::to_string(lookAt[1]) + ", " +
              std::to_string(lookAt[2]) +
              ")\n"
              "end\n"
              "function main()\n"
              "  io.write(string.format('bind %.3f\\n', AR.bindFigure(figure, marker)))\n"
              "end\n";
    return script;
}

// Frames dumped: two inside each segment, away from its ends.
const std::vector<int> kDumped = {2, 3, 8, 9, 14, 15};

struct FigureRun {
    std::vector<cv::Mat> frames; // in kDumped order
    std::vector<std::string> log;
    RunResult result;
};

FigureRun runFigureScene(int renderMethod, const Clip& clip) {
    const scenegen::ScenePose& lit = clip.segmentPoses[0];
    const std::string script =
        figureScript(renderMethod, toCamera(lit, kLightInMarker), toCamera(lit, cv::Vec3d(0, 0, 0)));
    const SceneDir scene("resolution = {640, 480}\n", script);
    const cv::Mat markerPicture = scenegen::makeTestMarkerPicture(3);
    std::filesystem::create_directory(scene.dir.file("clip"));
    writeClip(scene.dir.file("clip"), clip, markerPicture);
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("marker.png"), pngBytes(markerPicture)));
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("quads.x"), quadsModelText()));
    EXPECT_TRUE(writeEncipheredFile(scene.dir.file("green.png"),
                                    pngBytes(cv::Mat(16, 16, CV_8UC3, cv::Scalar(0, 255, 0)))));

    FigureRun run;
    run.result = scene.run({"-quitafterframe:" + std::to_string(kDumped.back() + 1),
                            "-constantframetime:0.04", dumpFramesSwitch(kDumped, scene.dir.path())});
    run.frames = readDumpedFrames(scene.dir.path(), kDumped);
    run.log = scene.log();
    return run;
}

class FigureScene : public ::testing::TestWithParam<int> {};

TEST_P(FigureScene, FigureStandsWhereTheTruePoseProjectsIt) {
    TESSIVO_REQUIRE_DISPLAY();
    const int method = GetParam();
    const Clip clip;
    const FigureRun run = runFigureScene(method, clip);
    ASSERT_TRUE(run.result.exited) << run.result.err;
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    for (const std::string& line : run.log) {
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
    }
    for (std::size_t i = 0; i < kDumped.size(); ++i) {
        const cv::Mat& frame = run.frames[i];
        ASSERT_FALSE(frame.empty()) << "frame " << kDumped[i];
        ASSERT_EQ(frame.size(), cv::Size(kWidth, kHeight));
        const std::size_t segment = static_cast<std::size_t>(kDumped[i] / kSegmentFrames);
        if (!clip.segmentVisible[segment]) {
            // The marker left the view: its figure is not drawn at all.
            EXPECT_EQ(cv::countNonZero(greenPixels(frame)), 0) << "frame " << kDumped[i];
            continue;
        }
        const cv::Mat expected = expectedFigureMask(clip.segmentPoses[segment]);
        const Coverage coverage = coverageOf(frame, expected, 4);
        EXPECT_GT(coverage.insideCovered, 0.98) << "frame " << kDumped[i];
        EXPECT_LT(coverage.strayPixels, 30) << "frame " << kDumped[i];
    }
}

INSTANTIATE_TEST_SUITE_P(RenderMethods, FigureScene, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Method" + std::to_string(info.param);
                         });

TEST(FigureSceneShadow, ShadowedMethodDarkensTheTextureWhereTheLightIsBlocked) {
    TESSIVO_REQUIRE_DISPLAY();
    const Clip clip;
    const scenegen::ScenePose& pose = clip.segmentPoses[0];
    struct Case {
        int method;
        bool shadowExpected;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        const FigureRun run = runFigureScene(c.method, clip);
        ASSERT_TRUE(run.result.exited) << run.result.err;
        const cv::Mat& frame = run.frames[0]; // inside the segment of pose 0, where the light was set
        ASSERT_FALSE(frame.empty());
        const double shadowed = greenAround(frame, project(pose, kShadowCentre));
        for (const cv::Vec3d& reference : kLitReferences) {
            const double lit = greenAround(frame, project(pose, reference));
            EXPECT_GT(lit, 200.0) << "method " << c.method;
            if (c.shadowExpected) {
                EXPECT_LT(shadowed, 0.8 * lit) << "method " << c.method;
            } else {
                EXPECT_NEAR(shadowed, lit, 10.0) << "method " << c.method;
            }
        }
    }
}

} // namespace
} // namespace tessivo::test
