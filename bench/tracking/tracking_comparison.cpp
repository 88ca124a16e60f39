// Compares our tracking step with OpenCV's ArUco detector on the same generated frames: time, reach
// (detection rate) and accuracy (corner error against the generator's truth, and the error of the
// pose taken from those corners), and our pose solver with cv::solvePnP on the same noisy corners.
// Prints figures and ratios measured in this run; the last two lines are
// "summary accuracy corner_ratio=A rotation_ratio=R rate_margin=M clean_corner_px=C" and
// "summary 640x480 markers=8 ratio=R ours_rate=A aruco_rate=B". With the environment variable
// TESSIVO_BENCH_REACH_ONLY set, only the reach and accuracy table is printed.
#include "bench/tracking/aruco_markers.h"
#include "tools/scenegen/scene_generator.h"
#include "tracking/marker_identification.h"
#include "tracking/pose_estimation.h"

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tessivo;
using bench::arucoDictionary;
using bench::arucoPicture;
using Clock = std::chrono::steady_clock;

// In pixels. The scene specs carry no focal length, so the poses solved with this value match the
// truth only if the generator renders with the same one.
constexpr double focal = 1000.0;
constexpr int visibleMarkers = 8;
// Frames per condition of the reach and accuracy table.
constexpr int accuracyFrames = 12;

// An entry's position in the registry is its ArUco id. The detections report that position and
// match() compares it with the id of the true marker, so the entries must be pushed in id order
// without gaps.
MarkerRegistry registryOfArucoMarkers(int count) {
    MarkerRegistry registry;
    for (int id = 0; id < count; ++id) {
        registry.entries.push_back(makeMarkerTemplate(arucoPicture(id)));
    }
    return registry;
}

// Degradation and tilt of one test level; with a side range, each marker's distance is drawn so that
// its side spans that many pixels, and the grid shrinks with the distance (otherwise the markers
// stand 1250 to 1350 away: about 77 pixels).
struct Level {
    const char* name;
    double blur;
    double noise;
    // Degrees. Odd markers lean by plus this angle and even ones by minus it, so one frame holds
    // both directions.
    double tilt;
    double gain;
    double shadow;
    // Zero in largestSidePx means "no side range": sceneOf then uses the common distance, and main
    // counts the level in the summary's overall rates.
    double smallestSidePx = 0.0;
    double largestSidePx = 0.0;
};

// Eight markers (ids 0..7) in a 4 x 2 grid, each turned and tilted a little differently.
scenegen::SceneSpec sceneOf(int width, int height, const Level& level, int frameIndex) {
    scenegen::SceneSpec spec;
    spec.width = width;
    spec.height = height;
    // The seeds depend on the frame index alone. Frame f therefore has the same background seed,
    // layout and noise seed at every level, and two levels differ only by what the level itself
    // sets.
    spec.backgroundSeed = static_cast<std::uint32_t>(100 + frameIndex);
    spec.effects.blurSigma = level.blur;
    spec.effects.noiseSigma = level.noise;
    spec.effects.brightnessGain = level.gain;
    spec.effects.shadowStrength = level.shadow;
    spec.effects.seed = static_cast<std::uint32_t>(frameIndex + 1);
    cv::RNG rng(static_cast<std::uint64_t>(frameIndex * 7919 + 13));
    for (int m = 0; m < visibleMarkers; ++m) {
        // m % 4 is the column and m / 4, an integer division, the row. The columns centre on
        // -247.5, -82.5, 82.5 and 247.5 and the rows on -95 and 95, each moved by up to 8. At
        // distance 1300 the outer columns land about 190 pixels from the image centre.
        const double x = (m % 4 - 1.5) * 165.0 + rng.uniform(-8.0, 8.0);
        const double y = (m / 4 - 0.5) * 190.0 + rng.uniform(-8.0, 8.0);
        const double tiltX = (m % 2 ? 1 : -1) * level.tilt + rng.uniform(-5.0, 5.0);
        const double tiltY = rng.uniform(-10.0, 10.0);
        scenegen::SceneMarker marker;
        // The marker at position m carries id m. match() relies on this when it takes the index of
        // the nearest true marker as the expected id.
        marker.picture = arucoPicture(m);
        marker.side = 100.0f;
        marker.margin = 0.2f;
        // Drawn in the order the frames have always used: the distance's jitter, then the turn.
        const double jitter = rng.uniform(-50.0, 50.0);
        const double turn = rng.uniform(0.0, 360.0);
        double z = 1300.0 + jitter;
        // The jitter that otherwise moves the distance now picks the side: -50 gives the smallest,
        // +50 the largest. For the range 15 to 30, jitter 0 gives 22.5 pixels and z = 1000 * 100 /
        // 22.5, about 4444. No extra number is drawn, so the random sequence stays the same for
        // levels with and without a range.
        if (level.largestSidePx > 0.0) {
            const double sidePx =
                level.smallestSidePx + (jitter + 50.0) / 100.0 * (level.largestSidePx - level.smallestSidePx);
            z = focal * marker.side / sidePx;
        }
        // Sideways offsets grow with the distance, since x * spread / z equals x / 1300. Each
        // marker centre thus keeps the image position it would have at 1300, and only the marker's
        // size changes. At z = 4444 the factor is about 3.42.
        const double spread = level.largestSidePx > 0.0 ? z / 1300.0 : 1.0;
        marker.pose = scenegen::poseFromAngles(tiltX, tiltY, turn, x * spread, y * spread, z);
        spec.markers.push_back(marker);
    }
    return spec;
}

// Corners are compared by index, so both arrays must use the same corner order. A correct outline
// listed from another starting corner gives an error about as large as the marker's side.
double meanCornerDistance(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth) {
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        sum += std::hypot(found[k].x - truth[k].x, found[k].y - truth[k].y);
    }
    return sum / 4.0;
}

// What one detector did over the frames of one condition.
struct Accuracy {
    int visible = 0;
    int found = 0;
    int falseIds = 0;
    int misplaced = 0;
    // For single markers this counts failed solves of found markers; for the board it also counts
    // frames in which not all four markers were found.
    int poseFailures = 0;
    std::vector<double> cornerErrors;      // every corner of every found marker, pixels
    std::vector<double> rotationErrors;    // degrees, one per pose
    std::vector<double> translationErrors; // percent of the true distance, one per pose
    // The sum of one time per frame: the median of several runs in compare(), a single run in
    // detectAndMatch().
    double seconds = 0.0;
    int frames = 0;
    double rate() const { return visible ? static_cast<double>(found) / visible : 0.0; }
    double msPerFrame() const { return frames ? 1000.0 * seconds / frames : 0.0; }
};

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) {
        sum += v;
    }
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// Nearest-rank percentile, without interpolation. For 384 corner errors, 0.95 * 384 = 364.8 rounds
// up to rank 365, which is index 364. The values come by copy because sorting would otherwise
// reorder the caller's list.
double percentile95(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// A detection with id and corners in truth order (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right).
struct Found {
    int id;
    std::array<cv::Point2d, 4> corners;
};

// The mean of the corners does not depend on their order. A detection with its corners listed from
// the wrong start is therefore still assigned to the right marker, and is then judged by its
// corner error.
cv::Point2d centreOf(const std::array<cv::Point2d, 4>& corners) {
    return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
}

// Scores the detections of one frame against the truth. Each detection belongs to the marker whose
// centre is nearest its own: with that marker's id and a mean corner error below 10 pixels it counts as
// found (once per marker); with that id otherwise (a second outline, corners far off) as misplaced; with
// another id as a false identification. Returns for each marker of the truth its detection's index, or -1.
std::vector<int> match(const std::vector<Found>& detections, const std::vector<std::array<cv::Point2d, 4>>& truth,
                       Accuracy& accuracy) {
    std::vector<int> detectionOf(truth.size(), -1);
    // Counted before looking at the detections, so a marker that nobody detected still lowers the
    // rate.
    accuracy.visible += static_cast<int>(truth.size());
    for (std::size_t d = 0; d < detections.size(); ++d) {
        // Linear search for the closest true centre; on a tie the lower index stays. The truth
        // must not be empty when there are detections, as truth[nearest] is read right after the
        // search.
        std::size_t nearest = 0;
        double nearestDistance = 1e18;
        for (std::size_t m = 0; m < truth.size(); ++m) {
            const double distance = cv::norm(centreOf(truth[m]) - centreOf(detections[d].corners));
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = m;
            }
        }
        const double error = meanCornerDistance(detections[d].corners, truth[nearest]);
        if (std::getenv("TESSIVO_BENCH_VERBOSE")) {
            std::printf("  detection id=%d nearest=%zu error=%.2f\n", detections[d].id, nearest, error);
        }
        // The id is checked first, so a detection with a wrong id is a false identification
        // however well its corners fit. The comparison works because the truth lists marker m at
        // index m.
        if (detections[d].id != static_cast<int>(nearest)) {
            ++accuracy.falseIds;
        } else if (error < 10.0 && detectionOf[nearest] < 0) {
            detectionOf[nearest] = static_cast<int>(d);
            ++accuracy.found;
            for (std::size_t k = 0; k < 4; ++k) {
                // Only accepted detections add corner errors, four each. Misplaced ones are
                // counted but do not pull the mean upwards.
                accuracy.cornerErrors.push_back(cv::norm(detections[d].corners[k] - truth[nearest][k]));
            }
        } else {
            ++accuracy.misplaced;
        }
    }
    return detectionOf;
}

// The corners are taken over index by index, so the table must already be in truth order.
// markerIndex serves as the id because the registry was filled in id order.
std::vector<Found> ourDetections(const std::vector<MarkerDetection>& table) {
    std::vector<Found> out;
    for (const MarkerDetection& d : table) {
        Found f{d.markerIndex, {}};
        for (std::size_t k = 0; k < 4; ++k) {
            f.corners[k] = cv::Point2d(d.corners[k].x, d.corners[k].y);
        }
        out.push_back(f);
    }
    return out;
}

std::vector<Found> arucoDetections(const std::vector<std::vector<cv::Point2f>>& corners,
                                   const std::vector<int>& ids) {
    // ArUco's corner order is top-left, top-right, bottom-right, bottom-left.
    static const int toTruth[4] = {0, 3, 2, 1};
    std::vector<Found> out;
    // ids and corners run in parallel: corners[i] is the outline of the marker ids[i].
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Found f{ids[i], {}};
        for (int j = 0; j < 4; ++j) {
            f.corners[static_cast<std::size_t>(toTruth[j])] =
                cv::Point2d(corners[i][static_cast<std::size_t>(j)]);
        }
        out.push_back(f);
    }
    return out;
}

// Everything inside the callable is timed, and its results come out through captured references.
// Setup and conversion therefore belong outside it. The clock is monotonic, so a change of the
// system time cannot distort a measurement.
template <typename F> double timeSeconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Needs at least one value. With 25 runs it returns index 12, the true middle; for an even count
// it returns the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs both detectors over `frames` frames of one level; timing repeats each frame `repeats` times.
void compare(int width, int height, const Level& level, const MarkerRegistry& registry, int frames,
             int repeats, Accuracy& ours, Accuracy& aruco) {
    const cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
    for (int f = 0; f < frames; ++f) {
        const scenegen::SceneFrame frame = scenegen::renderScene(sceneOf(width, height, level, f));
        // The two detectors read different images here, ours the work image and ArUco the display
        // image. Each is scored against the truth in its own image's coordinates, so nothing has
        // to be converted.
        std::vector<std::array<cv::Point2d, 4>> workTruth, displayTruth;
        for (const scenegen::MarkerTruth& t : frame.truth) {
            workTruth.push_back(t.workCorners);
            displayTruth.push_back(t.displayCorners);
        }
        // Each run is timed alone; the median of the runs stands for the frame (the machine is shared).
        DetectionState state;
        std::vector<std::vector<cv::Point2f>> corners, rejected;
        std::vector<int> ids;
        std::vector<double> oursRuns, arucoRuns;
        // The detectors take turns within each round, so a slow spell of the machine tends to hit
        // both and disturbs their ratio less than two separate blocks would.
        for (int r = 0; r < repeats + 1; ++r) {
            const double oursTime = timeSeconds([&] {
                // Each run starts from a fresh state, so all runs do the same work and nothing is
                // carried over from the one before. The reset is part of the measured time.
                state = DetectionState{};
                trackMarkers(state, registry, frame.workImage);
            });
            const double arucoTime = timeSeconds([&] {
                cv::aruco::detectMarkers(frame.displayImage, arucoDictionary(), corners, ids, parameters,
                                         rejected);
            });
            if (r > 0) { // the first run warms caches and thread pools
                oursRuns.push_back(oursTime);
                arucoRuns.push_back(arucoTime);
            }
        }
        // Summing the medians makes msPerFrame() the average over the frames of each frame's
        // median run.
        ours.seconds += median(oursRuns);
        ++ours.frames;
        // Scored once per frame, on the result of the last run. Scoring inside the loop would
        // count every marker once per repeat.
        match(ourDetections(state.detectionTable), workTruth, ours);
        aruco.seconds += median(arucoRuns);
        ++aruco.frames;
        match(arucoDetections(corners, ids), displayTruth, aruco);
    }
}

// The angle of estimate * truth^T, from both its symmetric and its skew part: acos of the trace
// alone cannot resolve angles below about 0.02 degrees between float matrices.
double rotationErrorDegrees(const cv::Matx33d& estimate, const cv::Matx33d& truth) {
    // For a turn by angle a, the trace of d is 1 + 2 cos a and the skew part has length 2 sin a. A
    // 90 degree error about z gives sine 1 and cosine 0, so atan2 returns 90. The sine is never
    // negative, which keeps the result between 0 and 180 and without a sign.
    const cv::Matx33d d = estimate * truth.t();
    const double sine = 0.5 * std::sqrt((d(2, 1) - d(1, 2)) * (d(2, 1) - d(1, 2)) +
                                        (d(0, 2) - d(2, 0)) * (d(0, 2) - d(2, 0)) +
                                        (d(1, 0) - d(0, 1)) * (d(1, 0) - d(0, 1)));
    const double cosine = 0.5 * (cv::trace(d) - 1.0);
    return std::atan2(sine, cosine) * 180.0 / 3.14159265358979323846;
}

void comparePose(double noise) {
    // The corners of a square of side 100 in truth order, y pointing up. objectOurs holds the same
    // points for OpenCV; the two lists must stay in step or the solvers would work on different
    // problems.
    const float model[12] = {-50, 50, 0, -50, -50, 0, 50, -50, 0, 50, 50, 0};
    const std::vector<cv::Point3f> objectOurs = {{-50, 50, 0}, {-50, -50, 0}, {50, -50, 0}, {50, 50, 0}};
    // IPPE_SQUARE wants top-left, top-right, bottom-right, bottom-left.
    const int ippeOrder[4] = {0, 3, 2, 1};
    std::vector<cv::Point3f> objectIppe;
    for (int k : ippeOrder) {
        objectIppe.push_back(objectOurs[static_cast<std::size_t>(k)]);
    }
    const cv::Matx33d camera(focal, 0, 0, 0, focal, 0, 0, 0, 1);
    // A fixed seed per noise level, 500 for 0.5 pixels for instance. The poses thus differ between
    // noise levels, while within a level all three solvers get the same poses and the same noisy
    // corners.
    cv::RNG rng(noise == 0 ? 3 : static_cast<std::uint64_t>(noise * 1000));
    struct Result {
        const char* name;
        double seconds = 0, rotation = 0, translation = 0;
        int failures = 0;
    };
    Result results[3] = {{"ours estimatePose"}, {"solvePnP IPPE_SQUARE"}, {"solvePnP ITERATIVE"}};
    const int trials = 400;
    const int repeats = 20;
    // Each trial draws one pose, projects the square, adds noise and gives the same corners to all
    // three solvers.
    for (int trial = 0; trial < trials; ++trial) {
        const scenegen::ScenePose pose = scenegen::poseFromAngles(
            rng.uniform(-60.0, 60.0), rng.uniform(-60.0, 60.0), rng.uniform(0.0, 360.0),
            rng.uniform(-150.0, 150.0), rng.uniform(-100.0, 100.0), rng.uniform(500.0, 1500.0));
        cv::Matx33d truthR;
        for (int e = 0; e < 9; ++e) {
            truthR.val[e] = pose.rotation[static_cast<std::size_t>(e)];
        }
        const cv::Vec3d truthT(pose.translation[0], pose.translation[1], pose.translation[2]);
        float image[8];
        std::vector<cv::Point2f> imageOurs;
        for (int k = 0; k < 4; ++k) {
            const cv::Vec3d c = truthR * cv::Vec3d(model[3 * k], model[3 * k + 1], model[3 * k + 2]) + truthT;
            // Pinhole projection measured from the image centre, which is why the camera matrix
            // has a zero principal point. A corner at (50, 50, 1000) in camera coordinates lands
            // at (50, 50) before the noise. The noise is drawn separately for x and y.
            image[2 * k] = static_cast<float>(focal * c[0] / c[2] + rng.gaussian(noise));
            image[2 * k + 1] = static_cast<float>(focal * c[1] / c[2] + rng.gaussian(noise));
            imageOurs.emplace_back(image[2 * k], image[2 * k + 1]);
        }
        std::vector<cv::Point2f> imageIppe;
        for (int k : ippeOrder) {
            imageIppe.push_back(imageOurs[static_cast<std::size_t>(k)]);
        }
        // A failed solve adds to the failures only. The report divides the error sums by trials
        // minus failures, so a failure must not leave a value in them.
        auto record = [&](Result& result, bool ok, const cv::Matx33d& r, const cv::Vec3d& t) {
            if (!ok) {
                ++result.failures;
                return;
            }
            result.rotation += rotationErrorDegrees(r, truthR);
            result.translation += 100.0 * cv::norm(t - truthT) / cv::norm(truthT);
        };
        {
            float rotation[9], translation[3];
            float error = 0;
            // One call is short compared with the cost of reading the clock, so 20 identical calls
            // are timed together and divided. The last call's result is the one scored.
            results[0].seconds += timeSeconds([&] {
                                      for (int r = 0; r < repeats; ++r) {
                                          error = estimatePose(4, model, image, focal, PoseTermination{},
                                                               rotation, translation);
                                      }
                                  }) /
                                  repeats;
            cv::Matx33d r;
            for (int e = 0; e < 9; ++e) {
                r.val[e] = rotation[e];
            }
            // A negative return value from estimatePose is taken as failure.
            record(results[0], error >= 0, r, cv::Vec3d(translation[0], translation[1], translation[2]));
        }
        // These three arrays run in parallel, and entry m reports into results[m + 1]. IPPE_SQUARE
        // gets its own corner order; ITERATIVE takes the points in truth order. Object and image
        // points must be reordered together, or the correspondences break.
        const int methods[2] = {cv::SOLVEPNP_IPPE_SQUARE, cv::SOLVEPNP_ITERATIVE};
        const std::vector<cv::Point3f>* objects[2] = {&objectIppe, &objectOurs};
        const std::vector<cv::Point2f>* images[2] = {&imageIppe, &imageOurs};
        for (int m = 0; m < 2; ++m) {
            cv::Vec3d rvec, tvec;
            bool ok = false;
            results[m + 1].seconds += timeSeconds([&] {
                                          for (int r = 0; r < repeats; ++r) {
                                              // The false argument means that rvec and tvec are
                                              // not used as a starting guess. Without it, the
                                              // repeats after the first would start from the
                                              // finished answer and the timing would be too kind
                                              // to the iterative method.
                                              ok = cv::solvePnP(*objects[m], *images[m], camera,
                                                                cv::noArray(), rvec, tvec, false, methods[m]);
                                          }
                                      }) /
                                      repeats;
            cv::Matx33d r;
            cv::Rodrigues(rvec, r);
            record(results[m + 1], ok, r, tvec);
        }
    }
    for (const Result& r : results) {
        // seconds already holds per-call averages, one per trial, so it is divided by all trials,
        // failed ones included. The errors are divided by the successful trials and print as 0 if
        // there are none.
        const int good = trials - r.failures;
        std::printf("pose noise=%.1fpx %-22s time_per_call_us=%.2f rotation_error_deg=%.3f "
                    "translation_error_pct=%.3f failures=%d\n",
                    noise, r.name, 1e6 * r.seconds / trials, good ? r.rotation / good : 0.0,
                    good ? r.translation / good : 0.0, r.failures);
    }
    // Below 1 means that our solver took less time.
    std::printf("pose noise=%.1fpx time ratio ours/IPPE_SQUARE=%.2f ours/ITERATIVE=%.2f\n", noise,
                results[0].seconds / results[1].seconds, results[0].seconds / results[2].seconds);
}

// ---- Reach and accuracy: four detectors side by side on the same frames ----

// The detectors compared for reach and accuracy.
enum Detector { tessivoRefined, tessivoPlain, arucoDefault, arucoSubpix, detectorCount };
const char* const detectorNames[detectorCount] = {"tessivo_refine", "tessivo_plain", "aruco_default",
                                                  "aruco_subpix"};

// Detections of one detector in one frame, corners in work-image pixels and truth order.
std::vector<Found> detect(Detector detector, const scenegen::SceneFrame& frame, const MarkerRegistry& registry,
                          double& seconds) {
    // Our two variants differ only in the refinement option, so the gap between their rows shows
    // what refinement brings in accuracy and costs in time.
    if (detector == tessivoRefined || detector == tessivoPlain) {
        DetectionOptions options;
        options.refineMarkers = detector == tessivoRefined;
        DetectionState state;
        seconds = timeSeconds([&] { trackMarkers(state, registry, frame.workImage, options); });
        return ourDetections(state.detectionTable);
    }
    // Built once, on the first call that gets here, and kept for later frames. The creation lies
    // outside the timed section.
    static const cv::Ptr<cv::aruco::DetectorParameters> defaults = cv::aruco::DetectorParameters::create();
    static const cv::Ptr<cv::aruco::DetectorParameters> subpix = [] {
        cv::Ptr<cv::aruco::DetectorParameters> p = cv::aruco::DetectorParameters::create();
        p->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
        return p;
    }();
    std::vector<std::vector<cv::Point2f>> corners, rejected;
    std::vector<int> ids;
    seconds = timeSeconds([&] {
        cv::aruco::detectMarkers(frame.displayImage, arucoDictionary(), corners, ids,
                                 detector == arucoDefault ? defaults : subpix, rejected);
    });
    std::vector<Found> found = arucoDetections(corners, ids);
    // Brings ArUco's corners into the work image's coordinates, so one truth serves all detectors.
    // With 480 rows, y = 100 becomes 379. Only y changes: the corner numbers belong to the marker
    // itself, so the flip needs no reordering. It runs after the timing and costs ArUco nothing.
    for (Found& f : found) { // displayed rows run top-down
        for (cv::Point2d& p : f.corners) {
            p.y = frame.workImage.rows - 1 - p.y;
        }
    }
    return found;
}


// The pose from n corners (work-image pixels) of n model points: ours by estimatePose, ArUco's by
// solvePnP (IPPE_SQUARE for one marker, IPPE for more). False when the solver fails.
bool poseOf(Detector detector, const std::vector<cv::Point3f>& model, const std::vector<cv::Point2d>& corners,
            int width, int height, cv::Matx33d& rotation, cv::Vec3d& translation) {
    // Moves the origin to the image centre, matching a camera without principal point offset. In a
    // 640 x 480 image the corner (420, 340) becomes (100, 100). Both solvers receive these same
    // float values.
    std::vector<cv::Point2f> centred;
    for (const cv::Point2d& c : corners) {
        centred.emplace_back(static_cast<float>(c.x - 0.5 * width), static_cast<float>(c.y - 0.5 * height));
    }
    // Both of our variants use the same solver, so a difference between their pose errors comes
    // from the corners alone.
    if (detector == tessivoRefined || detector == tessivoPlain) {
        std::vector<float> modelPoints, imagePoints;
        for (std::size_t k = 0; k < model.size(); ++k) {
            // estimatePose takes flat arrays: x, y, z per model point and x, y per image point, in
            // the same point order.
            modelPoints.insert(modelPoints.end(), {model[k].x, model[k].y, model[k].z});
            imagePoints.insert(imagePoints.end(), {centred[k].x, centred[k].y});
        }
        float r[9], t[3];
        if (estimatePose(static_cast<int>(model.size()), modelPoints.data(), imagePoints.data(), focal,
                         PoseTermination{}, r, t) < 0.0f) {
            return false;
        }
        for (int e = 0; e < 9; ++e) {
            rotation.val[e] = r[e];
        }
        translation = cv::Vec3d(t[0], t[1], t[2]);
        return true;
    }
    // Copies, because the single-marker case below rearranges them. Model and image points get the
    // same permutation, so every pair stays together.
    std::vector<cv::Point3f> objects = model;
    std::vector<cv::Point2f> images = centred;
    // The general planar method, used for the board's 16 points. It requires all points in one
    // plane, which the board model meets by setting z to 0.
    int method = cv::SOLVEPNP_IPPE;
    if (model.size() == 4) { // IPPE_SQUARE wants top-left, top-right, bottom-right, bottom-left
        method = cv::SOLVEPNP_IPPE_SQUARE;
        const std::size_t order[4] = {0, 3, 2, 1};
        for (std::size_t k = 0; k < 4; ++k) {
            objects[k] = model[order[k]];
            images[k] = centred[order[k]];
        }
    }
    // Zero principal point, as the corners were centred above.
    const cv::Matx33d camera(focal, 0, 0, 0, focal, 0, 0, 0, 1);
    cv::Vec3d rvec, tvec;
    if (!cv::solvePnP(objects, images, camera, cv::noArray(), rvec, tvec, false, method)) {
        return false;
    }
    cv::Rodrigues(rvec, rotation);
    translation = tvec;
    return true;
}

// Adds either one failure or one entry to each error list, so a condition's means cover solved
// poses only and should be read together with the failure count.
void recordPose(Accuracy& accuracy, bool solved, const cv::Matx33d& rotation, const cv::Vec3d& translation,
                const scenegen::ScenePose& truth) {
    if (!solved) {
        ++accuracy.poseFailures;
        return;
    }
    cv::Matx33d truthRotation;
    for (int e = 0; e < 9; ++e) {
        // Both sides store the rotation row by row, so the nine elements can be copied by index.
        truthRotation.val[e] = truth.rotation[static_cast<std::size_t>(e)];
    }
    const cv::Vec3d truthTranslation(truth.translation[0], truth.translation[1], truth.translation[2]);
    accuracy.rotationErrors.push_back(rotationErrorDegrees(rotation, truthRotation));
    accuracy.translationErrors.push_back(100.0 * cv::norm(translation - truthTranslation) /
                                         cv::norm(truthTranslation));
}

// Runs one detector on a frame and scores it against the frame's truth (timing the detector);
// returns for each marker of the truth the index into found of its detection, or -1.
std::vector<int> detectAndMatch(Detector detector, const scenegen::SceneFrame& frame, const MarkerRegistry& registry,
                                Accuracy& accuracy, std::vector<Found>& found) {
    std::vector<std::array<cv::Point2d, 4>> truth;
    for (const scenegen::MarkerTruth& t : frame.truth) {
        // Work-image corners for every detector, because detect() has already converted ArUco's
        // output.
        truth.push_back(t.workCorners);
    }
    double seconds = 0.0;
    // The returned indices point into found, so the caller must keep the two together and leave
    // found unsorted.
    found = detect(detector, frame, registry, seconds);
    accuracy.seconds += seconds;
    ++accuracy.frames;
    return match(found, truth, accuracy);
}

// One condition: every detector on the same frames; each marker's pose from its own four corners.
void measureLevel(const Level& level, const MarkerRegistry& registry, int frames,
                  std::array<Accuracy, detectorCount>& results) {
    for (int f = 0; f < frames; ++f) {
        // Rendered once per frame and shared by all detectors, so the differences between them do
        // not come from the images.
        const scenegen::SceneFrame frame = scenegen::renderScene(sceneOf(640, 480, level, f));
        for (int d = 0; d < detectorCount; ++d) {
            Accuracy& accuracy = results[static_cast<std::size_t>(d)];
            std::vector<Found> found;
            const std::vector<int> detectionOf = detectAndMatch(static_cast<Detector>(d), frame, registry, accuracy, found);
            for (std::size_t m = 0; m < detectionOf.size(); ++m) {
                // A missed marker gets no pose and is not a pose failure either; it shows only in
                // the rate.
                if (detectionOf[m] < 0) {
                    continue;
                }
                const Found& hit = found[static_cast<std::size_t>(detectionOf[m])];
                // Model corner k and detected corner k must be the same physical corner. This
                // holds because every detection was brought into truth order and the truth lists
                // the markers in id order.
                const std::vector<cv::Point3f> model(frame.truth[m].modelCorners.begin(),
                                                     frame.truth[m].modelCorners.end());
                const std::vector<cv::Point2d> corners(hit.corners.begin(), hit.corners.end());
                cv::Matx33d rotation;
                cv::Vec3d translation;
                const bool solved = poseOf(static_cast<Detector>(d), model, corners, 640, 480, rotation, translation);
                recordPose(accuracy, solved, rotation, translation, frame.truth[m].pose);
            }
        }
    }
}

// The board: markers 0..3 side by side in one plane (centres 130 apart, a 2 x 2 grid), seen whole.
constexpr float boardPitch = 130.0f;

// Row by row from the top, y pointing up: marker 0 is at (-65, 65), 1 at (65, 65), 2 at (-65, -65)
// and 3 at (65, -65). boardScene places the markers with it and measureBoard builds the model with
// it, so the two always agree.
cv::Point2f boardCentre(int m) {
    return {(m % 2 ? 0.5f : -0.5f) * boardPitch, (m / 2 ? -0.5f : 0.5f) * boardPitch};
}

scenegen::SceneSpec boardScene(int frameIndex, scenegen::ScenePose& boardPose) {
    // Width and height keep the spec's defaults. measureBoard centres the corners for 640 x 480,
    // so the defaults have to be that size.
    scenegen::SceneSpec spec;
    spec.backgroundSeed = static_cast<std::uint32_t>(300 + frameIndex);
    spec.effects.blurSigma = 0.7;
    spec.effects.noiseSigma = 3.0;
    spec.effects.seed = static_cast<std::uint32_t>(frameIndex + 1);
    cv::RNG rng(static_cast<std::uint64_t>(frameIndex * 104729 + 7));
    const double tiltX = rng.uniform(-45.0, 45.0);
    const double tiltY = rng.uniform(-30.0, 30.0);
    const double turn = rng.uniform(0.0, 360.0);
    const double x = rng.uniform(-80.0, 80.0);
    const double y = rng.uniform(-60.0, 60.0);
    const double z = rng.uniform(1000.0, 1600.0);
    boardPose = scenegen::poseFromAngles(tiltX, tiltY, turn, x, y, z);
    for (int m = 0; m < 4; ++m) {
        scenegen::SceneMarker marker;
        marker.picture = arucoPicture(m);
        marker.side = 100.0f;
        marker.margin = 0.15f;
        marker.pose = boardPose;
        const cv::Point2f c = boardCentre(m);
        for (std::size_t r = 0; r < 3; ++r) {
            // Adds the rotated offset R * (c.x, c.y, 0) to the board's translation; the third
            // column drops out because the offset has no z. For an unrotated board, marker 0 moves
            // by (-65, 65, 0). All markers keep the board's rotation, which puts them in one
            // plane.
            marker.pose.translation[r] += boardPose.rotation[3 * r] * c.x + boardPose.rotation[3 * r + 1] * c.y;
        }
        spec.markers.push_back(marker);
    }
    return spec;
}

// The board condition: corners as for single markers, the pose from all 16 corners of frames where
// the detector found all four markers (others count as pose failures).
void measureBoard(const MarkerRegistry& registry, int frames, std::array<Accuracy, detectorCount>& results) {
    for (int f = 0; f < frames; ++f) {
        scenegen::ScenePose boardPose;
        const scenegen::SceneFrame frame = scenegen::renderScene(boardScene(f, boardPose));
        for (int d = 0; d < detectorCount; ++d) {
            Accuracy& accuracy = results[static_cast<std::size_t>(d)];
            std::vector<Found> found;
            const std::vector<int> detectionOf = detectAndMatch(static_cast<Detector>(d), frame, registry, accuracy, found);
            std::vector<cv::Point3f> model;
            std::vector<cv::Point2d> corners;
            // Stops at the first missing marker. If marker 2 is missing, only 8 points are
            // collected and the frame fails the check for 16 below, whether or not marker 3 was
            // found.
            for (std::size_t m = 0; m < detectionOf.size() && detectionOf[m] >= 0; ++m) {
                const cv::Point2f c = boardCentre(static_cast<int>(m));
                for (std::size_t k = 0; k < 4; ++k) {
                    const cv::Point3f& corner = frame.truth[m].modelCorners[k];
                    // Moves the marker's own corner into board coordinates, so all 16 points share
                    // one frame and the solved pose can be compared with boardPose directly.
                    model.emplace_back(corner.x + c.x, corner.y + c.y, 0.0f);
                    corners.push_back(found[static_cast<std::size_t>(detectionOf[m])].corners[k]);
                }
            }
            cv::Matx33d rotation;
            cv::Vec3d translation;
            // The size check comes first, so the solver never runs on a partial board. Each frame
            // thus yields exactly one pose or one pose failure per detector.
            const bool solved = model.size() == 16 &&
                                poseOf(static_cast<Detector>(d), model, corners, 640, 480, rotation, translation);
            recordPose(accuracy, solved, rotation, translation, boardPose);
        }
    }
}

// Empty error lists print as 0, so an error of 0.000 beside a rate of 0 means "no data" and not a
// perfect result.
void printAccuracy(const char* condition, const std::array<Accuracy, detectorCount>& results) {
    for (int d = 0; d < detectorCount; ++d) {
        const Accuracy& a = results[static_cast<std::size_t>(d)];
        std::printf("accuracy %-20s %-14s rate=%.3f corner_mean_px=%.3f corner_p95_px=%.3f rotation_deg=%.3f "
                    "translation_pct=%.3f false_ids=%d misplaced=%d pose_failures=%d ms=%.3f\n",
                    condition, detectorNames[d], a.rate(), mean(a.cornerErrors), percentile95(a.cornerErrors),
                    mean(a.rotationErrors), mean(a.translationErrors), a.falseIds, a.misplaced, a.poseFailures,
                    a.msPerFrame());
    }
}

// The worst ratios and margins over the conditions, for the summary.
struct AccuracySummary {
    // Starts at 0 and can only rise, while rateMargin starts at 1, the largest possible margin,
    // and can only fall. Each figure therefore ends at its worst condition, and they may come from
    // different conditions.
    double cornerRatio = 0.0;
    double rotationRatio = 0.0;
    double rateMargin = 1.0;
    double cleanCorner = 0.0;
    int falseIds = 0;  // ours (refined), all conditions
    int misplaced = 0; // ours (refined), all conditions

    void add(const std::array<Accuracy, detectorCount>& r) {
        const Accuracy& ours = r[tessivoRefined];
        falseIds += ours.falseIds;
        misplaced += ours.misplaced;
        const Accuracy& subpix = r[arucoSubpix];
        // The margin is taken against whichever ArUco variant found more. With our rate 0.95 and
        // ArUco's 0.90 and 0.97 it is -0.02. The error ratios below use the subpixel variant
        // alone.
        const double arucoRate = std::max(r[arucoDefault].rate(), subpix.rate());
        // Above 1 means that our corners were worse. Each mean covers the markers its own detector
        // found, so the two sets need not be the same; the rate margin has to be read alongside.
        cornerRatio = std::max(cornerRatio, mean(ours.cornerErrors) / mean(subpix.cornerErrors));
        rotationRatio = std::max(rotationRatio, mean(ours.rotationErrors) / mean(subpix.rotationErrors));
        rateMargin = std::min(rateMargin, ours.rate() - arucoRate);
    }
};

} // namespace

int main() {
    // Gain 1 and zeros elsewhere leave the image undegraded. The timing runs use this level too.
    const Level clean{"clean", 0, 0, 0, 1.0, 0};
    const int sizes[3][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    const int registered[4] = {1, 8, 32, 128};
    double summaryRatio = 0.0;

    const bool reachOnly = std::getenv("TESSIVO_BENCH_REACH_ONLY") != nullptr;
    std::printf("# tracking step time per frame (median of 25 runs, 8 clean frames, 8 markers visible), ours "
                "vs ArUco DICT_6X6_250\n");
    for (const auto& size : sizes) {
        // The scene shows eight markers whatever the registry size. With one registered, the other
        // seven are unknown to our detector; with 128, most entries match nothing in view. ArUco's
        // dictionary is the same for each count.
        for (int count : registered) {
            if (reachOnly) {
                break;
            }
            const MarkerRegistry registry = registryOfArucoMarkers(count);
            Accuracy ours, aruco;
            compare(size[0], size[1], clean, registry, 8, 25, ours, aruco);
            const double ratio = ours.msPerFrame() / aruco.msPerFrame();
            // The one setting that feeds the closing summary line. In a reach-only run the ratio
            // stays 0, but main returns before printing it.
            if (size[0] == 640 && count == 8) {
                summaryRatio = ratio;
            }
            std::printf("time %dx%d markers=%d ours_ms=%.3f aruco_ms=%.3f ratio=%.3f\n", size[0], size[1],
                        count, ours.msPerFrame(), aruco.msPerFrame(), ratio);
        }
    }

    std::printf("# reach and accuracy at 640x480 with 8 markers registered, %d frames x 8 markers per level: "
                "rate, corner error against the generator's truth (mean, 95th percentile), error of each "
                "marker's pose from its corners (ours estimatePose; ArUco solvePnP IPPE_SQUARE)\n",
                accuracyFrames);
    // The clean level must stay first: the loop below recognises it by its address to fill in
    // cleanCorner. Entries without the last two values have no side range.
    const Level levels[] = {
        clean,
        {"blur1", 1.0, 0, 0, 1.0, 0},
        {"blur2", 2.0, 0, 0, 1.0, 0},
        {"blur3", 3.0, 0, 0, 1.0, 0},
        {"noise5", 0, 5, 0, 1.0, 0},
        {"noise10", 0, 10, 0, 1.0, 0},
        {"noise20", 0, 20, 0, 1.0, 0},
        {"tilt30", 0, 0, 30, 1.0, 0},
        {"tilt50", 0, 0, 50, 1.0, 0},
        {"tilt65", 0, 0, 65, 1.0, 0},
        {"dim0.5", 0, 0, 0, 0.5, 0},
        {"shadow0.5", 0, 0, 0, 1.0, 0.5},
        {"blur1+noise5+tilt30", 1.0, 5, 30, 1.0, 0},
        {"small12-18", 0, 0, 0, 1.0, 0, 12, 18},
        {"small15-30", 0, 0, 0, 1.0, 0, 15, 30},
        {"small30-60", 0, 0, 0, 1.0, 0, 30, 60},
        {"small15-30+blur1", 1.0, 0, 0, 1.0, 0, 15, 30},
        {"small30-60+noise10", 0, 10, 0, 1.0, 0, 30, 60},
    };
    const MarkerRegistry eight = registryOfArucoMarkers(8);
    Accuracy oursAll, arucoAll;
    AccuracySummary summary;
    for (const Level& level : levels) {
        // Fresh for each level, as measureLevel adds to what it is given.
        std::array<Accuracy, detectorCount> results;
        measureLevel(level, eight, accuracyFrames, results);
        printAccuracy(level.name, results);
        summary.add(results);
        if (&level == &levels[0]) {
            summary.cleanCorner = mean(results[tessivoRefined].cornerErrors);
        }
        // Adds up counts instead of averaging rates. The 13 levels without a side range contribute
        // 12 * 8 markers each, 1248 in all. ArUco is represented by its default variant here, not
        // by the better one as in the margin.
        if (level.largestSidePx == 0.0) { // the levels the summary's rates have always covered
            oursAll.visible += results[tessivoRefined].visible;
            oursAll.found += results[tessivoRefined].found;
            arucoAll.visible += results[arucoDefault].visible;
            arucoAll.found += results[arucoDefault].found;
        }
    }
    {
        std::array<Accuracy, detectorCount> results;
        measureBoard(eight, accuracyFrames, results);
        std::printf("# board: markers 0-3 in one plane (2 x 2, side 100, 130 apart, blur 0.7, noise 3); the pose "
                    "from all 16 corners (ours estimatePose, ArUco solvePnP IPPE)\n");
        printAccuracy("board2x2", results);
        // The board takes part in the worst ratios and margins but not in the overall rates, which
        // were summed in the loop above.
        summary.add(results);
    }
    std::printf("reach worst corner_ratio_vs_subpix=%.3f rate_margin=%.3f false_ids=%d misplaced=%d\n",
                summary.cornerRatio, summary.rateMargin, summary.falseIds, summary.misplaced);
    // Shared by the short and the full run. It captures the summary by reference and must be
    // called after the last add().
    const auto printSummaryAccuracy = [&summary] {
        std::printf("summary accuracy corner_ratio=%.3f rotation_ratio=%.3f rate_margin=%.3f clean_corner_px=%.3f\n",
                    summary.cornerRatio, summary.rotationRatio, summary.rateMargin, summary.cleanCorner);
    };
    if (reachOnly) {
        printSummaryAccuracy();
        return 0;
    }

    std::printf("# pose from 4 noisy corners, 400 random poses (tilt up to 60 deg, distance 500..1500)\n");
    // The noise-free case shows what error the solvers leave on their own, down to float rounding
    // of the corners; the others show how they pass corner noise on into the pose.
    for (double noise : {0.0, 0.5, 1.0, 2.0}) {
        comparePose(noise);
    }
    // Printed after the pose table so that the two summary lines stay the last of the output, as
    // the file's head promises.
    printSummaryAccuracy();
    std::printf("summary 640x480 markers=8 ratio=%.3f ours_rate=%.3f aruco_rate=%.3f\n", summaryRatio,
                oursAll.rate(), arucoAll.rate());
    return 0;
}
