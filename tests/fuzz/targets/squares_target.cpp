/*
 * Draws a frame from the input and runs square detection, marker identification and tracking on
 * it. The first three bytes give the size and background; the rest are raw pixels or shape
 * records, some of which warp a registered pattern into the frame. The candidates found first
 * bound the number of plain detections, and that detection count is in turn what both tracking
 * steps must publish. Drawing and detection share one registry, so drawn markers have templates to
 * match.
 */
#include "tests/fuzz/targets/fuzz_targets.h"
#include "tracking/marker_identification.h"
#include "tracking/square_detection.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace tessivo::fuzz {
namespace {

// Bytes per drawing record: kind, grey, then four corners of one byte per coordinate.
constexpr std::size_t shapeRecordSize = 10;

// Two registered patterns: a black frame around asymmetric blocks, so rotations differ.
const MarkerRegistry& fuzzRegistry() {
    // Built once on first use and then only read, so no input can affect the patterns of a later
    // one.
    static const MarkerRegistry registry = [] {
        MarkerRegistry made;
        for (int variant = 0; variant < 2; ++variant) {
            cv::Mat pattern(patternSize, patternSize, CV_8UC3, cv::Scalar(0, 0, 0));
            cv::rectangle(pattern, cv::Rect(16, 16, 32, 32), cv::Scalar(255, 255, 255), cv::FILLED);
            // Variant 0 blackens the top left quarter of the white square and puts its dot at the
            // bottom right; variant 1 blackens the top right and puts the dot at the bottom left.
            cv::rectangle(pattern, cv::Rect(16 + variant * 16, 16, 16, 16), cv::Scalar(0, 0, 0), cv::FILLED);
            cv::circle(pattern, cv::Point(40 - variant * 16, 40), 5, cv::Scalar(40, 90, 200), cv::FILLED);
            made.entries.push_back(makeMarkerTemplate(pattern));
        }
        return made;
    }();
    return registry;
}

// The frame the input describes: its size and background, then shapes drawn in order.
cv::Mat drawFrame(const std::uint8_t* data, std::size_t size) {
    // Sides run from 16 to 328 pixels in steps of 8.
    const int width = 16 + (data[0] % 40) * 8;
    const int height = 16 + (data[1] % 40) * 8;
    cv::Mat image(height, width, CV_8UC3, cv::Scalar::all(data[2]));
    // The size test also keeps the modulus below from being zero; a three-byte input gives a plain
    // black frame.
    if (data[2] == 0 && size > 3) {
        // Raw pixels: the rest of the input, repeated over the frame.
        for (std::size_t i = 0; i < image.total() * 3; ++i) {
            image.data[i] = data[3 + i % (size - 3)];
        }
        return image;
    }
    const MarkerRegistry& registry = fuzzRegistry();
    // A trailing piece shorter than a full record is ignored.
    for (std::size_t at = 3; at + shapeRecordSize <= size; at += shapeRecordSize) {
        const std::uint8_t* record = data + at;
        std::vector<cv::Point> corners(4);
        for (int k = 0; k < 4; ++k) {
            // Scales a byte to the frame and stays inside it: for a width of 16, byte 255 gives
            // 255 * 16 / 256 = 15.
            corners[k] = {record[2 + 2 * k] * width / 256, record[3 + 2 * k] * height / 256};
        }
        const int kind = record[0] % 4;
        const cv::Scalar grey = cv::Scalar::all(record[1]);
        if (kind == 0) {
            cv::fillPoly(image, std::vector<std::vector<cv::Point>>{corners}, grey);
        } else if (kind == 3) {
            cv::polylines(image, corners, true, grey, 1 + record[1] % 4);
        } else {
            // A registered pattern mapped onto the quad, as a printed marker would appear.
            const cv::Mat& pattern = registry.entries[static_cast<std::size_t>(kind - 1)].pattern;
            // Pattern corners in the order top left, bottom left, bottom right, top right, matched
            // one by one with the record's corners.
            const cv::Point2f from[4] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
            const cv::Point2f to[4] = {corners[0], corners[1], corners[2], corners[3]};
            const cv::Mat transform = cv::getPerspectiveTransform(from, to);
            // The transparent border leaves frame pixels outside the quad as they were, so earlier
            // shapes survive around the marker.
            cv::warpPerspective(pattern, image, transform, image.size(), cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
        }
    }
    return image;
}

bool insideFrame(cv::Point point, const cv::Mat& image) {
    // The right and bottom edges count as inside, so x may equal the number of columns.
    return point.x >= 0 && point.y >= 0 && point.x <= image.cols && point.y <= image.rows;
}

} // namespace

int fuzzSquares(const std::uint8_t* data, std::size_t size) {
    // drawFrame reads the first three bytes without a check of its own.
    if (size < 3) {
        return 0;
    }
    const cv::Mat image = drawFrame(data, size);
    const std::vector<Quad> candidates = findSquareCandidates(image);
    for (const Quad& quad : candidates) {
        const std::vector<cv::Point> polygon(quad.begin(), quad.end());
        fuzzCheck(signedPolygonArea(polygon) > 0, "candidates wind positively");
        fuzzCheck(std::all_of(quad.begin(), quad.end(), [&](cv::Point p) { return insideFrame(p, image); }),
                  "candidate corners lie in the frame");
    }

    const MarkerRegistry& registry = fuzzRegistry();
    // Starts at a value no vector size can equal, so a count that is never set fails the check
    // below.
    int count = -1;
    const auto detections = detectMarkers(image, registry, count, DetectionOptions{false});
    fuzzCheck(detections.has_value(), "detection has the memory it needs");
    fuzzCheck(count == static_cast<int>(detections->size()), "the count is the number of records");
    fuzzCheck(detections->size() <= candidates.size(), "at most one record per candidate");
    for (const MarkerDetection& detection : *detections) {
        fuzzCheck(detection.markerIndex >= 0 && detection.markerIndex < registry.count(), "a registered index");
        // The small allowance above 1 absorbs floating-point rounding in the score.
        fuzzCheck(detection.score > acceptanceScore && detection.score <= 1.0 + 1e-9, "a score in (0.6, 1]");
    }

    // With refinement: sub-pixel corners stay finite and within the frame.
    int refinedCount = -1;
    const auto refined = detectMarkers(image, registry, refinedCount, DetectionOptions{true});
    fuzzCheck(refined.has_value() && refinedCount == static_cast<int>(refined->size()), "refined records counted");
    for (const MarkerDetection& detection : *refined) {
        fuzzCheck(detection.markerIndex >= 0 && detection.markerIndex < registry.count(), "a registered index");
        for (const cv::Point2f& c : detection.corners) {
            fuzzCheck(std::isfinite(c.x) && std::isfinite(c.y) && c.x >= 0 && c.y >= 0 && c.x <= image.cols &&
                          c.y <= image.rows,
                      "refined corners lie in the frame");
        }
    }

    // Two tracking steps on the same frame: the second steadies against the first one's history.
    DetectionState state;
    for (int step = 0; step < 2; ++step) {
        fuzzCheck(trackMarkers(state, registry, image, DetectionOptions{false}) == TrackingOutcome::ok,
                  "a tracking step succeeds");
        // Compares with the count from the unrefined run above, since both use the same frame,
        // registry and options.
        fuzzCheck(state.hasDetectionTable && state.detectionCount == count, "the step publishes every record");
        // Frees this step's table before the next step publishes its own; the state object itself
        // carries over.
        freeDetectionTable(state);
    }
    return 0;
}

} // namespace tessivo::fuzz
