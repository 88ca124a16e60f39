// Where the demo's figures appear in the viewer's dumped frames, against the clip's ground-truth
// poses and the script's placement of each figure: the viewer draws the camera picture unchanged, so
// every pixel that differs from the clip's own frame was drawn by a figure or the logo.
#include "tests/acceptance/demo_run.h"
#include "tests/acceptance/demo_schedule.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFocal = 1000.0;
const cv::Rect kLogo(536, 8, 96, 48);

// Display pixel of a table point, seen through marker `m`'s ground-truth pose.
cv::Point2d project(const ClipTruth& truth, int m, const cv::Vec3d& table) {
    const TruthPose& pose = truth.poses[static_cast<std::size_t>(m)];
    const cv::Vec3d local = table - cv::Vec3d(markerCentreX[m], 0.0, 0.0);
    const cv::Vec3d c = pose.rotation * local + pose.translation;
    return {kWidth / 2.0 + kFocal * c[0] / c[2] - 0.5, kHeight / 2.0 - kFocal * c[1] / c[2] - 0.5};
}

// The picture of an upright cylinder on the table (feet at `base`, its height up along -z).
std::vector<cv::Point> cylinderOutline(const ClipTruth& truth, int m, const cv::Vec3d& base, double radius,
                                       double height) {
    std::vector<cv::Point2f> points;
    for (int k = 0; k < 16; ++k) {
        const double a = 2.0 * M_PI * k / 16.0;
        for (double up : {0.0, height}) {
            const cv::Point2d p =
                project(truth, m, base + cv::Vec3d(radius * std::cos(a), radius * std::sin(a), -up));
            points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        }
    }
    std::vector<cv::Point2f> hull;
    cv::convexHull(points, hull);
    std::vector<cv::Point> outline;
    for (const cv::Point2f& p : hull) {
        outline.emplace_back(cvRound(p.x), cvRound(p.y));
    }
    return outline;
}

cv::Mat fill(const std::vector<cv::Point>& outline) {
    cv::Mat mask(kHeight, kWidth, CV_8U, cv::Scalar(0));
    cv::fillConvexPoly(mask, outline, cv::Scalar(255));
    return mask;
}

// Pixels the viewer changed from the camera picture (elsewhere it shows the picture unchanged; the
// crate's wood is close to the table's colour, so a small difference counts).
cv::Mat drawnPixels(const cv::Mat& dumped, const cv::Mat& camera) {
    cv::Mat diff, grey, mask;
    cv::absdiff(dumped, camera, diff);
    cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, mask, 3, 255, cv::THRESH_BINARY);
    return mask;
}

// Share of drawn pixels in the 5 x 5 square around p.
double drawnShareAround(const cv::Mat& drawn, const cv::Point2d& p) {
    const cv::Rect box = cv::Rect(cvRound(p.x) - 2, cvRound(p.y) - 2, 5, 5) & cv::Rect(0, 0, kWidth, kHeight);
    return box.area() > 0 ? cv::countNonZero(drawn(box)) / static_cast<double>(box.area()) : 0.0;
}

// One figure of the scene in one frame: which marker carries it, where it stands, its size.
struct Placement {
    std::string name;
    int marker;
    cv::Vec3d feet;
    double radius;
    double height;
};

class DemoFigures : public ::testing::Test {
protected:
    void SetUp() override {
        TESSIVO_REQUIRE_DISPLAY();
        const DemoRun& run = demoRun();
        ASSERT_TRUE(run.result.exited && run.result.exitCode == 0) << run.result.err;
        ASSERT_EQ(clipTruth().size(), 240u);
    }

    static cv::Mat cameraFrame(int frame) {
        char name[64];
        std::snprintf(name, sizeof name, "/clip/frame_%04d.png", frame % 240);
        return cv::imread(demoFolder() + name, cv::IMREAD_COLOR);
    }
};

// The figures the script stands on a fully visible marker in a frame, where it stands them. The
// walker is named only where its course is plain (resting, or walking out before the touch).
std::vector<Placement> expectedFigures(int frame, const WalkerCourse& course, bool* walkerKnown) {
    const ClipTruth& truth = clipTruth()[static_cast<std::size_t>(frame % 240)];
    std::vector<Placement> figures;
    *walkerKnown = false;
    const bool beforeTouch = course.touchFrames.empty() || frame < course.touchFrames.front();
    if (truth.views[0] == "visible" && (course.resting[static_cast<std::size_t>(frame)] || beforeTouch)) {
        figures.push_back(
            {"walker", 0, {course.x[static_cast<std::size_t>(frame)], 0, 0}, 14, creatureHeight});
        *walkerKnown = true;
    }
    if (truth.views[1] == "visible") {
        figures.push_back({"jumper", 1, {jumperX, 0, 0}, 14, creatureHeight});
    }
    if (truth.views[0] == "visible" && truth.views[1] == "visible") {
        figures.push_back({"crate", 1, {0, crateY, 0}, 14, 22});
    }
    return figures;
}

TEST_F(DemoFigures, FiguresStandWhereTheTruePoseProjectsThem) {
    const WalkerCourse course = walkerCourse(demoFrameCount);
    int checked = 0;
    for (int frame : demoDumpedFrames) {
        bool walkerKnown = false;
        const std::vector<Placement> figures = expectedFigures(frame, course, &walkerKnown);
        const cv::Mat& dumped = demoRun().frames.at(frame);
        ASSERT_FALSE(dumped.empty()) << "frame " << frame;
        const cv::Mat drawn = drawnPixels(dumped, cameraFrame(frame));
        const ClipTruth& truth = clipTruth()[static_cast<std::size_t>(frame % 240)];
        for (const Placement& f : figures) {
            // Its middle is drawn, and it has a body of drawn pixels inside its outline.
            const cv::Point2d middle = project(truth, f.marker, f.feet - cv::Vec3d(0, 0, f.height / 2));
            EXPECT_GT(drawnShareAround(drawn, middle), 0.5)
                << f.name << " in frame " << frame << " at " << middle;
            const cv::Mat outline = fill(cylinderOutline(truth, f.marker, f.feet, f.radius, f.height));
            EXPECT_GT(cv::countNonZero(drawn & outline), cv::countNonZero(outline) / 4)
                << f.name << " in frame " << frame;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10); // the frame list covers every figure several times
}

// Nothing is drawn outside the places of the figures that may be there: in frames where marker 0 is
// out of view, the walker's whole lane is among those places unless other figures cover it.
TEST_F(DemoFigures, NothingIsDrawnWhereNoFigureMayStand) {
    const WalkerCourse course = walkerCourse(demoFrameCount);
    for (int frame : demoDumpedFrames) {
        const ClipTruth& truth = clipTruth()[static_cast<std::size_t>(frame % 240)];
        const int carrier = truth.views[1] == "visible" ? 1 : 0; // a marker whose pose is exact here
        cv::Mat allowed(kHeight, kWidth, CV_8U, cv::Scalar(0));
        cv::rectangle(allowed, kLogo, cv::Scalar(255), cv::FILLED);
        // The jumper (with room for its jump) and the crate are drawn wherever a marker is seen.
        allowed |= fill(cylinderOutline(truth, carrier, {jumperX, 0, 0}, 40, 140));
        allowed |= fill(cylinderOutline(truth, carrier, {0, crateY, 0}, 30, 35));
        if (truth.views[0] != "outside") {
            const double x = course.x[static_cast<std::size_t>(frame)];
            allowed |= fill(cylinderOutline(truth, carrier, {x, 0, 0}, 40, 95));
        }
        cv::dilate(allowed, allowed, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
        const cv::Mat drawn = drawnPixels(demoRun().frames.at(frame), cameraFrame(frame));
        const cv::Mat stray = drawn & ~allowed;
        EXPECT_LT(cv::countNonZero(stray), 20) << "frame " << frame << " (marker 0 " << truth.views[0] << ")";
        if (truth.views[0] == "outside") {
            // Where the walker would stand on its way back the picture is the camera's own.
            const cv::Mat lane = fill(
                cylinderOutline(truth, carrier, {course.x[static_cast<std::size_t>(frame)], 0, 0}, 20, 75));
            cv::Mat others = allowed.clone();
            others.setTo(0);
            others |= fill(cylinderOutline(truth, carrier, {jumperX, 0, 0}, 40, 140));
            others |= fill(cylinderOutline(truth, carrier, {0, crateY, 0}, 30, 35));
            EXPECT_EQ(cv::countNonZero(drawn & lane & ~others), 0) << "frame " << frame;
        }
    }
}

} // namespace
} // namespace tessivo::test
