#pragma once
// The registered markers: their 64 x 64 patterns and the 3D positions of their four corners.
#include "tracking/grey_patch.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace tessivo {

// Most markers the registry holds.
inline constexpr int maxMarkers = 128;
// Pose error that figure binding accepts until the script sets another (errors below it pass).
inline constexpr double defaultPoseErrorThreshold = 2.5;

// A 3D point in the scene's model coordinates.
struct MarkerVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One registered marker.
struct MarkerTemplate {
    // 64 x 64 CV_8UC3, blue-green-red, row 0 = top of the picture as its file shows it.
    cv::Mat pattern;
    // The pattern in grey with its sums, made once at registration for identification.
    GreyPatch grey;
    // Corner positions: 0 = pattern's top-left, 1 = bottom-left, 2 = bottom-right, 3 = top-right.
    std::array<MarkerVertex, 4> vertices{};
};

// The markers in registration order; an entry's position is its marker index.
struct MarkerRegistry {
    std::vector<MarkerTemplate> entries;
    // Number of registered markers.
    int count() const { return static_cast<int>(entries.size()); }
    // True when no further marker fits.
    bool full() const { return count() >= maxMarkers; }
};

// Builds an entry from a 64 x 64 CV_8UC3 pattern (the grey form included), vertices all 0.
// An empty template (empty pattern) comes back for any other size or type.
MarkerTemplate makeMarkerTemplate(const cv::Mat& pattern);

// Reads and deciphers the asset at path, decodes it and scales it by nearest neighbour to a
// 64 x 64 blue-green-red pattern. Returns an empty Mat when the file is missing or no picture.
cv::Mat loadMarkerPattern(const char* path);

// How a registration ended.
enum class RegisterStatus { registered, registryFull, loadFailed };

// The outcome of registerMarker: index is the new marker's index when registered, else -1.
struct RegisterResult {
    RegisterStatus status = RegisterStatus::loadFailed;
    int index = -1;
};

// Appends the pattern at path with vertices (0, 0, 0). Refuses a full registry before looking at
// the path; a failed load writes "WARNING: Failed to load <path>\n" to the event log and uses no index.
RegisterResult registerMarker(MarkerRegistry& registry, const char* path);

// Replaces vertex `corner` (0 ... 3) of marker `marker`. Returns false, changing nothing, when either
// index is out of range.
bool setMarkerVertex(MarkerRegistry& registry, int marker, int corner, float x, float y, float z);

// Releases every pattern and empties the registry (device teardown).
void clearRegistry(MarkerRegistry& registry);

} // namespace tessivo
