// Compares our tracking step with OpenCV's ArUco detector on the same generated frames, and our pose
// solver with cv::solvePnP on the same noisy corners. Prints figures and ratios measured in this run;
// the last line is "summary 640x480 markers=8 ratio=R ours_rate=A aruco_rate=B". With the environment
// variable TESSIVO_BENCH_REACH_ONLY set, only the reach and corner accuracy table is printed.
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
using Clock = std::chrono::steady_clock;

constexpr double focal = 1000.0;
constexpr int visibleMarkers = 8;

cv::Ptr<cv::aruco::Dictionary> dictionary() {
    static cv::Ptr<cv::aruco::Dictionary> d = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_6X6_250);
    return d;
}

cv::Mat arucoPicture(int id) {
    cv::Mat grey;
    cv::aruco::drawMarker(dictionary(), id, 64, grey, 1);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

MarkerRegistry registryOfArucoMarkers(int count) {
    MarkerRegistry registry;
    for (int id = 0; id < count; ++id) {
        registry.entries.push_back(makeMarkerTemplate(arucoPicture(id)));
    }
    return registry;
}

// Degradation and tilt of one test level; with a side range, each marker's distance is drawn so that
// its side spans that many pixels, and the grid shrinks with the distance.
struct Level {
    const char* name;
    double blur;
    double noise;
    double tilt;
    double gain;
    double shadow;
    double smallestSidePx = 0.0;
    double largestSidePx = 0.0;
};

// Eight markers (ids 0..7) in a 4 x 2 grid, each turned and tilted a little differently.
scenegen::SceneSpec sceneOf(int width, int height, const Level& level, int frameIndex) {
    scenegen::SceneSpec spec;
    spec.width = width;
    spec.height = height;
    spec.backgroundSeed = static_cast<std::uint32_t>(100 + frameIndex);
    spec.effects.blurSigma = level.blur;
    spec.effects.noiseSigma = level.noise;
    spec.effects.brightnessGain = level.gain;
    spec.effects.shadowStrength = level.shadow;
    spec.effects.seed = static_cast<std::uint32_t>(frameIndex + 1);
    cv::RNG rng(static_cast<std::uint64_t>(frameIndex * 7919 + 13));
    for (int m = 0; m < visibleMarkers; ++m) {
        const double x = (m % 4 - 1.5) * 165.0 + rng.uniform(-8.0, 8.0);
        const double y = (m / 4 - 0.5) * 190.0 + rng.uniform(-8.0, 8.0);
        const double tiltX = (m % 2 ? 1 : -1) * level.tilt + rng.uniform(-5.0, 5.0);
        const double tiltY = rng.uniform(-10.0, 10.0);
        scenegen::SceneMarker marker;
        marker.picture = arucoPicture(m);
        marker.side = 100.0f;
        marker.margin = 0.2f;
        // Drawn in the order the frames have always used: the distance's jitter, then the turn.
        const double jitter = rng.uniform(-50.0, 50.0);
        const double turn = rng.uniform(0.0, 360.0);
        double z = 1300.0 + jitter;
        if (level.largestSidePx > 0.0) {
            const double sidePx =
                level.smallestSidePx + (jitter + 50.0) / 100.0 * (level.largestSidePx - level.smallestSidePx);
            z = focal * marker.side / sidePx;
        }
        const double spread = level.largestSidePx > 0.0 ? z / 1300.0 : 1.0;
        marker.pose = scenegen::poseFromAngles(tiltX, tiltY, turn, x * spread, y * spread, z);
        spec.markers.push_back(marker);
    }
    return spec;
}

double meanCornerDistance(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth) {
    double sum = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        sum += std::hypot(found[k].x - truth[k].x, found[k].y - truth[k].y);
    }
    return sum / 4.0;
}

// Tally of one detector over frames.
struct Tally {
    int visible = 0;
    int found = 0;
    int falseIds = 0;
    int misplaced = 0;
    double cornerErrorSum = 0.0;
    double seconds = 0.0;
    int frames = 0;
    double rate() const { return visible ? static_cast<double>(found) / visible : 0.0; }
    double cornerError() const { return found ? cornerErrorSum / found : 0.0; }
    double msPerFrame() const { return frames ? 1000.0 * seconds / frames : 0.0; }
};

// A detection with id and corners in truth order (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right).
struct Found {
    int id;
    std::array<cv::Point2d, 4> corners;
};

cv::Point2d centreOf(const std::array<cv::Point2d, 4>& corners) {
    return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
}

// Scores the detections of one frame against the truth. Each detection belongs to the marker whose
// centre is nearest its own: with that marker's id and a mean corner error below 10 pixels it counts as
// found (once per marker); with that id otherwise (a second outline, corners far off) as misplaced; with
// another id as a false identification.
void score(const std::vector<Found>& detections, const std::vector<std::array<cv::Point2d, 4>>& truth,
           Tally& tally) {
    std::vector<bool> taken(truth.size(), false);
    tally.visible += static_cast<int>(truth.size());
    for (const Found& d : detections) {
        std::size_t nearest = 0;
        double nearestDistance = 1e18;
        for (std::size_t m = 0; m < truth.size(); ++m) {
            const double distance = cv::norm(centreOf(truth[m]) - centreOf(d.corners));
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = m;
            }
        }
        if (d.id != static_cast<int>(nearest)) {
            ++tally.falseIds;
            continue;
        }
        const double error = meanCornerDistance(d.corners, truth[nearest]);
        if (std::getenv("TESSIVO_BENCH_VERBOSE")) {
            std::printf("  detection id=%d nearest=%zu error=%.2f\n", d.id, nearest, error);
        }
        if (error < 10.0 && !taken[nearest]) {
            taken[nearest] = true;
            ++tally.found;
            tally.cornerErrorSum += error;
        } else {
            ++tally.misplaced;
        }
    }
}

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

template <typename F> double timeSeconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs both detectors over `frames` frames of one level; timing repeats each frame `repeats` times.
void compare(int width, int height, const Level& level, const MarkerRegistry& registry, int frames,
             int repeats, Tally& ours, Tally& aruco) {
    const cv::Ptr<cv::aruco::DetectorParameters> parameters = cv::aruco::DetectorParameters::create();
    for (int f = 0; f < frames; ++f) {
        const scenegen::SceneFrame frame = scenegen::renderScene(sceneOf(width, height, level, f));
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
        for (int r = 0; r < repeats + 1; ++r) {
            const double oursTime = timeSeconds([&] {
                state = DetectionState{};
                trackMarkers(state, registry, frame.workImage);
            });
            const double arucoTime = timeSeconds([&] {
                cv::aruco::detectMarkers(frame.displayImage, dictionary(), corners, ids, parameters,
                                         rejected);
            });
            if (r > 0) { // the first run warms caches and thread pools
                oursRuns.push_back(oursTime);
                arucoRuns.push_back(arucoTime);
            }
        }
        ours.seconds += median(oursRuns);
        ++ours.frames;
        score(ourDetections(state.detectionTable), workTruth, ours);
        aruco.seconds += median(arucoRuns);
        ++aruco.frames;
        score(arucoDetections(corners, ids), displayTruth, aruco);
    }
}

// The four detectors compared for reach and corner accuracy on the same frames.
struct DetectorTallies {
    Tally refined;   // ours, refineMarkers true
    Tally plain;     // ours, refineMarkers false
    Tally aruco;     // ArUco, default parameters
    Tally arucoSubpix; // ArUco, CORNER_REFINE_SUBPIX
};

// Detection rate, corner error, false identifications and misplaced detections of every detector over
// `frames` frames of one level (no timing).
DetectorTallies compareReach(const Level& level, const MarkerRegistry& registry, int frames) {
    const cv::Ptr<cv::aruco::DetectorParameters> defaults = cv::aruco::DetectorParameters::create();
    const cv::Ptr<cv::aruco::DetectorParameters> subpix = cv::aruco::DetectorParameters::create();
    subpix->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
    DetectorTallies tallies;
    for (int f = 0; f < frames; ++f) {
        const scenegen::SceneFrame frame = scenegen::renderScene(sceneOf(640, 480, level, f));
        std::vector<std::array<cv::Point2d, 4>> workTruth, displayTruth;
        for (const scenegen::MarkerTruth& t : frame.truth) {
            workTruth.push_back(t.workCorners);
            displayTruth.push_back(t.displayCorners);
        }
        for (const bool refine : {true, false}) {
            DetectionState state;
            trackMarkers(state, registry, frame.workImage, DetectionOptions{refine});
            score(ourDetections(state.detectionTable), workTruth, refine ? tallies.refined : tallies.plain);
        }
        for (const bool refine : {false, true}) {
            std::vector<std::vector<cv::Point2f>> corners, rejected;
            std::vector<int> ids;
            cv::aruco::detectMarkers(frame.displayImage, dictionary(), corners, ids, refine ? subpix : defaults,
                                     rejected);
            score(arucoDetections(corners, ids), displayTruth, refine ? tallies.arucoSubpix : tallies.aruco);
        }
    }
    return tallies;
}

void printTally(const char* name, const Tally& t) {
    std::printf(" %s: rate=%.3f corner_px=%.3f false_ids=%d misplaced=%d", name, t.rate(), t.cornerError(),
                t.falseIds, t.misplaced);
}

// Reach and corner accuracy per level, ours with refinement on and off beside ArUco default and SUBPIX;
// ends with the worst margins of ours (refinement on) against ArUco over all levels.
void reportReach(const std::vector<Level>& levels, const MarkerRegistry& registry, int frames) {
    std::printf("# reach and corner accuracy at 640x480, 8 markers registered, %d frames x 8 markers per level\n",
                frames);
    double worstCornerRatio = 0.0;
    double worstRateMargin = 1.0;
    int falseIds = 0;
    int misplaced = 0;
    for (const Level& level : levels) {
        const DetectorTallies t = compareReach(level, registry, frames);
        std::printf("reach %-20s", level.name);
        printTally("ours_refined", t.refined);
        printTally("| ours_plain", t.plain);
        printTally("| aruco", t.aruco);
        printTally("| aruco_subpix", t.arucoSubpix);
        std::printf("\n");
        if (t.arucoSubpix.cornerError() > 0.0) {
            worstCornerRatio = std::max(worstCornerRatio, t.refined.cornerError() / t.arucoSubpix.cornerError());
        }
        worstRateMargin = std::min(worstRateMargin, t.refined.rate() - std::max(t.aruco.rate(), t.arucoSubpix.rate()));
        falseIds += t.refined.falseIds;
        misplaced += t.refined.misplaced;
    }
    std::printf("reach worst corner_ratio_vs_subpix=%.3f rate_margin=%.3f false_ids=%d misplaced=%d\n",
                worstCornerRatio, worstRateMargin, falseIds, misplaced);
}

double rotationErrorDegrees(const cv::Matx33d& estimate, const cv::Matx33d& truth) {
    const cv::Matx33d difference = estimate * truth.t();
    const double cosine = std::clamp((cv::trace(difference) - 1.0) / 2.0, -1.0, 1.0);
    return std::acos(cosine) * 180.0 / 3.14159265358979323846;
}

void comparePose(double noise) {
    const float model[12] = {-50, 50, 0, -50, -50, 0, 50, -50, 0, 50, 50, 0};
    const std::vector<cv::Point3f> objectOurs = {{-50, 50, 0}, {-50, -50, 0}, {50, -50, 0}, {50, 50, 0}};
    // IPPE_SQUARE wants top-left, top-right, bottom-right, bottom-left.
    const int ippeOrder[4] = {0, 3, 2, 1};
    std::vector<cv::Point3f> objectIppe;
    for (int k : ippeOrder) {
        objectIppe.push_back(objectOurs[static_cast<std::size_t>(k)]);
    }
    const cv::Matx33d camera(focal, 0, 0, 0, focal, 0, 0, 0, 1);
    cv::RNG rng(noise == 0 ? 3 : static_cast<std::uint64_t>(noise * 1000));
    struct Result {
        const char* name;
        double seconds = 0, rotation = 0, translation = 0;
        int failures = 0;
    };
    Result results[3] = {{"ours estimatePose"}, {"solvePnP IPPE_SQUARE"}, {"solvePnP ITERATIVE"}};
    const int trials = 400;
    const int repeats = 20;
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
            image[2 * k] = static_cast<float>(focal * c[0] / c[2] + rng.gaussian(noise));
            image[2 * k + 1] = static_cast<float>(focal * c[1] / c[2] + rng.gaussian(noise));
            imageOurs.emplace_back(image[2 * k], image[2 * k + 1]);
        }
        std::vector<cv::Point2f> imageIppe;
        for (int k : ippeOrder) {
            imageIppe.push_back(imageOurs[static_cast<std::size_t>(k)]);
        }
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
            record(results[0], error >= 0, r, cv::Vec3d(translation[0], translation[1], translation[2]));
        }
        const int methods[2] = {cv::SOLVEPNP_IPPE_SQUARE, cv::SOLVEPNP_ITERATIVE};
        const std::vector<cv::Point3f>* objects[2] = {&objectIppe, &objectOurs};
        const std::vector<cv::Point2f>* images[2] = {&imageIppe, &imageOurs};
        for (int m = 0; m < 2; ++m) {
            cv::Vec3d rvec, tvec;
            bool ok = false;
            results[m + 1].seconds += timeSeconds([&] {
                                          for (int r = 0; r < repeats; ++r) {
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
        const int good = trials - r.failures;
        std::printf("pose noise=%.1fpx %-22s time_per_call_us=%.2f rotation_error_deg=%.3f "
                    "translation_error_pct=%.3f failures=%d\n",
                    noise, r.name, 1e6 * r.seconds / trials, good ? r.rotation / good : 0.0,
                    good ? r.translation / good : 0.0, r.failures);
    }
    std::printf("pose noise=%.1fpx time ratio ours/IPPE_SQUARE=%.2f ours/ITERATIVE=%.2f\n", noise,
                results[0].seconds / results[1].seconds, results[0].seconds / results[2].seconds);
}

} // namespace

int main() {
    const Level clean{"clean", 0, 0, 0, 1.0, 0};
    const int sizes[3][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    const int registered[4] = {1, 8, 32, 128};
    double summaryRatio = 0.0;

    const bool reachOnly = std::getenv("TESSIVO_BENCH_REACH_ONLY") != nullptr;
    std::printf("# tracking step time per frame (median of 25 runs, 8 clean frames, 8 markers visible), ours "
                "vs ArUco DICT_6X6_250\n");
    for (const auto& size : sizes) {
        for (int count : registered) {
            if (reachOnly) {
                break;
            }
            const MarkerRegistry registry = registryOfArucoMarkers(count);
            Tally ours, aruco;
            compare(size[0], size[1], clean, registry, 8, 25, ours, aruco);
            const double ratio = ours.msPerFrame() / aruco.msPerFrame();
            if (size[0] == 640 && count == 8) {
                summaryRatio = ratio;
            }
            std::printf("time %dx%d markers=%d ours_ms=%.3f aruco_ms=%.3f ratio=%.3f\n", size[0], size[1],
                        count, ours.msPerFrame(), aruco.msPerFrame(), ratio);
        }
    }

    std::printf("# detection at 640x480 with 8 markers registered, 12 frames x 8 markers per level\n");
    const std::vector<Level> levels = {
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
    };
    const MarkerRegistry eight = registryOfArucoMarkers(8);
    std::vector<Level> reachLevels = levels;
    reachLevels.push_back({"small12-18", 0, 0, 0, 1.0, 0, 12, 18});
    reachLevels.push_back({"small15-30", 0, 0, 0, 1.0, 0, 15, 30});
    reachLevels.push_back({"small30-60", 0, 0, 0, 1.0, 0, 30, 60});
    reachLevels.push_back({"small15-30+blur1", 1.0, 0, 0, 1.0, 0, 15, 30});
    reachLevels.push_back({"small30-60+noise10", 0, 10, 0, 1.0, 0, 30, 60});
    reportReach(reachLevels, eight, 12);
    if (reachOnly) {
        return 0;
    }
    Tally oursAll, arucoAll;
    for (const Level& level : levels) {
        Tally ours, aruco;
        compare(640, 480, level, eight, 12, 5, ours, aruco);
        std::printf(
            "level %-20s ours: rate=%.3f corner_err_px=%.3f false_ids=%d misplaced=%d ms=%.3f | aruco: "
            "rate=%.3f corner_err_px=%.3f false_ids=%d misplaced=%d ms=%.3f | time ratio=%.3f\n",
            level.name, ours.rate(), ours.cornerError(), ours.falseIds, ours.misplaced, ours.msPerFrame(),
            aruco.rate(), aruco.cornerError(), aruco.falseIds, aruco.misplaced, aruco.msPerFrame(),
            ours.msPerFrame() / aruco.msPerFrame());
        oursAll.visible += ours.visible;
        oursAll.found += ours.found;
        arucoAll.visible += aruco.visible;
        arucoAll.found += aruco.found;
    }

    std::printf("# pose from 4 noisy corners, 400 random poses (tilt up to 60 deg, distance 500..1500)\n");
    for (double noise : {0.0, 0.5, 1.0, 2.0}) {
        comparePose(noise);
    }
    std::printf("summary 640x480 markers=8 ratio=%.3f ours_rate=%.3f aruco_rate=%.3f\n", summaryRatio,
                oursAll.rate(), arucoAll.rate());
    return 0;
}
