#include "tracking/marker_identification.h"

#include "tracking/corner_refinement.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace tessivo {
namespace {

// A candidate quad with its best match, before the identified ones are kept.
struct CandidateRecord {
    QuadF corners{};
    CandidateMatch match;
};

// Quad corners starting at corner `rotation`.
QuadF rotatedCorners(const QuadF& quad, int rotation) {
    QuadF out;
    for (int k = 0; k < 4; ++k) {
        out[static_cast<std::size_t>(k)] = quad[static_cast<std::size_t>((rotation + k) % 4)];
    }
    return out;
}

// The best pattern for one rotation's grey patch: the first pattern of the highest score above 0.6,
// or markerIndex -1.
CandidateMatch bestPatternFor(const GreyPatch& grey, int rotation, const MarkerRegistry& registry) {
    CandidateMatch best;
    best.score = acceptanceScore;
    for (int t = 0; t < registry.count(); ++t) {
        const double s = greyPatchCorrelation(registry.entries[static_cast<std::size_t>(t)].grey, grey);
        if (s > best.score) {
            best = {t, rotation, s};
        }
    }
    return best;
}

// Merges the bests of rotations 0 ... 3 in rotation order with the strictly-higher rule; this picks what
// one pass over (rotation, pattern) pairs in that order picks.
CandidateMatch mergeRotations(const CandidateMatch* perRotation) {
    CandidateMatch best;
    best.score = acceptanceScore;
    for (int r = 0; r < 4; ++r) {
        const CandidateMatch& m = perRotation[r];
        if (m.markerIndex >= 0 && m.score > best.score) {
            best = m;
        }
    }
    return best.markerIndex >= 0 ? best : CandidateMatch{};
}

// Warps one rotation of a candidate and finds its best pattern.
CandidateMatch bestForRotation(const cv::Mat& image, const QuadF& quad, int rotation,
                               const MarkerRegistry& registry) {
    // One patch and one grey patch per worker thread, reused from task to task.
    thread_local cv::Mat patch;
    thread_local GreyPatch grey;
    warpCandidate(image, quad, rotation, patch);
    makeGreyPatch(patch, grey);
    return bestPatternFor(grey, rotation, registry);
}

// True when quad coincides with none of the quads before it in kept (every corner nearer than 5 pixels
// under a cyclic pairing).
bool isNewRefinedQuad(const QuadF& quad, const std::vector<QuadF>& kept) {
    for (const QuadF& q : kept) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            bool allClose = true;
            for (std::size_t j = 0; j < 4 && allClose; ++j) {
                const cv::Point2f d = quad[(shift + j) % 4] - q[j];
                allClose = std::hypot(d.x, d.y) < 5.0f;
            }
            if (allClose) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

double matchScore(const cv::Mat& pattern, const cv::Mat& patch) {
    if (pattern.total() == 0 || patch.total() == 0 || pattern.size() != patch.size() ||
        pattern.type() != CV_8UC3 || patch.type() != CV_8UC3) {
        return 0.0;
    }
    if (pattern.rows == patternSize && pattern.cols == patternSize) {
        GreyPatch a;
        GreyPatch b;
        makeGreyPatch(pattern, a);
        makeGreyPatch(patch, b);
        return greyPatchCorrelation(a, b);
    }
    // Other sizes: the same exact sums over the grey pictures.
    cv::Mat greyPattern;
    cv::Mat greyPatch;
    cv::cvtColor(pattern, greyPattern, cv::COLOR_BGR2GRAY);
    cv::cvtColor(patch, greyPatch, cv::COLOR_BGR2GRAY);
    std::int64_t sp = 0, sq = 0, spp = 0, sqq = 0, spq = 0;
    for (int y = 0; y < greyPattern.rows; ++y) {
        const std::uint8_t* p = greyPattern.ptr<std::uint8_t>(y);
        const std::uint8_t* q = greyPatch.ptr<std::uint8_t>(y);
        for (int x = 0; x < greyPattern.cols; ++x) {
            sp += p[x];
            sq += q[x];
            spp += p[x] * p[x];
            sqq += q[x] * q[x];
            spq += p[x] * q[x];
        }
    }
    const auto n = static_cast<std::int64_t>(greyPattern.total());
    const std::int64_t vp = n * spp - sp * sp;
    const std::int64_t vq = n * sqq - sq * sq;
    if (vp <= 0 || vq <= 0) {
        return 0.0;
    }
    return static_cast<double>(n * spq - sp * sq) /
           (std::sqrt(static_cast<double>(vp)) * std::sqrt(static_cast<double>(vq)));
}

CandidateMatch bestMatch(const std::array<GreyPatch, 4>& rotations, const MarkerRegistry& registry) {
    CandidateMatch perRotation[4];
    for (int r = 0; r < 4; ++r) {
        perRotation[r] = bestPatternFor(rotations[static_cast<std::size_t>(r)], r, registry);
    }
    return mergeRotations(perRotation);
}

namespace {

// The fixed search's candidates identified with the exact warp of each rotation, one task per
// (candidate, rotation) pair; the rotations' bests are merged as bestMatch does. False when memory ran out.
bool identifyFixedCandidates(const cv::Mat& image, std::vector<CandidateRecord>& working,
                             const MarkerRegistry& registry) {
    std::vector<CandidateMatch> perRotation(working.size() * 4);
    std::atomic<bool> outOfMemory{false};
    cv::parallel_for_(cv::Range(0, static_cast<int>(perRotation.size())), [&](const cv::Range& range) {
        try {
            for (int task = range.start; task < range.end; ++task) {
                const CandidateRecord& record = working[static_cast<std::size_t>(task / 4)];
                perRotation[static_cast<std::size_t>(task)] =
                    bestForRotation(image, record.corners, task % 4, registry);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (outOfMemory) {
        return false;
    }
    for (std::size_t i = 0; i < working.size(); ++i) {
        working[i].match = mergeRotations(&perRotation[i * 4]);
    }
    return true;
}

// The extended search's candidates, each in one task: corners refined on grey (the picture's grey form),
// then identified from one grey warp that serves all four rotations. A second chance goes on only when all
// its corners refine (a printed square's sides are straight edges, a rounded blob's are not) and it is
// darker than its surround, as a printed marker's border is. Returns the candidates that went on, in
// order; false in outOfMemory when memory ran out.
std::vector<CandidateRecord> identifyRefinedCandidates(const cv::Mat& grey, const SquareCandidates& candidates,
                                                       const MarkerRegistry& registry, bool& outOfMemory) {
    std::vector<CandidateRecord> records(candidates.quads.size());
    std::vector<char> keep(candidates.quads.size(), 0);
    std::atomic<bool> failed{false};
    cv::parallel_for_(cv::Range(0, static_cast<int>(records.size())), [&](const cv::Range& range) {
        try {
            thread_local std::array<GreyPatch, 4> rotations;
            for (int i = range.start; i < range.end; ++i) {
                const auto k = static_cast<std::size_t>(i);
                const CornerRefinement outcome = refineCorners(grey, toQuadF(candidates.quads[k]));
                keep[k] = k < candidates.fixedCount || (outcome.refinedCorners == 4 && outcome.darkInside);
                records[k].corners = outcome.corners;
                if (keep[k] && registry.count() > 0) {
                    warpGreyRotations(grey, outcome.corners, rotations);
                    records[k].match = bestMatch(rotations, registry);
                }
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    outOfMemory = failed;
    std::vector<CandidateRecord> kept;
    kept.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (keep[k]) {
            kept.push_back(records[k]);
        }
    }
    return kept;
}

// Outlines of one square found at several levels meet on the same edges once refined: a later identified
// candidate that coincides with an earlier one is the same sighting and is no longer identified.
void dropRepeatedSightings(std::vector<CandidateRecord>& working) {
    std::vector<QuadF> kept;
    for (CandidateRecord& record : working) {
        if (record.match.markerIndex < 0) {
            continue;
        }
        if (isNewRefinedQuad(record.corners, kept)) {
            kept.push_back(record.corners);
        } else {
            record.match = CandidateMatch{};
        }
    }
}

} // namespace

std::optional<std::vector<MarkerDetection>> detectMarkers(const cv::Mat& image, const MarkerRegistry& registry,
                                                          int& detectionCount, const DetectionOptions& options) {
    // Only 8-bit blue-green-red pictures can hold markers; anything else has no detections.
    if (image.empty() || image.type() != CV_8UC3) {
        detectionCount = 0;
        return std::vector<MarkerDetection>{};
    }
    std::vector<CandidateRecord> working;
    try {
        if (options.refineMarkers) {
            cv::Mat grey;
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
            bool outOfMemory = false;
            working = identifyRefinedCandidates(grey, findExtendedSquareCandidates(grey), registry, outOfMemory);
            if (outOfMemory) {
                return std::nullopt;
            }
            dropRepeatedSightings(working);
        } else {
            const std::vector<Quad> candidates = findSquareCandidates(image);
            working.resize(candidates.size());
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                working[i].corners = toQuadF(candidates[i]);
            }
            // With no patterns nothing can be identified, so the warps are skipped.
            if (registry.count() > 0 && !working.empty() && !identifyFixedCandidates(image, working, registry)) {
                return std::nullopt;
            }
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    int identified = 0;
    for (const CandidateRecord& record : working) {
        identified += record.match.markerIndex >= 0 ? 1 : 0;
    }
    detectionCount = identified;
    std::vector<MarkerDetection> detections;
    try {
        detections.reserve(static_cast<std::size_t>(identified));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (const CandidateRecord& record : working) {
        if (record.match.markerIndex < 0) {
            continue;
        }
        MarkerDetection detection;
        detection.corners = rotatedCorners(record.corners, record.match.rotation);
        detection.markerIndex = record.match.markerIndex;
        detection.score = record.match.score;
        detections.push_back(detection);
    }
    return detections;
}

void steadyDetections(std::vector<MarkerDetection>& detections, int registeredCount,
                      std::array<MarkerHistoryEntry, maxMarkers>& history, float holdRadius) {
    const int slots = std::min(registeredCount, maxMarkers);
    for (int m = 0; m < slots; ++m) {
        MarkerDetection* best = nullptr;
        for (MarkerDetection& detection : detections) {
            if (detection.markerIndex == m && (!best || detection.score > best->score)) {
                best = &detection;
            }
        }
        MarkerHistoryEntry& entry = history[static_cast<std::size_t>(m)];
        if (!best) {
            entry.score = -1.0;
            continue;
        }
        if (entry.score <= 0.0) {
            entry = {best->corners, best->score};
            continue;
        }
        // Whole-pixel corners give the exact integer sum; refined ones their sum in floating point.
        double distance = 0.0;
        bool withinHold = true;
        for (std::size_t k = 0; k < 4; ++k) {
            const double dx = std::fabs(static_cast<double>(entry.corners[k].x) - best->corners[k].x);
            const double dy = std::fabs(static_cast<double>(entry.corners[k].y) - best->corners[k].y);
            distance += dx + dy;
            withinHold = withinHold && dx <= holdRadius && dy <= holdRadius;
        }
        if (distance >= steadyingDistance || !withinHold) {
            entry = {best->corners, best->score};
        } else {
            best->measuredCorners = best->corners;
            best->steadied = true;
            best->corners = entry.corners;
        }
    }
}

void noteSightings(DetectionState& state, int registeredCount) {
    ++state.trackingStep;
    const int slots = std::min(registeredCount, maxMarkers);
    for (int m = 0; m < slots; ++m) {
        // After steadying a seen marker's history holds a score above 0.6; an unseen one holds -1.
        const bool seen = state.markerHistory[static_cast<std::size_t>(m)].score > 0.0;
        std::uint64_t& since = state.seenSinceStep[static_cast<std::size_t>(m)];
        since = seen ? (since == 0 ? state.trackingStep : since) : 0;
    }
}

TrackingOutcome trackMarkers(DetectionState& state, const MarkerRegistry& registry, const cv::Mat& workImage,
                             const DetectionOptions& options) {
    std::optional<std::vector<MarkerDetection>> table =
        detectMarkers(workImage, registry, state.detectionCount, options);
    if (!table) {
        state.detectionTable.clear();
        state.hasDetectionTable = false;
        return state.detectionCount >= 1 ? TrackingOutcome::detectionError : TrackingOutcome::ok;
    }
    state.detectionTable = std::move(*table);
    state.hasDetectionTable = true;
    for (MarkerDetection& detection : state.detectionTable) {
        if (detection.markerIndex >= 0 && detection.markerIndex < registry.count()) {
            detection.vertices = registry.entries[static_cast<std::size_t>(detection.markerIndex)].vertices;
        }
    }
    const float holdRadius = options.stablePoses ? stillCornerRadius : std::numeric_limits<float>::infinity();
    steadyDetections(state.detectionTable, registry.count(), state.markerHistory, holdRadius);
    noteSightings(state, registry.count());
    return TrackingOutcome::ok;
}

void freeDetectionTable(DetectionState& state) {
    state.detectionTable.clear();
    state.hasDetectionTable = false;
}

} // namespace tessivo
