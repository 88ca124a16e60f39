#pragma once
// The reference for the tracking step's cost: OpenCV's ArUco detectMarkers with its default
// parameters (dictionary 6x6_250) on the same 640 x 480 camera frames.
#include <filesystem>
#include <vector>

#include <opencv2/core.hpp>

namespace tessivo::framebench {

// The clip's frames, in order (the PNG files of folder).
std::vector<cv::Mat> loadClip(const std::filesystem::path& folder);

// Mean milliseconds of one detectMarkers call over `passes` passes through the frames.
double arucoMilliseconds(const std::vector<cv::Mat>& frames, int passes);

// Runs detectMarkers once on each frame (for counting its instructions). Returns the markers found.
int runArucoOnce(const std::vector<cv::Mat>& frames);

} // namespace tessivo::framebench
