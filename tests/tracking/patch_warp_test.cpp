/*
 * Holds warpCandidate to the exact output of warpCandidateReference under each kernel requested
 * from selectWarpKernel. Random quads are laid over a noise picture and a rendered marker, both
 * functions warp each quad in four rotations, and a single differing sample fails the test.
 */
#include "tracking/patch_warp.h"

#include "tracking_test_support.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

TEST(PatchWarp, EqualsTheLibraryWarpSampleForSample) {
    cv::RNG rng(17);
    cv::Mat noise(240, 320, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    const scenegen::SceneFrame scene = testing_support::renderMarkers(
        {testing_support::placedMarker(scenegen::makeTestMarkerPicture(5), 30, 40, 0, 0, 500)});
    const cv::Mat images[] = {noise, scene.workImage};
    for (WarpKernel kernel : {WarpKernel::portable, WarpKernel::sse2, WarpKernel::avx2}) {
        // warpCandidate takes no kernel argument, so the choice made here governs the calls below.
        // The failure message reports the returned kernel, not the requested one.
        const WarpKernel inUse = selectWarpKernel(kernel);
        for (const cv::Mat& image : images) {
            for (int trial = 0; trial < 150; ++trial) {
                // Quads inside, across the border and fully outside the image.
                const int cx = rng.uniform(-40, image.cols + 40);
                const int cy = rng.uniform(-40, image.rows + 40);
                const int r = rng.uniform(6, 90);
                Quad quad;
                for (int k = 0; k < 4; ++k) {
                    // Corners run top-left, bottom-left, bottom-right, top-right, each coordinate
                    // shifted by up to r / 3: r = 30 gives a square of side 60 with shifts from
                    // -10 to 10.
                    quad[static_cast<std::size_t>(k)] =
                        cv::Point(cx + (k == 2 || k == 3 ? r : -r) + rng.uniform(-r / 3, r / 3 + 1),
                                  cy + (k == 1 || k == 2 ? r : -r) + rng.uniform(-r / 3, r / 3 + 1));
                }
                for (int rotation = 0; rotation < 4; ++rotation) {
                    cv::Mat fast, reference;
                    warpCandidate(image, toQuadF(quad), rotation, fast);
                    warpCandidateReference(image, toQuadF(quad), rotation, reference);
                    ASSERT_EQ(cv::norm(fast, reference, cv::NORM_INF), 0.0)
                        << "kernel " << static_cast<int>(inUse) << " trial " << trial << " rotation "
                        << rotation << " centre " << cx << "," << cy << " r " << r;
                }
            }
        }
    }
    selectWarpKernel(WarpKernel::avx2);
}

} // namespace
} // namespace tessivo
