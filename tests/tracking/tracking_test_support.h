#pragma once
// Shared fixtures of the tracking tests: generated frames, enciphered picture assets, a registry.
#include "tools/scenegen/scene_generator.h"
#include "tracking/marker_registry.h"

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tessivo::testing_support {

// A fresh empty folder under the system's temp folder, removed by the destructor.
struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Encodes picture as PNG, enciphers it under its own name with the default key suffix and writes it
// into folder; returns the file's path.
std::string writePictureAsset(const std::filesystem::path& folder, const std::string& name,
                              const cv::Mat& picture);

// A registry with the given pictures as patterns (resized by nearest neighbour when not 64 x 64).
MarkerRegistry registryOf(const std::vector<cv::Mat>& pictures);

// A marker of side 100 at distance z, turned about the viewing axis and tilted about x.
scenegen::SceneMarker placedMarker(const cv::Mat& picture, double turnDegrees, double tiltDegrees, double x,
                                   double y, double z);

// Renders a 640 x 480 frame (or the given size) of the markers on a textured background.
scenegen::SceneFrame renderMarkers(const std::vector<scenegen::SceneMarker>& markers, int width = 640,
                                   int height = 480);

// Largest distance between detected corners and the true corners, corner k to corner k.
double largestCornerError(const std::array<cv::Point2f, 4>& corners, const std::array<cv::Point2d, 4>& truth);

} // namespace tessivo::testing_support
