#pragma once
// 64 x 64 grey pictures with the sums that the correlation score needs, so that a registered pattern
// is turned grey once and each comparison is one pass over 4096 products.
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace tessivo {

// Side of a marker pattern and of the patches compared with it, in pixels.
inline constexpr int patternSize = 64;
// Number of pixels of a pattern or patch.
inline constexpr int patternPixels = patternSize * patternSize;

// Grey values of a 64 x 64 picture, row by row, with their sum and sum of squares.
struct GreyPatch {
    alignas(64) std::array<std::uint8_t, patternPixels> values{};
    std::int64_t sum = 0;
    std::int64_t sumOfSquares = 0;
};

// Fills patch from a 64 x 64 CV_8UC3 blue-green-red picture with the grey conversion of cv::cvtColor
// (COLOR_BGR2GRAY) and its sums. Returns false, leaving patch unchanged, for any other size or type.
bool makeGreyPatch(const cv::Mat& bgr, GreyPatch& patch);

// Recomputes the sums of patch from its values.
void updateGreyPatchSums(GreyPatch& patch);

// Pearson correlation coefficient of two grey patches (the value of cv::matchTemplate with
// TM_CCOEFF_NORMED for pictures of equal size); 0.0 when either patch has no variance.
double greyPatchCorrelation(const GreyPatch& pattern, const GreyPatch& patch);

} // namespace tessivo
