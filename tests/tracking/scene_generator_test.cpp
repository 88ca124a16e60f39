/*
 * Checks generated marker frames against geometry worked out independently: the projection of the
 * corners, the vertical flip between work and display image, the drawn border, the ground-truth
 * text and the test pictures. A picture and a pose go into a scene marker, from which either the
 * true corners alone are computed or a whole frame is rendered. The first two tests together tie
 * the computed truth to the drawn pixels.
 */
#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <sstream>

namespace tessivo {
namespace {

using namespace scenegen;

TEST(SceneGenerator, TruthFollowsThePinholeModelAndTheFlip) {
    SceneMarker marker;
    marker.picture = makeTestMarkerPicture(8);
    marker.pose = poseFromAngles(20, -15, 30, 40, -25, 800);
    // The last argument acts as the focal length in pixels: a point 50 units off the axis at depth
    // 1000 must land 50 pixels from the image centre (320, 240).
    const MarkerTruth truth = markerTruth(marker, 640, 480, 1000.0);
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point3f m = truth.modelCorners[k];
        const auto& r = marker.pose.rotation;
        const auto& t = marker.pose.translation;
        const double cx = r[0] * m.x + r[1] * m.y + r[2] * m.z + t[0];
        const double cy = r[3] * m.x + r[4] * m.y + r[5] * m.z + t[1];
        const double cz = r[6] * m.x + r[7] * m.y + r[8] * m.z + t[2];
        EXPECT_NEAR(truth.workCorners[k].x, 320 + 1000 * cx / cz, 1e-4);
        EXPECT_NEAR(truth.workCorners[k].y, 240 + 1000 * cy / cz, 1e-4);
        // Rows run from 0 to 479, so the flip sends work row y to 479 - y, not 480 - y.
        EXPECT_DOUBLE_EQ(truth.displayCorners[k].y, 479 - truth.workCorners[k].y);
    }
    // Corner 0 is the picture's top-left: upper left on the display for an upright marker.
    marker.pose = poseFromAngles(0, 0, 0, 0, 0, 1000);
    const MarkerTruth upright = markerTruth(marker, 640, 480, 1000.0);
    // Corner 3 lies to the right of corner 0 and corner 1 below it, so the corners run
    // counter-clockwise on the display.
    EXPECT_LT(upright.displayCorners[0].x, upright.displayCorners[3].x);
    EXPECT_LT(upright.displayCorners[0].y, upright.displayCorners[1].y);
}

TEST(SceneGenerator, TheBlackBorderLiesInsideTheTrueCorners) {
    SceneSpec spec;
    SceneMarker marker;
    marker.picture = makeTestMarkerPicture(8);
    marker.pose = poseFromAngles(25, 10, 40, 30, 20, 700);
    spec.markers = {marker};
    const SceneFrame frame = renderScene(spec);
    ASSERT_EQ(frame.workImage.size(), cv::Size(640, 480));
    cv::Mat flipped;
    cv::flip(frame.displayImage, flipped, 0);
    EXPECT_EQ(cv::norm(flipped, frame.workImage, cv::NORM_INF), 0.0);
    const auto& c = frame.truth[0].workCorners;
    const cv::Point2d centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
    for (const cv::Point2d& corner : c) {
        // 3 pixels inside a corner is the black border; 3 pixels outside is the white paper.
        const cv::Point2d inward = corner + (centre - corner) * (3.0 / cv::norm(centre - corner));
        const cv::Point2d outward = corner - (centre - corner) * (3.0 / cv::norm(centre - corner));
        // Rounding moves a probe by at most half a pixel per axis, too little to undo the 3 pixel
        // offset. at() takes the row first, hence y before x.
        const cv::Vec3b dark = frame.workImage.at<cv::Vec3b>(cvRound(inward.y), cvRound(inward.x));
        const cv::Vec3b light = frame.workImage.at<cv::Vec3b>(cvRound(outward.y), cvRound(outward.x));
        EXPECT_LT(dark[1], 60);
        EXPECT_GT(light[1], 200);
    }
}

TEST(SceneGenerator, GroundTruthTextNamesEveryMarker) {
    SceneSpec spec;
    SceneMarker marker;
    marker.picture = makeTestMarkerPicture(1);
    marker.pose = poseFromAngles(0, 0, 0, -150, 0, 900);
    spec.markers = {marker, marker};
    spec.markers[1].pose = poseFromAngles(0, 0, 90, 150, 0, 900);
    const std::string text = groundTruthText(renderScene(spec), 7);
    std::istringstream in(text);
    std::string word;
    int frame = -1;
    std::size_t markers = 0;
    in >> word >> frame >> word >> markers;
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(markers, 2u);
    EXPECT_NE(text.find("marker 1 work"), std::string::npos);
    // The first marker's translation starts with -150, which this text does not match, so it must
    // come from the second marker.
    EXPECT_NE(text.find(" translation 150.0000000 0.0000000 900.0000000"), std::string::npos);
}

TEST(SceneGenerator, TestMarkersDifferUnderQuarterTurns) {
    for (int id = 0; id < 20; ++id) {
        const cv::Mat picture = makeTestMarkerPicture(id);
        cv::Mat turned = picture.clone();
        for (int turn = 1; turn < 4; ++turn) {
            // The turns add up to 90, 180 and 270 degrees. A picture equal to itself after one of
            // them would leave its corner order ambiguous.
            cv::rotate(turned, turned, cv::ROTATE_90_CLOCKWISE);
            EXPECT_GT(cv::norm(picture, turned, cv::NORM_L1), 0.0) << id << " turn " << turn;
        }
    }
}

} // namespace
} // namespace tessivo
