#pragma once
// The warp of a candidate quad onto a 64 x 64 patch. warpCandidate computes only the patch's own
// 4096 samples and gives exactly what cv::warpPerspective (bicubic, outside filled with 0) gives.
#include "tracking/grey_patch.h"
#include "tracking/square_detection.h"

#include <opencv2/core.hpp>

#include <array>

namespace tessivo {

// Warps the quad of image (CV_8UC3) onto a 64 x 64 CV_8UC3 patch so that corner `rotation` lands on the
// patch's top-left: destination corners (0,0), (0,64), (64,64), (64,0) from corner `rotation` on, with
// the transform held in 32-bit floats; bicubic, samples outside the image are 0. patch is reused when
// it already has that size and type.
void warpCandidate(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch);

// The grey patches of all four rotations of a candidate from one 65 x 65 bicubic warp of the grey picture
// (CV_8UC1, samples outside it 0): since the patch corners lie on 0 and 64, rotation r's patch is the
// rotation-0 samples turned by r quarter turns. Up to rounding (grey before the interpolation, one
// transform for the four) the samples of warpCandidate, at a twelfth of the work.
void warpGreyRotations(const cv::Mat& grey, const QuadF& quad, std::array<GreyPatch, 4>& rotations);

// Inner loops of warpCandidate, slowest first; all give the same samples.
enum class WarpKernel { portable, sse2, avx2 };

// Chooses the inner loop (the best one the processor runs is chosen at start); returns the one in use,
// which is the best available when the asked one cannot run here. For tests and benchmarks.
WarpKernel selectWarpKernel(WarpKernel kernel);

// The same warp through cv::warpPerspective (the reference the fast path must equal).
void warpCandidateReference(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch);

} // namespace tessivo
