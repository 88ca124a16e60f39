/*
 * Times OpenCV's ArUco marker detection on a clip of PNG frames. The clip is decoded into memory
 * beforehand, so disk reads and decoding stay out of the measured time. Timing and the single
 * counting pass share one detection helper, whose dictionary and parameters are built on its first
 * call and kept for later ones.
 */
#include "bench/frame/aruco_reference.h"

#include <opencv2/aruco.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>

namespace tessivo::framebench {
namespace {

int detectOnce(const cv::Mat& frame) {
    static const cv::Ptr<cv::aruco::Dictionary> dictionary =
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_6X6_250);
    static const cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
    std::vector<std::vector<cv::Point2f>> corners;
    std::vector<int> ids;
    cv::aruco::detectMarkers(frame, dictionary, corners, ids, parameters);
    return static_cast<int>(ids.size());
}

} // namespace

std::vector<cv::Mat> loadClip(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order. Sorting is by name, so "10.png" comes before "2.png"
    // unless numbers are zero-padded.
    std::sort(files.begin(), files.end());
    std::vector<cv::Mat> frames;
    for (const auto& file : files) {
        frames.push_back(cv::imread(file.string(), cv::IMREAD_COLOR));
    }
    return frames;
}

double arucoMilliseconds(const std::vector<cv::Mat>& frames, int passes) {
    if (frames.empty()) {
        return 0.0;
    }
    detectOnce(frames.front()); // first call sets up the dictionary
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        for (const cv::Mat& frame : frames) {
            detectOnce(frame);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // passes must be positive. With 4 passes over 30 frames in 1.2 s this gives 1200 / 120 = 10
    // ms.
    return seconds * 1000.0 / static_cast<double>(passes * frames.size());
}

int runArucoOnce(const std::vector<cv::Mat>& frames) {
    int found = 0;
    for (const cv::Mat& frame : frames) {
        found += detectOnce(frame);
    }
    return found;
}

} // namespace tessivo::framebench
