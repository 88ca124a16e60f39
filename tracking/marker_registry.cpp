/*
 * Turns picture assets into registered markers and keeps them in registration order.
 * registerMarker loads and scales the picture, then appends it with its grey form, so
 * identification never converts a pattern again. The returned index is what setMarkerVertex takes,
 * and it holds until clearRegistry, after which numbering restarts at 0.
 */
#include "tracking/marker_registry.h"

#include "platform/event_log/event_log.h"
#include "assets/asset_reader.h"
#include "platform/image/image.h"

#include <opencv2/imgproc.hpp>

#include <string>

namespace tessivo {

MarkerTemplate makeMarkerTemplate(const cv::Mat& pattern) {
    MarkerTemplate entry;
    if (makeGreyPatch(pattern, entry.grey)) {
        // Copying a cv::Mat shares its pixels, so the clone keeps later writes to the caller's
        // picture from making pattern and grey disagree.
        entry.pattern = pattern.clone();
    }
    return entry;
}

cv::Mat loadMarkerPattern(const char* path) {
    std::size_t length = 0;
    DecodedImage decoded;
    {
        AssetBlock block = readAsset(path, length);
        if (!block || !decodeImage(block.get(), length, decoded)) {
            return {};
        }
    } // the file's bytes are released as soon as they are decoded
    // The decoder gives blue, green, red, alpha; the pattern keeps the first three bytes of each texel.
    cv::Mat bgra(decoded.height, decoded.width, CV_8UC4, decoded.bgra.data());
    cv::Mat bgr;
    // The source only borrows decoded's bytes; the conversion allocates its own, so the returned
    // pattern outlives decoded.
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::Mat pattern;
    cv::resize(bgr, pattern, cv::Size(patternSize, patternSize), 0.0, 0.0, cv::INTER_NEAREST);
    return pattern;
}

RegisterResult registerMarker(MarkerRegistry& registry, const char* path) {
    if (registry.full()) {
        return {RegisterStatus::registryFull, -1};
    }
    cv::Mat pattern = loadMarkerPattern(path);
    if (pattern.empty()) {
        const std::string line = std::string("WARNING: Failed to load ") + (path ? path : "") + "\n";
        writeLogText(line, true);
        return {RegisterStatus::loadFailed, -1};
    }
    // Taken before the append, the count is the new entry's position: 0 for the first marker, 127
    // for the last that fits.
    const int index = registry.count();
    registry.entries.push_back(makeMarkerTemplate(pattern));
    return {RegisterStatus::registered, index};
}

bool setMarkerVertex(MarkerRegistry& registry, int marker, int corner, float x, float y, float z) {
    if (marker < 0 || marker >= registry.count() || corner < 0 || corner > 3) {
        return false;
    }
    registry.entries[static_cast<std::size_t>(marker)].vertices[static_cast<std::size_t>(corner)] = {x, y, z};
    return true;
}

void clearRegistry(MarkerRegistry& registry) {
    registry.entries.clear();
    // clear() alone keeps the vector's capacity; this asks for that memory to be released too.
    registry.entries.shrink_to_fit();
}

} // namespace tessivo
