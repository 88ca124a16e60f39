#include "tracking/grey_patch.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace tessivo {

bool makeGreyPatch(const cv::Mat& bgr, GreyPatch& patch) {
    if (bgr.rows != patternSize || bgr.cols != patternSize || bgr.type() != CV_8UC3) {
        return false;
    }
    cv::Mat grey(patternSize, patternSize, CV_8UC1, patch.values.data());
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    updateGreyPatchSums(patch);
    return true;
}

void updateGreyPatchSums(GreyPatch& patch) {
    std::int64_t sum = 0;
    std::int64_t sumOfSquares = 0;
    for (std::uint8_t v : patch.values) {
        sum += v;
        sumOfSquares += static_cast<std::int64_t>(v) * v;
    }
    patch.sum = sum;
    patch.sumOfSquares = sumOfSquares;
}

double greyPatchCorrelation(const GreyPatch& pattern, const GreyPatch& patch) {
    // The products fit 32 bits: 4096 * 255 * 255 < 2^31. The loop vectorises.
    const std::uint8_t* p = pattern.values.data();
    const std::uint8_t* q = patch.values.data();
    std::int32_t cross = 0;
    for (int i = 0; i < patternPixels; ++i) {
        cross += static_cast<std::int32_t>(p[i]) * static_cast<std::int32_t>(q[i]);
    }
    // n * covariance and n * variances, exact in integers.
    const std::int64_t n = patternPixels;
    const std::int64_t covariance = n * cross - pattern.sum * patch.sum;
    const std::int64_t patternVariance = n * pattern.sumOfSquares - pattern.sum * pattern.sum;
    const std::int64_t patchVariance = n * patch.sumOfSquares - patch.sum * patch.sum;
    if (patternVariance <= 0 || patchVariance <= 0) {
        return 0.0;
    }
    return static_cast<double>(covariance) /
           (std::sqrt(static_cast<double>(patternVariance)) * std::sqrt(static_cast<double>(patchVariance)));
}

} // namespace tessivo
