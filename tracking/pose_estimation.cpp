#include "tracking/pose_estimation.h"

#include "tracking/point_layout.h"
#include "tracking/pose_refinement.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace tessivo {
namespace {

// Passes after which an iteration stops whatever its termination type says (a type without the
// pass-limit bit, or a negative limit, would otherwise never end on a pose that does not converge).
constexpr int hardPassLimit = 10000;
// Relative size below which the perpendicularity and length differences of I0 and J0 are rounding.
constexpr float outOfPlaneNoise = 1e-6f;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 operator/(Vec3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rows i, j, k of a rotation.
struct PoseRows {
    Vec3 i, j, k;
};

// A length that can divide: positive and finite.
bool usable(float value) {
    return value > 0.0f && std::isfinite(value);
}

// The per-call working quantities shared by both solvers.
struct PoseProblem {
    int n = 0;
    const float* model = nullptr;
    const float* image = nullptr;
    float f = 0.0f;
    Vec3 m0;
    std::vector<Vec3> objectVectors;     // M'_i = M_i - M_0, i = 1 ... n-1 (index i-1)
    std::vector<Vec3> pseudoInverseRows; // b_i
    std::vector<float> xCorrected, yCorrected;

    Vec3 modelPoint(int index) const {
        return {model[3 * index], model[3 * index + 1], model[3 * index + 2]};
    }
    float x(int index) const { return image[2 * index]; }
    float y(int index) const { return image[2 * index + 1]; }
};

Vec3 translationOf(const PoseProblem& p, const PoseRows& rows, float scale) {
    return {p.x(0) / scale - dot(rows.i, p.m0), p.y(0) / scale - dot(rows.j, p.m0),
            p.f / scale - dot(rows.k, p.m0)};
}

// Mean distance between the image points and the projected model points; -1 when the projection fails.
float poseError(const PoseProblem& p, const PoseRows& rows, Vec3 t) {
    const float rotation[9] = {rows.i.x, rows.i.y, rows.i.z, rows.j.x, rows.j.y,
                               rows.j.z, rows.k.x, rows.k.y, rows.k.z};
    const float translation[3] = {t.x, t.y, t.z};
    const std::vector<float> projected = projectPoints(p.n, p.model, p.f, rotation, translation);
    if (projected.empty()) {
        return -1.0f;
    }
    float sum = 0.0f;
    for (int k = 0; k < p.n; ++k) {
        const float du = projected[static_cast<std::size_t>(2 * k)] - p.x(k);
        const float dv = projected[static_cast<std::size_t>(2 * k + 1)] - p.y(k);
        sum += std::sqrt(du * du + dv * dv);
    }
    return sum / static_cast<float>(p.n);
}

// Relative change of a corrected coordinate, signed by the old value; 0 when nothing changed.
float changeMeasure(float updated, float old) {
    const float difference = std::fabs(updated - old);
    if (old == 0.0f) {
        return difference == 0.0f ? 0.0f : INFINITY;
    }
    return difference / old;
}

// Corrects the image vectors for a pose with third row k and inverse depth w; returns the largest change.
float correctImageVectors(PoseProblem& p, Vec3 k, float w) {
    float largest = 0.0f;
    for (int i = 1; i < p.n; ++i) {
        const std::size_t slot = static_cast<std::size_t>(i - 1);
        const float epsilon = dot(k, p.objectVectors[slot]) * w;
        const float newX = p.x(i) * (1.0f + epsilon) - p.x(0);
        const float newY = p.y(i) * (1.0f + epsilon) - p.y(0);
        const float changeX = changeMeasure(newX, p.xCorrected[slot]);
        const float changeY = changeMeasure(newY, p.yCorrected[slot]);
        largest = changeX > largest ? changeX : largest;
        largest = changeY > largest ? changeY : largest;
        p.xCorrected[slot] = newX;
        p.yCorrected[slot] = newY;
    }
    return largest;
}

// I = sum x'_i b_i and J = sum y'_i b_i.
void imageProducts(const PoseProblem& p, Vec3& bigI, Vec3& bigJ) {
    bigI = {};
    bigJ = {};
    for (std::size_t slot = 0; slot < p.pseudoInverseRows.size(); ++slot) {
        bigI = bigI + p.pseudoInverseRows[slot] * p.xCorrected[slot];
        bigJ = bigJ + p.pseudoInverseRows[slot] * p.yCorrected[slot];
    }
}

// lambda and mu that make I0 + lambda u and J0 + mu u perpendicular and of equal length.
void outOfPlaneParts(Vec3 i0, Vec3 j0, float& lambda, float& mu) {
    // Rounding of the pseudo-inverse leaves c and d near 1e-7 for a square seen face-on, and the square
    // root below would turn that into a tilt of a few degrees; such values count as 0.
    const float noise = outOfPlaneNoise * (dot(i0, i0) + dot(j0, j0));
    float c = dot(i0, j0);
    float d = dot(i0, i0) - dot(j0, j0);
    c = std::fabs(c) <= noise ? 0.0f : c;
    d = std::fabs(d) <= noise ? 0.0f : d;
    const float s = std::sqrt(d * d + 4.0f * c * c);
    const float q = d >= 0.0f ? d + s : d - s;
    const float t = -q / 2.0f;
    if (t >= 0.0f) {
        lambda = std::sqrt(t);
        mu = lambda != 0.0f ? -c / lambda : 0.0f;
    } else {
        lambda = std::sqrt(-c * c / t);
        mu = lambda != 0.0f ? -c / lambda : std::sqrt(d);
    }
}

bool shouldStop(const PoseTermination& criteria, float largestChange, int pass) {
    return ((criteria.type & terminateOnConvergence) && largestChange < criteria.epsilon) ||
           ((criteria.type & terminateAtPassLimit) && pass == criteria.passLimit) || pass >= hardPassLimit;
}

void writePose(const PoseRows& rows, Vec3 t, float* rotation, float* translation) {
    const float r[9] = {rows.i.x, rows.i.y, rows.i.z, rows.j.x, rows.j.y,
                        rows.j.z, rows.k.x, rows.k.y, rows.k.z};
    for (int e = 0; e < 9; ++e) {
        rotation[e] = r[e];
    }
    translation[0] = t.x;
    translation[1] = t.y;
    translation[2] = t.z;
}

float generalSolver(PoseProblem& p, const PoseTermination& criteria, float* rotation, float* translation,
                    PoseSolveTrace& trace) {
    PoseRows rows;
    float scale = 0.0f;
    float w = 0.0f;
    for (int pass = 0;; ++pass) {
        float largestChange = 0.0f;
        if (pass > 0) {
            largestChange = correctImageVectors(p, rows.k, w);
        }
        Vec3 bigI, bigJ;
        imageProducts(p, bigI, bigJ);
        const float lengthI = length(bigI);
        const float lengthJ = length(bigJ);
        if (!usable(lengthI) || !usable(lengthJ)) {
            return -1.0f;
        }
        rows.i = bigI / lengthI;
        rows.j = bigJ / lengthJ;
        rows.k = cross(rows.i, rows.j);
        scale = (lengthI + lengthJ) / 2.0f;
        w = scale / p.f;
        ++trace.passes[0];
        if (pass > 0 && shouldStop(criteria, largestChange, pass)) {
            break;
        }
    }
    const Vec3 t = translationOf(p, rows, scale);
    const float error = poseError(p, rows, t);
    if (!(error >= 0.0f) || !std::isfinite(error)) {
        return -1.0f;
    }
    writePose(rows, t, rotation, translation);
    return error;
}

// Rows b_i of the pseudo-inverse of A.
void pseudoInverse(PoseProblem& p, const cv::Mat& a) {
    cv::Mat b;
    cv::invert(a, b, cv::DECOMP_SVD);
    for (std::size_t i = 0; i < p.pseudoInverseRows.size(); ++i) {
        const int row = static_cast<int>(i);
        p.pseudoInverseRows[i] = {b.at<float>(row, 0), b.at<float>(row, 1), b.at<float>(row, 2)};
    }
}

// Rows b_i of the pseudo-inverse of A restricted to its plane: A = U S V^T with the third singular
// value left out, so that rounding off a tilted plane cannot blow up into a large out-of-plane part.
void planarPseudoInverse(PoseProblem& p, const cv::Mat& singular, const cv::Mat& u, const cv::Mat& vt) {
    const float inverse0 = 1.0f / singular.at<float>(0);
    const float inverse1 = 1.0f / singular.at<float>(1);
    const Vec3 u0{u.at<float>(0, 0), u.at<float>(1, 0), u.at<float>(2, 0)};
    const Vec3 u1{u.at<float>(0, 1), u.at<float>(1, 1), u.at<float>(2, 1)};
    for (std::size_t i = 0; i < p.pseudoInverseRows.size(); ++i) {
        const int column = static_cast<int>(i);
        p.pseudoInverseRows[i] =
            u0 * (vt.at<float>(0, column) * inverse0) + u1 * (vt.at<float>(1, column) * inverse1);
    }
}

// A candidate pose of the coplanar solver and its mean re-projection error.
struct PolishedPose {
    float rotation[9] = {};
    float translation[3] = {};
    float error = -1.0f;
};

void recordSolution(const PolishedPose& pose, bool inFront, PoseSolution& out) {
    std::copy(pose.rotation, pose.rotation + 9, out.rotation);
    std::copy(pose.translation, pose.translation + 3, out.translation);
    out.error = std::isfinite(pose.error) ? pose.error : -1.0f;
    out.inFront = inFront;
}

// A candidate from the rows and translation of a solution, with its error.
PolishedPose candidateOf(const PoseProblem& p, const PoseRows& rows, Vec3 t) {
    PolishedPose pose;
    writePose(rows, t, pose.rotation, pose.translation);
    pose.error = poseError(p, rows, t);
    return pose;
}

// The error of a candidate's own rotation and translation.
float errorOf(const PoseProblem& p, const PolishedPose& pose) {
    const float* r = pose.rotation;
    const PoseRows rows{{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}};
    return poseError(p, rows, {pose.translation[0], pose.translation[1], pose.translation[2]});
}

// Polishes a candidate on the picture distances; it keeps its pose when nothing improves it.
void polish(const PoseProblem& p, PolishedPose& pose) {
    if (pose.error >= 0.0f && refinePose(p.n, p.model, p.image, p.f, pose.rotation, pose.translation) > 0) {
        pose.error = errorOf(p, pose);
    }
}

// The coplanar solver: follows both mirror-image solutions a plane allows, polishes them on the
// picture distances and keeps the better. With four points the pseudo-inverse is A's own (set by
// the caller); with more it is restricted to the plane.
float coplanarSolver(PoseProblem& p, const cv::Mat& a, const PoseTermination& criteria, float* rotation,
                     float* translation, PoseSolveTrace& trace) {
    // The plane normal: the left singular vector of the smallest singular value.
    cv::Mat singular, u3, vt;
    cv::SVD::compute(a, singular, u3, vt);
    // Coincident or collinear corners span no plane: there is no pose to find.
    const float largestSingular = singular.at<float>(0);
    if (!usable(largestSingular) || !(singular.at<float>(1) > largestSingular * 1e-5f)) {
        return -1.0f;
    }
    if (p.n > 4) {
        planarPseudoInverse(p, singular, u3, vt);
    }
    const Vec3 u{u3.at<float>(0, 2), u3.at<float>(1, 2), u3.at<float>(2, 2)};

    // First estimate from the uncorrected image vectors; both rows divided by the common scale.
    Vec3 i0, j0;
    imageProducts(p, i0, j0);
    float lambda = 0.0f, mu = 0.0f;
    outOfPlaneParts(i0, j0, lambda, mu);
    const float firstScale = (length(i0 + u * lambda) + length(j0 + u * mu)) / 2.0f;
    if (!usable(firstScale)) {
        return -1.0f;
    }
    PoseRows solution[2];
    solution[0].i = (i0 + u * lambda) / firstScale;
    solution[0].j = (j0 + u * mu) / firstScale;
    solution[0].k = cross(solution[0].i, solution[0].j);
    solution[1].i = (i0 - u * lambda) / firstScale;
    solution[1].j = (j0 - u * mu) / firstScale;
    solution[1].k = cross(solution[1].i, solution[1].j);
    const float depth = p.f / firstScale;
    const float startInverseDepth = firstScale / p.f;

    // Depth test: the least depth of the corners under each solution.
    float leastDepth[2];
    for (int s = 0; s < 2; ++s) {
        leastDepth[s] = INFINITY;
        for (const Vec3& objectVector : p.objectVectors) {
            const float z = dot(solution[s].k, objectVector) + depth;
            leastDepth[s] = z < leastDepth[s] ? z : leastDepth[s];
        }
    }

    int branch = leastDepth[0] <= 0.0f ? 1 : 0;
    float w = startInverseDepth;
    float keptInverseDepth = 0.0f;
    bool switched = false;
    for (int pass = 0;; ++pass) {
        const float largestChange = correctImageVectors(p, solution[branch].k, w);
        imageProducts(p, i0, j0);
        outOfPlaneParts(i0, j0, lambda, mu);
        const Vec3 plusI = i0 + u * lambda, plusJ = j0 + u * mu;
        const Vec3 minusI = i0 - u * lambda, minusJ = j0 - u * mu;
        const float plusLengthI = length(plusI), plusLengthJ = length(plusJ);
        const float minusLengthI = length(minusI), minusLengthJ = length(minusJ);
        if (!usable(plusLengthI) || !usable(plusLengthJ) || !usable(minusLengthI) || !usable(minusLengthJ)) {
            return -1.0f;
        }
        const float newInverseDepth = (plusLengthI + plusLengthJ) / (2.0f * p.f);
        const float scale = p.f * newInverseDepth;
        PoseRows plus{plusI / plusLengthI, plusJ / plusLengthJ, {}};
        plus.k = cross(plus.i, plus.j);
        PoseRows minus{minusI / minusLengthI, minusJ / minusLengthJ, {}};
        minus.k = cross(minus.i, minus.j);
        const float plusError = poseError(p, plus, translationOf(p, plus, scale));
        const float minusError = poseError(p, minus, translationOf(p, minus, scale));
        solution[branch] = minusError <= plusError ? minus : plus;
        ++trace.passes[branch];

        const bool stop = shouldStop(criteria, largestChange, pass);
        w = newInverseDepth;
        if (stop) {
            if (branch == 0 && leastDepth[1] > 0.0f) {
                // Follow the mirror solution too, from the first estimate's depth; the corrected
                // vectors carry over from solution 1's last pass.
                keptInverseDepth = w;
                branch = 1;
                switched = true;
                pass = 0;
                w = startInverseDepth;
            } else {
                break;
            }
        }
    }

    const float inverseDepth1 = switched ? keptInverseDepth : w;
    const float inverseDepth2 = w;
    PolishedPose candidates[2] = {
        candidateOf(p, solution[0], translationOf(p, solution[0], p.f * inverseDepth1)),
        candidateOf(p, solution[1], translationOf(p, solution[1], p.f * inverseDepth2)),
    };
    const bool endedOnSolution1 = branch == 0;
    const bool bothInFront = leastDepth[0] > 0.0f && leastDepth[1] > 0.0f;
    bool takeSolution1 = (candidates[0].error < candidates[1].error && bothInFront) || endedOnSolution1;
    if (switched && bothInFront) {
        // Both mirror solutions were followed: polish both and keep the one the picture fits better
        // (the iterations' own errors are too coarse to tell near-mirror poses apart).
        polish(p, candidates[0]);
        polish(p, candidates[1]);
        takeSolution1 = candidates[0].error < candidates[1].error;
    } else {
        polish(p, candidates[takeSolution1 ? 0 : 1]);
    }
    PolishedPose chosen = candidates[takeSolution1 ? 0 : 1];
    if (!(chosen.error >= 0.0f) || !std::isfinite(chosen.error)) {
        return -1.0f;
    }
    // The look-alike pose the choice passed over, kept for the caller (binding's mirror choice).
    PolishedPose alternative = candidates[takeSolution1 ? 1 : 0];
    bool alternativeInFront = leastDepth[takeSolution1 ? 1 : 0] > 0.0f;
    // Seen nearly face-on, both branches can end near the same pose: try the chosen pose's mirror.
    const float normal[3] = {u.x, u.y, u.z};
    PolishedPose mirror;
    if (mirrorPlanarPose(p.n, p.model, normal, chosen.rotation, chosen.translation, mirror.rotation,
                         mirror.translation)) {
        mirror.error = errorOf(p, mirror);
        polish(p, mirror);
        const bool mirrorInFront = inFrontOfCamera(p.n, p.model, mirror.rotation, mirror.translation);
        if (mirror.error >= 0.0f && mirror.error < chosen.error && mirrorInFront) {
            alternative = chosen;
            alternativeInFront = true;
            chosen = mirror;
            takeSolution1 = !takeSolution1;
        } else if (mirror.error >= 0.0f && mirrorInFront) {
            alternative = mirror;
            alternativeInFront = true;
        }
    }
    trace.chosenSolution = takeSolution1 ? 1 : 2;
    recordSolution(chosen, true, trace.solutions[takeSolution1 ? 0 : 1]);
    recordSolution(alternative, alternativeInFront, trace.solutions[takeSolution1 ? 1 : 0]);
    std::copy(chosen.rotation, chosen.rotation + 9, rotation);
    std::copy(chosen.translation, chosen.translation + 3, translation);
    return chosen.error;
}

} // namespace

std::vector<float> projectPoints(int n, const float* modelPoints, double focalLength, const float* rotation,
                                 const float* translation) {
    std::vector<float> projected;
    if (n <= 0 || !modelPoints || !rotation || !translation) {
        return projected;
    }
    try {
        projected.resize(static_cast<std::size_t>(2 * n));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const float f = static_cast<float>(focalLength);
    const float* r = rotation;
    const float* t = translation;
    for (int k = 0; k < n; ++k) {
        const float* m = modelPoints + 3 * k;
        const float cx = r[0] * m[0] + r[1] * m[1] + r[2] * m[2] + t[0];
        const float cy = r[3] * m[0] + r[4] * m[1] + r[5] * m[2] + t[1];
        const float cz = r[6] * m[0] + r[7] * m[1] + r[8] * m[2] + t[2];
        projected[static_cast<std::size_t>(2 * k)] = f * cx / cz;
        projected[static_cast<std::size_t>(2 * k + 1)] = f * cy / cz;
    }
    return projected;
}

float estimatePose(int n, const float* modelPoints, const float* imagePoints, double focalLength,
                   const PoseTermination& criteria, float* rotation, float* translation,
                   PoseSolveTrace* trace) {
    if (!imagePoints || n < 4 || !modelPoints || !(focalLength > 0.0) || !rotation || !translation) {
        return -1.0f;
    }
    PoseSolveTrace localTrace;
    PoseSolveTrace& record = trace ? *trace : localTrace;
    record = PoseSolveTrace{};
    try {
        // Points in one plane go to the coplanar solver: the general one would invert a matrix of rank 2.
        const PointLayout layout = pointLayout(n, modelPoints);
        if (layout == PointLayout::degenerate) {
            return -1.0f;
        }
        record.coplanarSolver = layout == PointLayout::planar;
        PoseProblem p;
        p.n = n;
        p.model = modelPoints;
        p.image = imagePoints;
        p.f = static_cast<float>(focalLength);
        p.m0 = p.modelPoint(0);
        const int vectors = n - 1;
        p.objectVectors.resize(static_cast<std::size_t>(vectors));
        p.xCorrected.resize(static_cast<std::size_t>(vectors));
        p.yCorrected.resize(static_cast<std::size_t>(vectors));
        cv::Mat a(3, vectors, CV_32F);
        for (int i = 1; i < n; ++i) {
            const Vec3 v = p.modelPoint(i) - p.m0;
            p.objectVectors[static_cast<std::size_t>(i - 1)] = v;
            a.at<float>(0, i - 1) = v.x;
            a.at<float>(1, i - 1) = v.y;
            a.at<float>(2, i - 1) = v.z;
            p.xCorrected[static_cast<std::size_t>(i - 1)] = p.x(i) - p.x(0);
            p.yCorrected[static_cast<std::size_t>(i - 1)] = p.y(i) - p.y(0);
        }
        p.pseudoInverseRows.resize(static_cast<std::size_t>(vectors));
        if (!record.coplanarSolver || n == 4) {
            pseudoInverse(p, a);
        }
        return record.coplanarSolver ? coplanarSolver(p, a, criteria, rotation, translation, record)
                                     : generalSolver(p, criteria, rotation, translation, record);
    } catch (const std::bad_alloc&) {
        return -1.0f;
    } catch (const cv::Exception&) {
        return -1.0f;
    }
}

} // namespace tessivo
