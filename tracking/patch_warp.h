#pragma once
// The warp of a candidate quad onto a 64 x 64 patch. warpCandidate computes only the patch's own
// 4096 samples and gives exactly what cv::warpPerspective (bicubic, outside filled with 0) gives.
#include "tracking/square_detection.h"

#include <opencv2/core.hpp>

namespace tessivo {

// Warps the quad of image (CV_8UC3) onto a 64 x 64 CV_8UC3 patch so that corner `rotation` lands on the
// patch's top-left: destination corners (0,0), (0,64), (64,64), (64,0) from corner `rotation` on, with
// the transform held in 32-bit floats; bicubic, samples outside the image are 0. patch is reused when
// it already has that size and type.
void warpCandidate(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch);

// Inner loops of warpCandidate, slowest first; all give the same samples.
enum class WarpKernel { portable, sse2, avx2 };

// Chooses the inner loop (the best one the processor runs is chosen at start); returns the one in use,
// which is the best available when the asked one cannot run here. For tests and benchmarks.
WarpKernel selectWarpKernel(WarpKernel kernel);

// The same warp through cv::warpPerspective (the reference the fast path must equal).
void warpCandidateReference(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch);

} // namespace tessivo
