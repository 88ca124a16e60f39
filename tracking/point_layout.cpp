/*
 * Centres the points on their mean and compares the singular values of the resulting 3 x n matrix
 * with each other, so the layout depends on their ratios, not on the set's position or size.
 */
#include "tracking/point_layout.h"

#include <opencv2/core.hpp>

#include <cmath>

namespace tessivo {

namespace {
// Relative size below which the second singular value means a line (the four-point solver's limit).
constexpr float collinearTolerance = 1e-5f;
} // namespace

PointLayout pointLayout(int n, const float* points) {
    if (n < 3 || !points) {
        return PointLayout::degenerate;
    }
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c) {
            centroid[c] += points[3 * p + c];
        }
    }
    for (float& c : centroid) {
        c /= static_cast<float>(n);
    }
    cv::Mat centred(3, n, CV_32F);
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c) {
            centred.at<float>(c, p) = points[3 * p + c] - centroid[c];
        }
    }
    cv::Mat singular;
    cv::SVD::compute(centred, singular, cv::SVD::NO_UV);
    // OpenCV sorts them in descending order, and n >= 3 ensures there are three.
    const float largest = singular.at<float>(0);
    const float middle = singular.at<float>(1);
    const float smallest = singular.at<float>(2);
    // The negated comparisons also catch NaN. Values 10, 0.00005 and 0 are degenerate, as 0.00005
    // is below 10 * 1e-5 = 0.0001.
    if (!(largest > 0.0f) || !std::isfinite(largest) || !(middle > largest * collinearTolerance)) {
        return PointLayout::degenerate;
    }
    return smallest <= middle * planarTolerance ? PointLayout::planar : PointLayout::spatial;
}

} // namespace tessivo
