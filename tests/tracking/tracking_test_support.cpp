/*
 * Builds the inputs that the tracking tests share and measures their results. Pictures become
 * enciphered files in a temporary folder, entries of a marker registry, or markers in a rendered
 * scene whose true corners are known. Detected corners can then be compared with that truth.
 */
#include "tracking_test_support.h"

#include "assets/asset_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace tessivo::testing_support {

TempFolder::TempFolder() {
    // The process id keeps parallel test processes apart and the atomic counter keeps folders
    // within one process apart, also across threads.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("tessivo-tracking-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string writePictureAsset(const std::filesystem::path& folder, const std::string& name,
                              const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    cv::imencode(".png", picture, bytes);
    // The key depends on the file's name, so the same picture written under another name gets
    // other bytes.
    const auto key = assetKey(assetBaseName(name), defaultAssetKeySuffix);
    // RC4 combines the bytes with a key stream in place: the length stays the same, and applying
    // it again with the same key restores the PNG.
    rc4Apply(key.data(), key.size(), bytes.data(), bytes.size());
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed as the function returns, so the caller receives the path of a
    // completely written file.
    return file.string();
}

MarkerRegistry registryOf(const std::vector<cv::Mat>& pictures) {
    MarkerRegistry registry;
    for (const cv::Mat& picture : pictures) {
        // A new Mat for each picture: resize reuses a buffer that already has the right size, so a
        // shared one would be overwritten in the next round.
        cv::Mat pattern;
        cv::resize(picture, pattern, cv::Size(patternSize, patternSize), 0, 0, cv::INTER_NEAREST);
        // Entries keep the order of the pictures, so picture i becomes registry entry i.
        registry.entries.push_back(makeMarkerTemplate(pattern));
    }
    return registry;
}

scenegen::SceneMarker placedMarker(const cv::Mat& picture, double turnDegrees, double tiltDegrees, double x,
                                   double y, double z) {
    scenegen::SceneMarker marker;
    marker.picture = picture;
    marker.side = 100.0f;
    // The tilt goes first and the turn third, the reverse of this function's own parameters: turn
    // 10 and tilt 20 become the angles (20, 0, 10).
    marker.pose = scenegen::poseFromAngles(tiltDegrees, 0.0, turnDegrees, x, y, z);
    return marker;
}

scenegen::SceneFrame renderMarkers(const std::vector<scenegen::SceneMarker>& markers, int width, int height) {
    scenegen::SceneSpec spec;
    spec.width = width;
    spec.height = height;
    spec.markers = markers;
    return scenegen::renderScene(spec);
}

double largestCornerError(const std::array<cv::Point2f, 4>& corners, const std::array<cv::Point2d, 4>& truth) {
    double largest = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        // Corners are paired strictly by index. A perfect square 80 pixels wide whose numbering
        // starts one corner later therefore scores 80, not 0.
        largest = std::max(largest, std::hypot(corners[k].x - truth[k].x, corners[k].y - truth[k].y));
    }
    return largest;
}

} // namespace tessivo::testing_support
