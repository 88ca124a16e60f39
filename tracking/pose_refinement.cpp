#include "tracking/pose_refinement.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace tessivo {
namespace {

// Steps kept at most, and tries (kept or refused steps) at most.
constexpr int stepLimit = 20;
constexpr int attemptLimit = 40;
// A step whose rotation and translation changes are this small ends the refinement; so do this many
// refused steps in a row (the sum of squares no longer falls in 32-bit floats).
constexpr float negligibleStep = 1e-6f;
constexpr int refusalLimit = 4;

// Sum of squared re-projection distances, or -1 when a point is not in front of the camera.
float squaredError(int n, const float* model, const float* image, float f, const cv::Matx33f& r,
                   const cv::Vec3f& t) {
    float sum = 0.0f;
    for (int p = 0; p < n; ++p) {
        const cv::Vec3f c = r * cv::Vec3f(model[3 * p], model[3 * p + 1], model[3 * p + 2]) + t;
        if (!(c[2] > 0.0f)) {
            return -1.0f;
        }
        const float du = f * c[0] / c[2] - image[2 * p];
        const float dv = f * c[1] / c[2] - image[2 * p + 1];
        sum += du * du + dv * dv;
    }
    return std::isfinite(sum) ? sum : -1.0f;
}

// The rotation exp([w]x): a turn by |w| radians about w.
cv::Matx33f turn(const cv::Vec3f& w) {
    const float angle = static_cast<float>(cv::norm(w));
    if (angle < 1e-12f) {
        return cv::Matx33f::eye();
    }
    const cv::Vec3f a = w / angle;
    const cv::Matx33f k(0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0);
    return cv::Matx33f::eye() + k * std::sin(angle) + k * k * (1.0f - std::cos(angle));
}

// Normal equations J^T J and gradient J^T r of the re-projection residuals in (w, dt), where the
// rotation turns by w on the camera side: c = exp([w]x) R X + t + dt.
void linearise(int n, const float* modelPoints, const float* imagePoints, float f, const cv::Matx33f& r,
               const cv::Vec3f& t, cv::Matx<float, 6, 6>& normal, cv::Matx<float, 6, 1>& gradient) {
    normal = cv::Matx<float, 6, 6>::zeros();
    gradient = cv::Matx<float, 6, 1>::zeros();
    for (int p = 0; p < n; ++p) {
        const cv::Vec3f turned = r * cv::Vec3f(modelPoints[3 * p], modelPoints[3 * p + 1], modelPoints[3 * p + 2]);
        const cv::Vec3f c = turned + t;
        const float inverseZ = 1.0f / c[2];
        const float u = c[0] * inverseZ, v = c[1] * inverseZ;
        const float residual[2] = {f * u - imagePoints[2 * p], f * v - imagePoints[2 * p + 1]};
        // d(u, v)/dc, and dc/dw = -[turned]x, dc/dt = I.
        const cv::Matx23f projection(f * inverseZ, 0, -f * u * inverseZ, 0, f * inverseZ, -f * v * inverseZ);
        const cv::Matx33f minusCross(0, turned[2], -turned[1], -turned[2], 0, turned[0], turned[1], -turned[0], 0);
        const cv::Matx23f byTurn = projection * minusCross;
        for (int row = 0; row < 2; ++row) {
            float j[6];
            for (int k = 0; k < 3; ++k) {
                j[k] = byTurn(row, k);
                j[k + 3] = projection(row, k);
            }
            for (int a = 0; a < 6; ++a) {
                gradient(a) += j[a] * residual[row];
                for (int b = 0; b < 6; ++b) {
                    normal(a, b) += j[a] * j[b];
                }
            }
        }
    }
}

} // namespace

int refinePose(int n, const float* modelPoints, const float* imagePoints, float f, float* rotation,
               float* translation) {
    cv::Matx33f r(rotation);
    cv::Vec3f t(translation[0], translation[1], translation[2]);
    float error = squaredError(n, modelPoints, imagePoints, f, r, t);
    if (error < 0.0f) {
        return 0;
    }
    int kept = 0;
    float damping = -1.0f; // set from the first normal equations
    bool linearised = false;
    int refusedInARow = 0;
    cv::Matx<float, 6, 6> normal;
    cv::Matx<float, 6, 1> gradient;
    for (int attempt = 0; attempt < attemptLimit && kept < stepLimit; ++attempt) {
        if (!linearised) {
            linearise(n, modelPoints, imagePoints, f, r, t, normal, gradient);
            linearised = true;
            if (damping < 0.0f) {
                float largest = 0.0f;
                for (int a = 0; a < 6; ++a) {
                    largest = std::max(largest, normal(a, a));
                }
                damping = 1e-3f * largest;
            }
        }
        cv::Matx<float, 6, 6> damped = normal;
        for (int a = 0; a < 6; ++a) {
            damped(a, a) += damping;
        }
        cv::Matx<float, 6, 1> delta;
        if (!cv::solve(damped, -gradient, delta, cv::DECOMP_CHOLESKY)) {
            damping *= 10.0f;
            continue;
        }
        const cv::Vec3f w(delta(0), delta(1), delta(2));
        const cv::Vec3f dt(delta(3), delta(4), delta(5));
        const cv::Matx33f nextR = turn(w) * r;
        const cv::Vec3f nextT = t + dt;
        const float nextError = squaredError(n, modelPoints, imagePoints, f, nextR, nextT);
        if (!(nextError >= 0.0f) || !(nextError < error)) {
            damping *= 10.0f; // a shorter, steeper step next
            if (++refusedInARow == refusalLimit) {
                break; // at a minimum, as far as 32-bit floats can tell
            }
            continue;
        }
        refusedInARow = 0;
        r = nextR;
        t = nextT;
        error = nextError;
        ++kept;
        linearised = false;
        damping = std::max(damping * 0.1f, 1e-12f);
        if (cv::norm(w) < negligibleStep && cv::norm(dt) < negligibleStep * cv::norm(t)) {
            break;
        }
    }
    if (kept > 0) {
        for (int e = 0; e < 9; ++e) {
            rotation[e] = r.val[e];
        }
        for (int e = 0; e < 3; ++e) {
            translation[e] = t[e];
        }
    }
    return kept;
}

bool inFrontOfCamera(int n, const float* modelPoints, const float* rotation, const float* translation) {
    const cv::Matx33f r(rotation);
    const cv::Vec3f t(translation[0], translation[1], translation[2]);
    for (int p = 0; p < n; ++p) {
        const cv::Vec3f c = r * cv::Vec3f(modelPoints[3 * p], modelPoints[3 * p + 1], modelPoints[3 * p + 2]) + t;
        if (!(c[2] > 0.0f)) {
            return false;
        }
    }
    return true;
}

bool mirrorPlanarPose(int n, const float* modelPoints, const float* planeNormal, const float* rotation,
                      const float* translation, float* mirrorRotation, float* mirrorTranslation) {
    if (n <= 0 || !inFrontOfCamera(n, modelPoints, rotation, translation)) {
        return false;
    }
    const cv::Matx33f r(rotation);
    const cv::Vec3f t(translation[0], translation[1], translation[2]);
    cv::Vec3f centroid(0.0f, 0.0f, 0.0f);
    for (int p = 0; p < n; ++p) {
        centroid += cv::Vec3f(modelPoints[3 * p], modelPoints[3 * p + 1], modelPoints[3 * p + 2]);
    }
    centroid *= 1.0f / static_cast<float>(n);
    const cv::Vec3f centre = r * centroid + t;
    const cv::Vec3f sight = centre * (1.0f / static_cast<float>(cv::norm(centre)));
    const cv::Vec3f normal = r * cv::Vec3f(planeNormal[0], planeNormal[1], planeNormal[2]);
    const cv::Vec3f mirrored = sight * (2.0f * normal.dot(sight)) - normal;
    // The turn that carries normal onto mirrored, about their common perpendicular.
    const cv::Vec3f axis = normal.cross(mirrored);
    const float sine = static_cast<float>(cv::norm(axis));
    const float cosine = normal.dot(mirrored);
    if (!(sine > 1e-6f)) {
        return false;
    }
    const cv::Vec3f w = axis * (std::atan2(sine, cosine) / sine);
    const cv::Matx33f mr = turn(w) * r;
    const cv::Vec3f mt = centre - mr * centroid;
    for (int e = 0; e < 9; ++e) {
        mirrorRotation[e] = mr.val[e];
    }
    for (int e = 0; e < 3; ++e) {
        mirrorTranslation[e] = mt[e];
    }
    return inFrontOfCamera(n, modelPoints, mirrorRotation, mirrorTranslation);
}

} // namespace tessivo
