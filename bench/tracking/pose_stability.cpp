// Pose stability on generated frames: how often the pose of a bound figure flips to its mirror image,
// how much it jitters on a still marker and how many frames it lags behind a real turn. Tessivo (the
// real tracking step and figure binding, with stablePoses on and off) against OpenCV's ArUco corners
// (default and CORNER_REFINE_SUBPIX) with cv::solvePnP SOLVEPNP_IPPE_SQUARE, on the same frames.
// The last line is "summary stability flips=N aruco_flips=M jitter_ratio=J lag_frames=L".
#include "bench/tracking/aruco_markers.h"
#include "figure/binding.h"
#include "figure/figure_list.h"
#include "tools/scenegen/scene_generator.h"
#include "tracking/marker_identification.h"

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tessivo;

constexpr double focal = 1000.0;
constexpr int width = 640;
constexpr int height = 480;
constexpr double pi = 3.14159265358979323846;
// A pose further than this from the truth counts as a flip.
constexpr double flipDegrees = 20.0;

cv::Mat markerPicture() {
    return bench::arucoPicture(0);
}

// One frame of a sequence: the marker's pose and the picture effects.
struct Shot {
    scenegen::ScenePose pose;
    scenegen::SceneEffects effects;
    // True when nothing links this frame to the one before (the trackers start afresh).
    bool firstSighting = false;
};

// A rotation error in degrees, or nothing when the tracker gave no pose.
using PoseResult = std::optional<cv::Matx33d>;

double angleBetween(const cv::Matx33d& a, const cv::Matx33d& b) {
    const double cosine = std::clamp((cv::trace(a * b.t()) - 1.0) / 2.0, -1.0, 1.0);
    return std::acos(cosine) * 180.0 / pi;
}

cv::Matx33d matrixOf(const std::array<float, 9>& rotation) {
    cv::Matx33d m;
    for (int e = 0; e < 9; ++e) {
        m.val[e] = rotation[static_cast<std::size_t>(e)];
    }
    return m;
}

// Tessivo: the tracking step on the work image, then figure 0 bound to marker 0 with estimatePose.
class OurTracker {
public:
    explicit OurTracker(bool stablePoses) : stablePoses_(stablePoses) {
        registry_.entries.push_back(makeMarkerTemplate(markerPicture()));
        const float half = 50.0f;
        registry_.entries[0].vertices = {{{-half, half, 0}, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}}};
        figure_ = newFigure("probe"); // each tracker binds a figure of its own
    }

    PoseResult track(const scenegen::SceneFrame& frame, bool firstSighting) {
        if (firstSighting) {
            state_ = DetectionState{};
            *figureAt(figure_) = Figure("probe");
        }
        drawList.clear();
        DetectionOptions options;
        options.stablePoses = stablePoses_;
        trackMarkers(state_, registry_, frame.workImage, options);
        BindingInputs inputs;
        inputs.detection = &state_;
        inputs.registeredMarkers = 1;
        inputs.poseErrorThreshold = 2.5;
        inputs.camera = defaultPictureCamera(640, 480);
        inputs.stablePoses = stablePoses_;
        inputs.estimate = [](int n, const float* object, const float* image, double f, const PoseTermination& c,
                             float* r, float* t, PoseSolveTrace* trace) {
            return estimatePose(n, object, image, f, c, r, t, trace);
        };
        const std::int32_t marker = 0;
        const double error = bindFigureWith(figure_, std::span<const std::int32_t>(&marker, 1), inputs);
        if (error < 0.0) {
            return std::nullopt;
        }
        const Mat4& m = figureAt(figure_)->markerMatrix;
        cv::Matx33d r;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                r(row, column) = m.m[column][row];
            }
        }
        return r;
    }

private:
    bool stablePoses_;
    std::int32_t figure_ = -1;
    MarkerRegistry registry_;
    DetectionState state_;
};

// ArUco's detector on the displayed picture, its corners turned into work-image coordinates, and
// solvePnP IPPE_SQUARE with the same camera.
class ArucoTracker {
public:
    explicit ArucoTracker(bool subpixel) : parameters_(cv::aruco::DetectorParameters::create()) {
        if (subpixel) {
            parameters_->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
        }
    }

    PoseResult track(const scenegen::SceneFrame& frame, bool) const {
        std::vector<std::vector<cv::Point2f>> corners, rejected;
        std::vector<int> ids;
        cv::aruco::detectMarkers(frame.displayImage, bench::arucoDictionary(), corners, ids, parameters_, rejected);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] != 0) {
                continue;
            }
            // ArUco's order is top-left, top-right, bottom-right, bottom-left, as IPPE_SQUARE wants.
            std::vector<cv::Point2f> image;
            for (const cv::Point2f& c : corners[i]) {
                const float workY = static_cast<float>(height - 1) - c.y;
                image.emplace_back(c.x - 0.5f * width, workY - 0.5f * height);
            }
            const std::vector<cv::Point3f> object = {{-50, 50, 0}, {50, 50, 0}, {50, -50, 0}, {-50, -50, 0}};
            const cv::Matx33d camera(focal, 0, 0, 0, focal, 0, 0, 0, 1);
            cv::Vec3d rvec, tvec;
            if (!cv::solvePnP(object, image, camera, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE_SQUARE)) {
                return std::nullopt;
            }
            cv::Matx33d r;
            cv::Rodrigues(rvec, r);
            return r;
        }
        return std::nullopt;
    }

private:
    cv::Ptr<cv::aruco::DetectorParameters> parameters_;
};

// What one tracker did over one sequence.
struct Outcome {
    int frames = 0;
    int posed = 0;
    int flips = 0;
    double jitterSum = 0.0; // frame-to-frame rotation change between consecutive poses
    int jitterCount = 0;
    std::vector<double> errors; // per frame, -1 without a pose
};

using Tracker = std::function<PoseResult(const scenegen::SceneFrame&, bool)>;

struct NamedTracker {
    const char* name;
    Tracker track;
};

std::vector<NamedTracker> trackers() {
    auto stable = std::make_shared<OurTracker>(true);
    auto plain = std::make_shared<OurTracker>(false);
    auto aruco = std::make_shared<ArucoTracker>(false);
    auto subpix = std::make_shared<ArucoTracker>(true);
    return {
        {"tessivo stablePoses", [stable](const scenegen::SceneFrame& f, bool first) { return stable->track(f, first); }},
        {"tessivo frame-by-frame", [plain](const scenegen::SceneFrame& f, bool first) { return plain->track(f, first); }},
        {"aruco+ippe", [aruco](const scenegen::SceneFrame& f, bool first) { return aruco->track(f, first); }},
        {"aruco-subpix+ippe", [subpix](const scenegen::SceneFrame& f, bool first) { return subpix->track(f, first); }},
    };
}

// Runs every tracker over the same rendered frames of one sequence.
std::vector<Outcome> runSequence(const std::vector<Shot>& shots, std::vector<NamedTracker>& all) {
    std::vector<Outcome> outcomes(all.size());
    std::vector<PoseResult> previous(all.size());
    for (std::size_t index = 0; index < shots.size(); ++index) {
        Shot shot = shots[index];
        shot.firstSighting = shot.firstSighting || index == 0;
        scenegen::SceneSpec spec;
        spec.width = width;
        spec.height = height;
        spec.focalLength = focal;
        spec.effects = shot.effects;
        scenegen::SceneMarker marker;
        marker.picture = markerPicture();
        marker.side = 100.0f;
        marker.margin = 0.25f;
        marker.pose = shot.pose;
        spec.markers.push_back(marker);
        const scenegen::SceneFrame frame = scenegen::renderScene(spec);
        const cv::Matx33d truth = matrixOf(shot.pose.rotation);
        for (std::size_t t = 0; t < all.size(); ++t) {
            Outcome& o = outcomes[t];
            const PoseResult pose = all[t].track(frame, shot.firstSighting);
            ++o.frames;
            if (!pose) {
                o.errors.push_back(-1.0);
                previous[t].reset();
                continue;
            }
            ++o.posed;
            const double error = angleBetween(*pose, truth);
            o.errors.push_back(error);
            o.flips += error > flipDegrees ? 1 : 0;
            if (previous[t] && !shot.firstSighting) {
                o.jitterSum += angleBetween(*pose, *previous[t]);
                ++o.jitterCount;
            }
            previous[t] = pose;
        }
    }
    return outcomes;
}

scenegen::SceneEffects effectsOf(double blur, double noise, double gain, std::uint32_t seed) {
    scenegen::SceneEffects e;
    e.blurSigma = blur;
    e.noiseSigma = noise;
    e.brightnessGain = gain;
    e.seed = seed;
    return e;
}

// A small (about 40-55 px) nearly face-on marker drifting slowly: tilt wobbles within a few degrees.
std::vector<Shot> slowSmallFaceOn(double blur, double noise, double gain) {
    std::vector<Shot> shots;
    for (int f = 0; f < 60; ++f) {
        const double phase = f / 60.0 * 2.0 * pi;
        Shot s;
        s.pose = scenegen::poseFromAngles(6.0 * std::sin(phase), 5.0 * std::cos(phase), 20.0 + 10.0 * f / 60.0,
                                          -60.0 + 2.0 * f, 20.0 * std::sin(phase), 2000.0 + 300.0 * std::sin(phase));
        s.effects = effectsOf(blur, noise, gain, static_cast<std::uint32_t>(f + 1));
        shots.push_back(s);
    }
    return shots;
}

// A marker of normal size turning through face-on about its x axis, from -40 to +40 degrees.
std::vector<Shot> turnThroughFaceOn(double distance) {
    std::vector<Shot> shots;
    for (int f = 0; f < 60; ++f) {
        Shot s;
        s.pose = scenegen::poseFromAngles(-40.0 + 80.0 * f / 59.0, 8.0, 30.0, 0.0, 0.0, distance);
        s.effects = effectsOf(0.5, 3.0, 1.0, static_cast<std::uint32_t>(f + 1));
        shots.push_back(s);
    }
    return shots;
}

// Independent random far poses: each frame is a first sighting.
std::vector<Shot> randomFarPoses() {
    std::vector<Shot> shots;
    cv::RNG rng(4242);
    for (int f = 0; f < 60; ++f) {
        Shot s;
        s.pose = scenegen::poseFromAngles(rng.uniform(-30.0, 30.0), rng.uniform(-30.0, 30.0), rng.uniform(0.0, 360.0),
                                          rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0),
                                          rng.uniform(1800.0, 2600.0));
        s.effects = effectsOf(0.7, 3.0, 1.0, static_cast<std::uint32_t>(f + 1));
        s.firstSighting = true;
        shots.push_back(s);
    }
    return shots;
}

// A still marker under sensor noise: only the noise changes from frame to frame.
std::vector<Shot> stillNoisy(double distance) {
    std::vector<Shot> shots;
    for (int f = 0; f < 60; ++f) {
        Shot s;
        s.pose = scenegen::poseFromAngles(25.0, -10.0, 15.0, 40.0, -20.0, distance);
        s.effects = effectsOf(0.7, 6.0, 1.0, static_cast<std::uint32_t>(f + 1));
        shots.push_back(s);
    }
    return shots;
}

// Still for 15 frames, then a sudden real 30 degree turn about y, then still again.
constexpr int turnFrame = 15;
std::vector<Shot> suddenTurn() {
    std::vector<Shot> shots;
    for (int f = 0; f < 30; ++f) {
        Shot s;
        const double turn = f < turnFrame ? 0.0 : 30.0;
        s.pose = scenegen::poseFromAngles(20.0, -15.0 + turn, 10.0, 0.0, 0.0, 1300.0);
        s.effects = effectsOf(0.7, 4.0, 1.0, static_cast<std::uint32_t>(f + 1));
        shots.push_back(s);
    }
    return shots;
}

// Frames after the turn until the pose is within 5 degrees of the truth and stays so (0: at once).
int lagFrames(const Outcome& o) {
    for (int f = turnFrame; f < o.frames; ++f) {
        bool settled = true;
        for (int g = f; g < o.frames; ++g) {
            const double e = o.errors[static_cast<std::size_t>(g)];
            settled = settled && e >= 0.0 && e <= 5.0;
        }
        if (settled) {
            return f - turnFrame;
        }
    }
    return o.frames - turnFrame;
}

void printOutcomes(const char* condition, const std::vector<NamedTracker>& all, const std::vector<Outcome>& outcomes) {
    for (std::size_t t = 0; t < all.size(); ++t) {
        const Outcome& o = outcomes[t];
        if (std::getenv("TESSIVO_BENCH_VERBOSE")) {
            std::printf("errors %s %s:", condition, all[t].name);
            for (double e : o.errors) {
                std::printf(" %.0f", e);
            }
            std::printf("\n");
        }
        double sum = 0.0;
        for (double e : o.errors) {
            sum += e >= 0.0 ? e : 0.0;
        }
        std::printf("stability %-26s %-24s posed=%2d/%2d flips=%2d mean_rotation_error_deg=%.2f "
                    "jitter_deg=%.3f\n",
                    condition, all[t].name, o.posed, o.frames, o.flips, o.posed ? sum / o.posed : 0.0,
                    o.jitterCount ? o.jitterSum / o.jitterCount : 0.0);
    }
}

} // namespace

int main() {
    std::vector<NamedTracker> all = trackers();
    enum { stable = 0, plain = 1, aruco = 2, subpix = 3 };
    struct Condition {
        const char* name;
        std::vector<Shot> shots;
        bool continuous;
    };
    const std::vector<Condition> conditions = {
        {"small-face-on-clean", slowSmallFaceOn(0.5, 2.0, 1.0), true},
        {"small-face-on-blur1.5", slowSmallFaceOn(1.5, 3.0, 1.0), true},
        {"small-face-on-noise10", slowSmallFaceOn(0.5, 10.0, 1.0), true},
        {"small-face-on-dim", slowSmallFaceOn(0.7, 4.0, 0.45), true},
        {"turn-through-face-on", turnThroughFaceOn(1300.0), true},
        {"turn-through-face-on-far", turnThroughFaceOn(2200.0), true},
        {"random-far-poses", randomFarPoses(), false},
    };
    int ourContinuousFlips = 0;
    int worstExcess = -1000;
    int arucoFlips = 0;
    for (const Condition& c : conditions) {
        const std::vector<Outcome> outcomes = runSequence(c.shots, all);
        printOutcomes(c.name, all, outcomes);
        if (c.continuous) {
            ourContinuousFlips += outcomes[stable].flips;
        }
        const int bestAruco = std::min(outcomes[aruco].flips, outcomes[subpix].flips);
        arucoFlips += bestAruco;
        worstExcess = std::max(worstExcess, outcomes[stable].flips - bestAruco);
    }

    const std::vector<Outcome> still = runSequence(stillNoisy(1300.0), all);
    printOutcomes("still-noisy", all, still);
    const std::vector<Outcome> stillFar = runSequence(stillNoisy(2200.0), all);
    printOutcomes("still-noisy-far", all, stillFar);
    auto jitter = [](const Outcome& o) { return o.jitterCount ? o.jitterSum / o.jitterCount : 0.0; };
    const double jitterRatio = std::max(jitter(still[stable]) / std::max(jitter(still[subpix]), 1e-9),
                                        jitter(stillFar[stable]) / std::max(jitter(stillFar[subpix]), 1e-9));

    const std::vector<Outcome> turn = runSequence(suddenTurn(), all);
    printOutcomes("sudden-30deg-turn", all, turn);
    for (std::size_t t = 0; t < all.size(); ++t) {
        std::printf("lag %-24s frames=%d\n", all[t].name, lagFrames(turn[t]));
    }
    std::printf("stability flips on continuous tracks (stablePoses)=%d; worst excess over ArUco+IPPE=%d\n",
                ourContinuousFlips, worstExcess);
    std::printf("summary stability flips=%d aruco_flips=%d jitter_ratio=%.3f lag_frames=%d\n", ourContinuousFlips,
                arucoFlips, jitterRatio, lagFrames(turn[stable]));
    return 0;
}
