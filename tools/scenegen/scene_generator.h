#pragma once
// Synthetic camera frames of printed square markers with exact ground truth, for tests, benchmarks
// and the demo's camera clip. The camera is a pinhole with the principal point at the frame's centre:
// a model point X maps to camera point R X + T (x right, y up, z forward) and to the work-image pixel
// (width/2 + f x/z, height/2 + f y/z); the work image's rows run bottom-up, so the displayed picture
// is the work image flipped vertically.
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivo::scenegen {

// Rotation (row-major, rows r0 r1 r2) and translation of a marker in camera space.
struct ScenePose {
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> translation{0, 0, 1000};
};

// A pose from rotations about x, then y, then z (degrees; R = Rz Ry Rx) and a translation.
ScenePose poseFromAngles(double degreesX, double degreesY, double degreesZ, double tx, double ty, double tz);

// One printed marker in the scene.
struct SceneMarker {
    // The marker picture, CV_8UC3 blue-green-red, row 0 = top as printed.
    cv::Mat picture;
    // Side of the picture in model units; its corners are (-s/2, s/2, 0) top-left, (-s/2, -s/2, 0)
    // bottom-left, (s/2, -s/2, 0) bottom-right, (s/2, s/2, 0) top-right.
    float side = 100.0f;
    // White paper around the picture, as a fraction of the side on each edge.
    float margin = 0.25f;
    ScenePose pose;
};

// Picture degradations, applied in this order: brightness, shadow, blur, noise.
struct SceneEffects {
    // Gaussian blur sigma in pixels (0: none).
    double blurSigma = 0.0;
    // Gaussian noise sigma in grey levels per channel (0: none).
    double noiseSigma = 0.0;
    // Each sample becomes gain * value + offset.
    double brightnessGain = 1.0;
    double brightnessOffset = 0.0;
    // A soft-edged shadow over the part of the picture left of a slanted line (0: none, 1: black).
    double shadowStrength = 0.0;
    // Seed of the noise.
    std::uint32_t seed = 1;
};

// A calibrated camera in OpenCV's convention: pixels of the displayed picture (top row first, pixel
// centres at whole numbers), distortion k1, k2, p1, p2, k3. A camera point (x, y up, z) appears,
// before distortion, at (cx + fx x / z, cy - fy y / z).
struct SceneCamera {
    double fx = 1000.0;
    double fy = 1000.0;
    double cx = 320.0;
    double cy = 240.0;
    std::array<double, 5> distortion{};
};

// What to render.
struct SceneSpec {
    int width = 640;
    int height = 480;
    double focalLength = 1000.0;
    // The camera that takes the picture; none: focalLength with the principal point at the centre.
    std::optional<SceneCamera> camera;
    // Background as displayed (top row first), CV_8UC3 of the frame size; empty: a textured one.
    cv::Mat background;
    std::uint32_t backgroundSeed = 7;
    std::vector<SceneMarker> markers;
    SceneEffects effects;
    // Supersampling factor per axis for anti-aliased edges.
    int supersampling = 3;
};

// Exact ground truth of one marker.
struct MarkerTruth {
    // Corner k (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right of the picture) in work-image pixels.
    std::array<cv::Point2d, 4> workCorners;
    // The same corners in displayed-picture pixels (y = height - 1 - work y).
    std::array<cv::Point2d, 4> displayCorners;
    // The corners in model coordinates.
    std::array<cv::Point3f, 4> modelCorners;
    ScenePose pose;
};

// A rendered frame.
struct SceneFrame {
    // Rows bottom-up, as the tracking step receives them.
    cv::Mat workImage;
    // Rows top-down, as shown and stored in picture files.
    cv::Mat displayImage;
    std::vector<MarkerTruth> truth;
};

// Renders the scene; markers are drawn in list order (later ones cover earlier ones).
SceneFrame renderScene(const SceneSpec& spec);

// The ground truth of one marker without rendering.
MarkerTruth markerTruth(const SceneMarker& marker, int width, int height, double focalLength);

// The same for the camera of a SceneSpec (its distortion included in the corners).
MarkerTruth markerTruth(const SceneMarker& marker, const SceneSpec& spec);

// A textured background (smooth blobs, stripes and speckles in mid-tones), CV_8UC3, displayed order.
cv::Mat makeTexturedBackground(int width, int height, std::uint32_t seed);

// A 64 x 64 marker picture of our own: a black border one cell wide around 6 x 6 black or white
// cells chosen from id, never the same under a quarter turn.
cv::Mat makeTestMarkerPicture(int id);

// Ground-truth text of one frame: a line "frame <index> markers <count>", then per marker a line
// "marker <k> work x0 y0 x1 y1 x2 y2 x3 y3 display x0 y0 ... rotation r0 ... r8 translation tx ty tz".
std::string groundTruthText(const SceneFrame& frame, int frameIndex);

} // namespace tessivo::scenegen
