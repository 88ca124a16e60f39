/*
 * Turns the tracking results of one frame into a record that can be printed or painted.
 * observeTracking fills the record first: it diagnoses candidates from the work image, copies the
 * published detections and bindings, and gives each detection the level of a nearby candidate.
 * trackingLogLines and drawTrackingView then read that record without changing it, and share the
 * helpers that word levels, marker lists and binding outcomes, so log and picture agree.
 * Coordinates stay in work-image rows until drawing, where toPicture flips them.
 */
#include "app/frame_cycle/tracking_view.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>

namespace tessivo {
namespace {

// Dividing the integer sums by 4.0f keeps the fraction: x values 10, 11, 11, 10 sum to 42 and give
// 10.5, where integer division would give 10.
cv::Point2f centre(const Quad& q) {
    return {(q[0].x + q[1].x + q[2].x + q[3].x) / 4.0f, (q[0].y + q[1].y + q[2].y + q[3].y) / 4.0f};
}

cv::Point2f centre(const QuadF& q) {
    return (q[0] + q[1] + q[2] + q[3]) * 0.25f;
}

// The level of the candidate a detection came from: the one whose centre is nearest, within 4 pixels.
int levelOf(const MarkerDetection& detection, const std::vector<CandidateDiagnosis>& candidates) {
    const cv::Point2f c = centre(detection.corners);
    // The limit doubles as the best distance so far, and the comparison is strict: a centre
    // exactly 4 pixels away does not match, and of two equally near candidates the earlier one
    // wins. With no match the level stays 0, which levelText prints as "?".
    double best = 4.0;
    int level = 0;
    for (const CandidateDiagnosis& candidate : candidates) {
        const cv::Point2f d = centre(candidate.corners) - c;
        const double distance = std::hypot(d.x, d.y);
        if (distance < best) {
            best = distance;
            level = candidate.level;
        }
    }
    return level;
}

// The threshold is looked up by the level's magnitude; the sign survives as a trailing "+" on
// negative levels, so levels 2 and -2 show the same number, the second with "+".
std::string levelText(int level) {
    if (level == 0) {
        return "?";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", candidateLevelThreshold(std::abs(level)), level < 0 ? "+" : "");
    return text;
}

// Negative values stand for "none" in both fields, so that case is tested first. The threshold
// itself is excluded: with threshold 5.0 an error of 3.2 is accepted, while 5.0 is rejected, with
// "last pose held" added if result is zero or more.
const char* bindingOutcome(const BindingRecord& b, double threshold) {
    if (b.estimatedError < 0.0 && b.result < 0.0) {
        return "no detection";
    }
    if (b.estimatedError >= 0.0 && b.estimatedError < threshold) {
        return "accepted";
    }
    return b.result >= 0.0 ? "rejected, last pose held" : "rejected";
}

// Markers 3 and 7 become "3,7"; an empty list gives an empty string, so the log line then shows
// "markers=" with nothing after it.
std::string markerList(const std::vector<std::int32_t>& markers) {
    std::string text;
    for (const std::int32_t m : markers) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(m);
    }
    return text;
}

// Work-image point to picture point (the picture is the work image upside down).
cv::Point toPicture(cv::Point2f p, int rows) {
    // The -1 keeps both edge rows inside the picture: with 480 rows, y 0 lands on 479 and y 479 on
    // 0. Rounding comes before the flip.
    return {static_cast<int>(std::lround(p.x)), rows - 1 - static_cast<int>(std::lround(p.y))};
}

// The thicker black copy, one pixel down and right, must be drawn first; it forms a shadow that
// keeps the coloured text legible on a bright picture.
void label(cv::Mat& picture, const std::string& text, cv::Point at, const cv::Scalar& colour, double scale = 0.4) {
    cv::putText(picture, text, at + cv::Point(1, 1), cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(0, 0, 0), 2);
    cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, colour, 1);
}

} // namespace

TrackingObservation observeTracking(long frame, const cv::Mat& work, const MarkerRegistry& registry,
                                    bool extendedSearch, const DetectionState& detection,
                                    const std::vector<BindingRecord>& bindings, double poseErrorThreshold) {
    TrackingObservation o;
    o.frame = frame;
    o.candidates = diagnoseCandidates(work, registry, extendedSearch);
    // Without a published table the detections stay empty, and both outputs then report zero
    // identified markers.
    if (detection.hasDetectionTable) {
        o.detections = detection.detectionTable;
    }
    // Needs the candidates gathered above. One level is pushed per detection, in the same order,
    // because the readers index both vectors with the same i.
    for (const MarkerDetection& d : o.detections) {
        o.detectionLevels.push_back(levelOf(d, o.candidates));
    }
    o.bindings = bindings;
    o.poseErrorThreshold = poseErrorThreshold;
    return o;
}

std::vector<std::string> trackingLogLines(const TrackingObservation& o) {
    std::vector<std::string> lines;
    char line[512];
    // Joined outside the fixed buffer, so the prefix is never cut; snprintf shortens an overlong
    // body, such as a binding with very many markers, instead of overrunning.
    const std::string prefix = "tracking frame=" + std::to_string(o.frame) + " ";
    std::snprintf(line, sizeof line, "candidates=%zu identified=%zu bindings=%zu", o.candidates.size(),
                  o.detections.size(), o.bindings.size());
    lines.push_back(prefix + line);
    for (std::size_t i = 0; i < o.candidates.size(); ++i) {
        const CandidateDiagnosis& c = o.candidates[i];
        // The temporary string from levelText lives until the end of this full expression, so its
        // c_str() stays valid during the call. A score equal to acceptanceScore counts as
        // "below-0.6"; the two words are fixed text and do not follow a change of that constant.
        std::snprintf(line, sizeof line,
                      "candidate=%zu level=%s corners=(%d,%d)(%d,%d)(%d,%d)(%d,%d) best-marker=%d best-score=%.3f %s", i,
                      levelText(c.level).c_str(), c.corners[0].x, c.corners[0].y, c.corners[1].x, c.corners[1].y,
                      c.corners[2].x, c.corners[2].y, c.corners[3].x, c.corners[3].y, c.bestMarker, c.bestScore,
                      c.bestScore > acceptanceScore ? "above-0.6" : "below-0.6");
        lines.push_back(prefix + line);
    }
    for (std::size_t i = 0; i < o.detections.size(); ++i) {
        const MarkerDetection& d = o.detections[i];
        std::snprintf(line, sizeof line,
                      "marker=%d score=%.3f level=%s corners=(%.1f,%.1f)(%.1f,%.1f)(%.1f,%.1f)(%.1f,%.1f)",
                      d.markerIndex, d.score, levelText(o.detectionLevels[i]).c_str(), d.corners[0].x, d.corners[0].y,
                      d.corners[1].x, d.corners[1].y, d.corners[2].x, d.corners[2].y, d.corners[3].x, d.corners[3].y);
        lines.push_back(prefix + line);
    }
    for (const BindingRecord& b : o.bindings) {
        std::snprintf(line, sizeof line, "figure=%d markers=%s pose-error=%.3f threshold=%.3f result=%.3f %s",
                      b.figure, markerList(b.markers).c_str(), b.estimatedError, o.poseErrorThreshold, b.result,
                      bindingOutcome(b, o.poseErrorThreshold));
        lines.push_back(prefix + line);
    }
    return lines;
}

void drawTrackingView(cv::Mat& picture, const TrackingObservation& o) {
    const int rows = picture.rows;
    const cv::Scalar candidateColour(0, 200, 255); // amber: a square that is no marker (yet)
    const cv::Scalar markerColour(80, 255, 80);    // green: identified
    const cv::Scalar textColour(255, 255, 255);
    char text[128];
    // Candidates come first so that the thicker green outlines of identified markers cover the
    // amber ones beneath them.
    for (const CandidateDiagnosis& c : o.candidates) {
        std::vector<cv::Point> outline;
        for (const cv::Point& p : c.corners) {
            outline.push_back(toPicture(p, rows));
        }
        cv::polylines(picture, outline, true, candidateColour, 1);
        std::snprintf(text, sizeof text, "L%s m%d %.2f", levelText(c.level).c_str(), c.bestMarker, c.bestScore);
        label(picture, text, outline[0] + cv::Point(2, -4), candidateColour, 0.35);
    }
    for (std::size_t i = 0; i < o.detections.size(); ++i) {
        const MarkerDetection& d = o.detections[i];
        std::vector<cv::Point> outline;
        for (const cv::Point2f& p : d.corners) {
            outline.push_back(toPicture(p, rows));
        }
        cv::polylines(picture, outline, true, markerColour, 2);
        // The numbers show the stored corner order, which makes a rotated or mirrored marker
        // visible.
        for (int k = 0; k < 4; ++k) {
            cv::circle(picture, outline[k], 3, markerColour, cv::FILLED);
            label(picture, std::to_string(k), outline[k] + cv::Point(4, 4), markerColour, 0.45);
        }
        std::snprintf(text, sizeof text, "id %d  %.2f  L%s", d.markerIndex, d.score,
                      levelText(o.detectionLevels[i]).c_str());
        // putText starts at the left end of the text, so moving 30 pixels left roughly centres it
        // on the marker.
        label(picture, text, toPicture(centre(d.corners), rows) - cv::Point(30, 0), markerColour, 0.45);
    }
    // This is the text baseline, so 16 leaves room for the letters above it. Each binding moves 16
    // further down: the first figure stands at 32, the second at 48.
    int y = 16;
    std::snprintf(text, sizeof text, "frame %ld: %zu candidates, %zu identified (T hides this)", o.frame,
                  o.candidates.size(), o.detections.size());
    label(picture, text, {6, y}, textColour);
    for (const BindingRecord& b : o.bindings) {
        y += 16;
        std::snprintf(text, sizeof text, "figure %d on %s: pose error %.2f of %.2f, %s", b.figure,
                      markerList(b.markers).c_str(), b.estimatedError, o.poseErrorThreshold,
                      bindingOutcome(b, o.poseErrorThreshold));
        label(picture, text, {6, y}, textColour);
    }
}

} // namespace tessivo
