/*
 * Renders the frames of a demo clip: two markers on a wooden table seen by a moving camera, with a
 * hand passing over one of them. A frame number alone decides the picture, since the pose comes
 * from interpolated keys, the hand from a fixed span of frames and the noise from a seed made of
 * the number. Frames can therefore be rendered in any order. Each frame passes from pose to scene,
 * then to hand, blur and noise, and finally to a judgement of how well each marker can be seen.
 * The table and marker pictures are built on first use and shared by later calls.
 */
#include "tools/demo/demo_clip.h"

#include "tools/demo/demo_pictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessivo::demo {
namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr double focalLength = 1000.0;
constexpr double pi = 3.14159265358979323846;

// Table pose keys: frame, tilt about X, turn about Y and Z (degrees), translation.
struct PoseKey {
    // Keys must be in strictly rising frame order, starting at 0; tablePose divides by the
    // distance between neighbours. Two keys with equal poses, such as 165 and 185, hold the table
    // still.
    int frame;
    double tilt, turnY, turnZ, tx, ty, tz;
};

// Frames 0-119 both markers in view; 120-150 the hand over marker 1; about 160-190 marker 0 out of
// view to the left; from 200 both in view again, back to the starting pose.
constexpr PoseKey poseKeys[] = {
    {0, 40, 0, 0, 0, -25, 700},      {30, 46, 10, 8, 20, -15, 660},   {60, 54, -8, -10, -15, -35, 740},
    {90, 48, 4, 4, 10, -20, 690},    {120, 44, 0, 0, 0, -25, 700},    {150, 44, 0, 0, -20, -25, 700},
    {165, 45, 0, 0, -235, -25, 720}, {185, 45, 0, 0, -235, -25, 720}, {205, 42, -6, -5, 0, -25, 700},
    {222, 38, 6, 6, 15, -20, 680},   {240, 40, 0, 0, 0, -25, 700},
};

// The hand's way: it enters from the top over marker 1 and leaves again.
constexpr int handFirstFrame = 120;
// Both end frames count as part of the way, though at each of them the outline is still wholly
// above the picture.
constexpr int handLastFrame = 150;

double ease(double t) {
    // Half a cosine wave: 0 gives 0, 1/3 gives 0.25, 0.5 gives 0.5 and 1 gives 1. The slope is
    // zero at both ends, so the movement comes to rest at each key instead of jerking.
    return 0.5 - 0.5 * std::cos(pi * std::clamp(t, 0.0, 1.0));
}

// The pose of a marker lying on the table, centred at (centreX, 0).
scenegen::ScenePose poseAt(const scenegen::ScenePose& table, float centreX) {
    scenegen::ScenePose pose = table;
    for (std::size_t r = 0; r < 3; ++r) {
        // Elements 0, 3 and 6 are the first column of the row-major rotation, the table's X axis
        // in camera space. Moving along it keeps the marker in the table's plane however the table
        // is tilted.
        pose.translation[r] += table.rotation[3 * r] * centreX;
    }
    return pose;
}

// A wooden table top: warm browns with long grain lines and a few knots.
cv::Mat makeTablePicture() {
    cv::Mat wood(512, 512, CV_8UC3);
    // The fixed seed keeps the knots the same from run to run.
    cv::RNG rng(11);
    for (int y = 0; y < wood.rows; ++y) {
        cv::Vec3b* row = wood.ptr<cv::Vec3b>(y);
        for (int x = 0; x < wood.cols; ++x) {
            // The inner sines bend the lines along x, so the grain waves instead of running
            // straight.
            const double grain = std::sin(y * 0.21 + 3.0 * std::sin(x * 0.013) + 0.8 * std::sin(x * 0.057));
            const double plank = (y / 64) % 2 == 0 ? 0.0 : 12.0;
            // Tone lies between 128 and 184; every second plank of 64 rows is 12 brighter. The
            // factors below are in blue, green, red order, which gives brown.
            const double tone = 150 + 22 * grain + plank;
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(tone * 0.45), cv::saturate_cast<uchar>(tone * 0.7),
                               cv::saturate_cast<uchar>(tone));
        }
    }
    for (int y = 64; y < wood.rows; y += 64) {
        cv::line(wood, cv::Point(0, y), cv::Point(wood.cols - 1, y), cv::Scalar(60, 95, 130), 2, cv::LINE_AA);
    }
    for (int k = 0; k < 5; ++k) {
        const cv::Point centre(rng.uniform(20, 492), rng.uniform(20, 492));
        cv::ellipse(wood, centre, cv::Size(rng.uniform(8, 16), rng.uniform(4, 7)), 0, 0, 360,
                    cv::Scalar(70, 110, 150), 2, cv::LINE_AA);
    }
    return wood;
}

// The hand as a polygon in display pixels, or empty when it is not in the frame.
std::vector<cv::Point> handOutline(int frame, const cv::Point2d& target) {
    if (frame < handFirstFrame || frame > handLastFrame) {
        return {};
    }
    const double t = static_cast<double>(frame - handFirstFrame) / (handLastFrame - handFirstFrame);
    // At frame 135, halfway, reach is 1 and the tip lies 20 pixels below the target; at frames 120
    // and 150 it is 0 and the tip is at y = -60.
    const double reach = std::sin(pi * t); // 0 -> 1 -> 0
    const cv::Point2d tip(target.x + 10, -60 + (target.y + 80) * reach);
    std::vector<cv::Point> outline;
    // An arm from above the frame down to a rounded hand whose fingertips reach `tip`.
    outline.emplace_back(cvRound(tip.x + 90), -10);
    outline.emplace_back(cvRound(tip.x - 10), -10);
    // A half ellipse from the left side of the hand round to the right, 100 pixels wide and 40
    // high, with its lowest point at tip.y. fillPoly closes the outline back to the first point.
    for (int k = 0; k <= 12; ++k) {
        const double a = pi * k / 12.0;
        outline.emplace_back(cvRound(tip.x - 10 + 50 - 50 * std::cos(a)),
                             cvRound(tip.y - 40 + 40 * std::sin(a)));
    }
    return outline;
}

// True when the quad lies inside the frame by `margin` pixels.
bool insideFrame(const std::array<cv::Point2d, 4>& corners, double margin) {
    return std::all_of(corners.begin(), corners.end(), [margin](const cv::Point2d& p) {
        // With a margin of 3, x must lie in 3 to 636 and y in 3 to 476.
        return p.x >= margin && p.y >= margin && p.x <= width - 1 - margin && p.y <= height - 1 - margin;
    });
}

bool outsideFrame(const std::array<cv::Point2d, 4>& corners) {
    std::vector<cv::Point2f> quad;
    for (const cv::Point2d& p : corners) {
        quad.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    // Uses the bounding box, not the quad itself, so a tilted marker whose box just touches a
    // picture corner is not counted as outside.
    const cv::Rect box = cv::boundingRect(quad);
    return (box & cv::Rect(0, 0, width, height)).empty();
}

// True when the hand covers any pixel of the marker grown by a few pixels.
bool covered(const std::array<cv::Point2d, 4>& corners, const std::vector<cv::Point>& hand) {
    if (hand.empty()) {
        return false;
    }
    cv::Mat markerMask(height, width, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> quad;
    for (const cv::Point2d& p : corners) {
        quad.emplace_back(cvRound(p.x), cvRound(p.y));
    }
    cv::fillConvexPoly(markerMask, quad, cv::Scalar(255));
    // The empty kernel means 3 x 3, so four rounds grow the marker by 4 pixels. A hand that only
    // comes close to the edge already counts as covering it.
    cv::dilate(markerMask, markerMask, cv::Mat(), cv::Point(-1, -1), 4);
    cv::Mat handMask(height, width, CV_8U, cv::Scalar(0));
    cv::fillPoly(handMask, std::vector<std::vector<cv::Point>>{hand}, cv::Scalar(255));
    return cv::countNonZero(markerMask & handMask) > 0;
}

} // namespace

const char* markerViewName(MarkerView view) {
    // There is no default case, so compilers can warn when a new enumerator is left out. The
    // question mark is for values outside the enumeration.
    switch (view) {
    case MarkerView::visible:
        return "visible";
    case MarkerView::occluded:
        return "occluded";
    case MarkerView::partial:
        return "partial";
    case MarkerView::outside:
        return "outside";
    }
    return "?";
}

scenegen::ScenePose tablePose(int frame) {
    // Wraps in both directions: the remainder of a negative number is negative in C++, so the
    // count is added before the second remainder. Frame -1 becomes the last frame.
    frame = ((frame % clipFrameCount) + clipFrameCount) % clipFrameCount;
    std::size_t k = 0;
    // Finds the last key at or before the frame. This relies on the wrapped number staying below
    // the final key's frame, 240; otherwise k + 1 would run past the array.
    while (poseKeys[k + 1].frame <= frame) {
        ++k;
    }
    const PoseKey& a = poseKeys[k];
    const PoseKey& b = poseKeys[k + 1];
    // Frame 10 lies a third of the way from key 0 to key 30, so s is 0.25 and the tilt is 40 + 6 *
    // 0.25 = 41.5 degrees.
    const double s = ease(static_cast<double>(frame - a.frame) / (b.frame - a.frame));
    auto mix = [s](double from, double to) { return from + (to - from) * s; };
    return scenegen::poseFromAngles(mix(a.tilt, b.tilt), mix(a.turnY, b.turnY), mix(a.turnZ, b.turnZ),
                                    mix(a.tx, b.tx), mix(a.ty, b.ty), mix(a.tz, b.tz));
}

ClipFrame renderClipFrame(int frame) {
    // Local statics are initialised once even when several threads arrive together, and are only
    // read afterwards.
    static const cv::Mat table = makeTablePicture();
    static const cv::Mat wall = scenegen::makeTexturedBackground(width, height, 5);
    static const std::array<cv::Mat, 2> pictures = {makeDemoMarkerPicture(0), makeDemoMarkerPicture(1)};
    const scenegen::ScenePose pose = tablePose(frame);

    scenegen::SceneSpec spec;
    spec.width = width;
    spec.height = height;
    spec.focalLength = focalLength;
    spec.background = wall;
    scenegen::SceneMarker top;
    top.picture = table;
    top.side = 1400.0f;
    top.margin = 0.0f;
    top.pose = pose;
    // The table goes in as the first marker, so its truth entry is the one at the front that is
    // erased after rendering.
    spec.markers.push_back(top);
    for (std::size_t m = 0; m < 2; ++m) {
        scenegen::SceneMarker marker;
        marker.picture = pictures[m];
        marker.side = clipMarkerSide;
        marker.margin = 0.25f;
        marker.pose = poseAt(pose, clipMarkerCentreX[m]);
        spec.markers.push_back(marker);
    }
    ClipFrame out;
    out.scene = scenegen::renderScene(spec);
    out.scene.truth.erase(out.scene.truth.begin()); // the table

    cv::Mat& display = out.scene.displayImage;
    // With the table's entry gone, index 1 is marker 1; the mean of its corners is where the hand
    // reaches.
    const auto& markerOne = out.scene.truth[1].displayCorners;
    const cv::Point2d target = (markerOne[0] + markerOne[1] + markerOne[2] + markerOne[3]) * 0.25;
    const std::vector<cv::Point> hand = handOutline(frame, target);
    if (!hand.empty()) {
        cv::fillPoly(display, std::vector<std::vector<cv::Point>>{hand}, cv::Scalar(120, 150, 205),
                     cv::LINE_AA);
    }
    // A slightly soft, slightly noisy camera.
    cv::GaussianBlur(display, display, cv::Size(0, 0), 0.7);
    // Noise has negative values, so the sum is made in signed 16 bits. Converting back clamps it
    // to 0 to 255: 254 + 5 becomes 255 instead of wrapping round.
    cv::Mat noise(display.size(), CV_16SC3);
    cv::RNG rng(static_cast<std::uint64_t>(frame) + 1);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 3.0);
    cv::Mat sum;
    display.convertTo(sum, CV_16SC3);
    sum += noise;
    sum.convertTo(display, CV_8UC3);
    // The work image is the display image upside down. It is made last so that it also carries the
    // hand, the blur and the noise.
    cv::flip(display, out.scene.workImage, 0);

    for (std::size_t m = 0; m < 2; ++m) {
        const auto& corners = out.scene.truth[m].displayCorners;
        // The order of the tests decides the label: a marker that crosses the picture's edge is
        // partial even when the hand covers it as well.
        if (outsideFrame(corners)) {
            out.views[m] = MarkerView::outside;
        } else if (!insideFrame(corners, 3.0)) {
            out.views[m] = MarkerView::partial;
        } else if (covered(corners, hand)) {
            out.views[m] = MarkerView::occluded;
        } else {
            out.views[m] = MarkerView::visible;
        }
    }
    return out;
}

std::string timelineLine(const ClipFrame& frame, int index) {
    // Large enough for the longest line: two eight-letter view names and a full-width int take
    // just over 50 characters.
    char line[96];
    std::snprintf(line, sizeof line, "frame %d marker0 %s marker1 %s\n", index,
                  markerViewName(frame.views[0]), markerViewName(frame.views[1]));
    return line;
}

} // namespace tessivo::demo
