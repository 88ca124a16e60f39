#pragma once
// One run of the real viewer on a copy of the demo scene, shared by the acceptance tests, and the
// clip's ground truth read from its files.
#include "tests/support/test_support.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessivo::test {

// Frames the demo run dumps, and how many it plays.
extern const std::vector<int> demoDumpedFrames;
extern const int demoFrameCount;

// One figure's bind in one frame of the run, as the script saw it: bindFigure's result and the
// figure's origin (row 4 of its marker matrix, the table's origin in camera space) after main.
struct BoundFigure {
    int frame = 0;  // frames of the run from 0, as the dumps count them
    int figure = 0; // 0 walker, 1 jumper, 2 crate
    double poseError = -1.0;
    cv::Vec3d origin;
};

// What the demo run left behind.
struct DemoRun {
    RunResult result;
    std::vector<BoundFigure> binds; // every bindFigure call of the demo's main, in order
    std::vector<std::string> log;    // ar.log's lines
    std::map<int, cv::Mat> frames;   // dumped frame index -> picture (BGR)
    std::vector<std::int16_t> audio; // the disk audio driver's output, interleaved stereo
};

// Runs the demo once (the first call) and returns the same run afterwards.
const DemoRun& demoRun();

// One marker's ground-truth pose in a clip frame: camera point = rotation * p + translation for a
// point p in the marker's own coordinates.
struct TruthPose {
    cv::Matx33d rotation;
    cv::Vec3d translation;
};

// Ground truth of one clip frame: both markers' poses and how each appears ("visible", ...).
struct ClipTruth {
    std::array<TruthPose, 2> poses;
    std::array<std::string, 2> views;
};

// The clip's ground truth (groundtruth.txt and timeline.txt of the built demo), by clip frame.
const std::vector<ClipTruth>& clipTruth();

// The built demo scene folder and its plain-content folder.
std::string demoFolder();
std::string demoPlainFolder();

} // namespace tessivo::test
