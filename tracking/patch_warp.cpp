#include "tracking/patch_warp.h"

#include "tracking/grey_patch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessivo {
namespace {

// The fixed-point layout of OpenCV's remapping: source positions in 1/32 pixel, weights scaled by 2^15.
constexpr int fractionBits = 5;
constexpr int fractionSteps = 1 << fractionBits;
constexpr int weightBits = 15;
constexpr int weightScale = 1 << weightBits;

// Bicubic weights (a = -0.75) for every (y, x) fraction, 16 per entry, row of taps first, rounded to
// integers that sum to exactly 2^15 the way OpenCV's remapping tables are built.
struct BicubicTable {
    std::array<std::array<std::int16_t, 16>, fractionSteps * fractionSteps> weights{};
    BicubicTable() {
        float taps[fractionSteps][4];
        for (int i = 0; i < fractionSteps; ++i) {
            const float x = static_cast<float>(i) * (1.0f / fractionSteps);
            const float a = -0.75f;
            taps[i][0] = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
            taps[i][1] = ((a + 2) * x - (a + 3)) * x * x + 1;
            taps[i][2] = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
            taps[i][3] = 1.f - taps[i][0] - taps[i][1] - taps[i][2];
        }
        for (int i = 0; i < fractionSteps; ++i) {
            for (int j = 0; j < fractionSteps; ++j) {
                std::array<std::int16_t, 16>& w = weights[static_cast<std::size_t>(i * fractionSteps + j)];
                int sum = 0;
                for (int k1 = 0; k1 < 4; ++k1) {
                    for (int k2 = 0; k2 < 4; ++k2) {
                        const float v = taps[i][k1] * taps[j][k2];
                        w[static_cast<std::size_t>(k1 * 4 + k2)] =
                            cv::saturate_cast<std::int16_t>(v * weightScale);
                        sum += w[static_cast<std::size_t>(k1 * 4 + k2)];
                    }
                }
                if (sum != weightScale) {
                    // The rounding error goes to the largest (or smallest) of the four central weights.
                    const int difference = sum - weightScale;
                    int mk1 = 2, mk2 = 2, bigK1 = 2, bigK2 = 2;
                    for (int k1 = 2; k1 < 4; ++k1) {
                        for (int k2 = 2; k2 < 4; ++k2) {
                            const auto at = [&](int r, int c) {
                                return w[static_cast<std::size_t>(r * 4 + c)];
                            };
                            if (at(k1, k2) < at(mk1, mk2)) {
                                mk1 = k1, mk2 = k2;
                            } else if (at(k1, k2) > at(bigK1, bigK2)) {
                                bigK1 = k1, bigK2 = k2;
                            }
                        }
                    }
                    if (difference < 0) {
                        w[static_cast<std::size_t>(bigK1 * 4 + bigK2)] = static_cast<std::int16_t>(
                            w[static_cast<std::size_t>(bigK1 * 4 + bigK2)] - difference);
                    } else {
                        w[static_cast<std::size_t>(mk1 * 4 + mk2)] = static_cast<std::int16_t>(
                            w[static_cast<std::size_t>(mk1 * 4 + mk2)] - difference);
                    }
                }
            }
        }
    }
};

std::uint8_t roundWeighted(int sum) {
    return cv::saturate_cast<std::uint8_t>((sum + (1 << (weightBits - 1))) >> weightBits);
}

const BicubicTable& bicubicTable() {
    static const BicubicTable table;
    return table;
}

#if defined(__SSE2__)
// Adds the lanes of the three accumulators into blue, green and red (B = a0 + a3 + b2 + c1,
// G = a1 + b0 + b3 + c2, R = a2 + b1 + c0 + c3), rounds and stores them.
inline void storeChannelSums(__m128i acc0, __m128i acc1, __m128i acc2, std::uint8_t* out) {
    const __m128i shifted1 = _mm_shuffle_epi32(acc1, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128i shifted2 = _mm_shuffle_epi32(acc2, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128i lastLanes =
        _mm_unpackhi_epi64(_mm_unpackhi_epi32(acc0, acc1), _mm_shuffle_epi32(acc2, _MM_SHUFFLE(3, 3, 3, 3)));
    __m128i sums = _mm_add_epi32(_mm_add_epi32(acc0, shifted1), _mm_add_epi32(shifted2, lastLanes));
    sums = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << (weightBits - 1))), weightBits);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), _mm_setzero_si128());
    const std::uint32_t packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    out[0] = static_cast<std::uint8_t>(packed);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed >> 16);
}

// Bicubic sample of the 4 x 4 pixels at s (row step `step`) with the 16 weights of one table entry,
// reading 16 bytes per row (4 beyond the 12 the taps use), rounded as the remapping rounds.
inline void interpolateInterleaved(const std::uint8_t* s, std::size_t step, const std::int16_t* weights16,
                                   std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero, acc1 = zero, acc2 = zero;
    const __m128i rows01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights16));
    const __m128i rows23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights16 + 8));
    // Per tap row, the weights as 32-bit lanes (w, 0) for _mm_madd_epi16 against zero-extended samples.
    const __m128i rowWeights[4] = {_mm_unpacklo_epi16(rows01, zero), _mm_unpackhi_epi16(rows01, zero),
                                   _mm_unpacklo_epi16(rows23, zero), _mm_unpackhi_epi16(rows23, zero)};
    for (int r = 0; r < 4; ++r, s += step) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        // Samples B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3 against w0 w0 w0 w1 | w1 w1 w2 w2 | w2 w3 w3 w3.
        const __m128i w = rowWeights[r];
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(low, zero),
                                                  _mm_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 0, 0))));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(low, zero),
                                                  _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 1, 1))));
        acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(high, zero),
                                                  _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2))));
    }
    storeChannelSums(acc0, acc1, acc2, out);
}

// The same with two tap rows per 256-bit register, for processors that have AVX2.
__attribute__((target("avx2"))) void interpolateInterleavedAvx2(const std::uint8_t* s, std::size_t step,
                                                                const std::int16_t* weights16,
                                                                std::uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc0 = zero, acc1 = zero, acc2 = zero;
    for (int pair = 0; pair < 2; ++pair, s += 2 * step) {
        const __m256i bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + step)), 1);
        const __m256i w =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights16 + 8 * pair)));
        const __m256i low = _mm256_unpacklo_epi8(bytes, zero);
        const __m256i high = _mm256_unpackhi_epi8(bytes, zero);
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(low, zero),
                                                        _mm256_shuffle_epi32(w, _MM_SHUFFLE(1, 0, 0, 0))));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(low, zero),
                                                        _mm256_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 1, 1))));
        acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(high, zero),
                                                        _mm256_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2))));
    }
    storeChannelSums(_mm_add_epi32(_mm256_castsi256_si128(acc0), _mm256_extracti128_si256(acc0, 1)),
                     _mm_add_epi32(_mm256_castsi256_si128(acc1), _mm256_extracti128_si256(acc1, 1)),
                     _mm_add_epi32(_mm256_castsi256_si128(acc2), _mm256_extracti128_si256(acc2, 1)), out);
}
#endif

// The candidate-to-patch transform in float precision: corner k of the quad goes to patch corner
// (rotation + k) mod 4 of (0, 0), (0, 64), (64, 64), (64, 0).
cv::Matx33f patchTransform(const QuadF& quad, int rotation) {
    const float side = static_cast<float>(patternSize);
    cv::Point2f source[4];
    cv::Point2f destination[4];
    const cv::Point2f patchCorners[4] = {{0.0f, 0.0f}, {0.0f, side}, {side, side}, {side, 0.0f}};
    for (int k = 0; k < 4; ++k) {
        source[k] = quad[static_cast<std::size_t>(k)];
        destination[(rotation + k) % 4] = patchCorners[k];
    }
    return cv::Matx33f(cv::getPerspectiveTransform(source, destination));
}

// The destination-to-source transform, as the warp derives it from the float transform.
cv::Matx33d inverseTransform(const QuadF& quad, int rotation) {
    cv::Matx33d inverse;
    cv::invert(cv::Matx33d(patchTransform(quad, rotation)), inverse, cv::DECOMP_LU);
    return inverse;
}

// Source positions in 1/32 pixel of one patch row, computed as the library's warp computes them:
// W = w0 + m6 x, W = W ? 32 / W : 0, X = clamp((x0 + m0 x) W) rounded to nearest.
void sourcePositions(const cv::Matx33d& m, double x0, double y0, double w0, int count, int* positionsX,
                     int* positionsY) {
    int done = 0;
#if defined(__SSE2__)
    const __m128d m0 = _mm_set1_pd(m.val[0]), m3 = _mm_set1_pd(m.val[3]), m6 = _mm_set1_pd(m.val[6]);
    const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), vw0 = _mm_set1_pd(w0);
    const __m128d steps = _mm_set1_pd(fractionSteps), zero = _mm_setzero_pd();
    const __m128d intMax = _mm_set1_pd(INT_MAX), intMin = _mm_set1_pd(INT_MIN);
    __m128d xs = _mm_setr_pd(0.0, 1.0);
    const __m128d two = _mm_set1_pd(2.0);
    for (int x = 0; x + 1 < count; x += 2, xs = _mm_add_pd(xs, two)) {
        __m128d w = _mm_add_pd(vw0, _mm_mul_pd(m6, xs));
        w = _mm_andnot_pd(_mm_cmpeq_pd(w, zero), _mm_div_pd(steps, w));
        const __m128d fx =
            _mm_max_pd(_mm_min_pd(_mm_mul_pd(_mm_add_pd(vx0, _mm_mul_pd(m0, xs)), w), intMax), intMin);
        const __m128d fy =
            _mm_max_pd(_mm_min_pd(_mm_mul_pd(_mm_add_pd(vy0, _mm_mul_pd(m3, xs)), w), intMax), intMin);
        alignas(16) int ix[4], iy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_cvtpd_epi32(fx));
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_cvtpd_epi32(fy));
        positionsX[x] = ix[0];
        positionsX[x + 1] = ix[1];
        positionsY[x] = iy[0];
        positionsY[x + 1] = iy[1];
        done = x + 2;
    }
#endif
    for (int x = done; x < count; ++x) {
        double w = w0 + m.val[6] * x;
        w = w != 0.0 ? fractionSteps / w : 0.0;
        const double fx = std::max(static_cast<double>(INT_MIN),
                                   std::min(static_cast<double>(INT_MAX), (x0 + m.val[0] * x) * w));
        const double fy = std::max(static_cast<double>(INT_MIN),
                                   std::min(static_cast<double>(INT_MAX), (y0 + m.val[3] * x) * w));
        positionsX[x] = cv::saturate_cast<int>(fx);
        positionsY[x] = cv::saturate_cast<int>(fy);
    }
}

// Source positions in 1/32 pixel of patch row y, the first count columns.
void rowPositions(const cv::Matx33d& m, int y, int count, int* positionsX, int* positionsY) {
    // Same operation order as the warp's own map, so positions round identically.
    const double x0 = m.val[0] * 0 + m.val[1] * y + m.val[2];
    const double y0 = m.val[3] * 0 + m.val[4] * y + m.val[5];
    const double w0 = m.val[6] * 0 + m.val[7] * y + m.val[8];
    sourcePositions(m, x0, y0, w0, count, positionsX, positionsY);
}

// The top-left source pixel of the 4 x 4 taps of a position in 1/32 pixel, and the taps' weights.
struct BicubicTaps {
    int sx;
    int sy;
    const std::int16_t* weights;
};

BicubicTaps bicubicTaps(const BicubicTable& table, int ix, int iy) {
    return {cv::saturate_cast<std::int16_t>(ix >> fractionBits) - 1,
            cv::saturate_cast<std::int16_t>(iy >> fractionBits) - 1,
            table
                .weights[static_cast<std::size_t>((iy & (fractionSteps - 1)) * fractionSteps +
                                                  (ix & (fractionSteps - 1)))]
                .data()};
}

WarpKernel bestKernel() {
#if defined(__SSE2__)
    return __builtin_cpu_supports("avx2") ? WarpKernel::avx2 : WarpKernel::sse2;
#else
    return WarpKernel::portable;
#endif
}

std::atomic<WarpKernel>& kernelInUse() {
    static std::atomic<WarpKernel> kernel{bestKernel()};
    return kernel;
}

WarpKernel selectedKernel() {
    return kernelInUse().load(std::memory_order_relaxed);
}

} // namespace

WarpKernel selectWarpKernel(WarpKernel kernel) {
    const WarpKernel best = bestKernel();
    // A kernel the processor cannot run falls back to the best it can.
    if (static_cast<int>(kernel) > static_cast<int>(best)) {
        kernel = best;
    }
    kernelInUse().store(kernel);
    return kernel;
}

void warpCandidateReference(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch) {
    const cv::Matx33f transform = patchTransform(quad, rotation);
    patch.create(patternSize, patternSize, image.type());
    cv::warpPerspective(image, patch, cv::Matx33d(transform), patch.size(), cv::INTER_CUBIC,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
}


namespace {

// Bicubic sample of the grey picture with the 16 weights of one table entry at the 4 x 4 pixels from (sx, sy);
// pixels outside the picture count as 0.
inline std::uint8_t greyBicubic(const cv::Mat& grey, int sx, int sy, const std::int16_t* wt) {
    int sum = 0;
    // Unsigned comparisons also send negative positions to the careful path below.
    if (grey.cols > 3 && grey.rows > 3 && static_cast<unsigned>(sx) < static_cast<unsigned>(grey.cols - 3) &&
        static_cast<unsigned>(sy) < static_cast<unsigned>(grey.rows - 3)) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(sy) + sx;
        const std::size_t step = grey.step[0];
#if defined(__SSE2__)
        // The 4 x 4 taps as 16 bytes, widened to 16 bits and multiplied pairwise with the weights.
        std::uint32_t taps[4];
        for (int r = 0; r < 4; ++r) {
            std::memcpy(&taps[r], row + static_cast<std::size_t>(r) * step, 4);
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps));
        const __m128i zero = _mm_setzero_si128();
        const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wt));
        const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wt + 8));
        __m128i products = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), w0),
                                         _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), w1));
        products = _mm_add_epi32(products, _mm_shuffle_epi32(products, _MM_SHUFFLE(1, 0, 3, 2)));
        products = _mm_add_epi32(products, _mm_shuffle_epi32(products, _MM_SHUFFLE(2, 3, 0, 1)));
        sum = _mm_cvtsi128_si32(products);
#else
        for (int r = 0; r < 4; ++r, row += step) {
            sum += row[0] * wt[r * 4] + row[1] * wt[r * 4 + 1] + row[2] * wt[r * 4 + 2] + row[3] * wt[r * 4 + 3];
        }
#endif
        return roundWeighted(sum);
    }
    for (int r = 0; r < 4; ++r) {
        const int yy = sy + r;
        if (yy < 0 || yy >= grey.rows) {
            continue;
        }
        const std::uint8_t* row = grey.ptr<std::uint8_t>(yy);
        for (int k = 0; k < 4; ++k) {
            const int xx = sx + k;
            if (xx >= 0 && xx < grey.cols) {
                sum += row[xx] * wt[r * 4 + k];
            }
        }
    }
    return roundWeighted(sum);
}

} // namespace

void warpGreyRotations(const cv::Mat& grey, const QuadF& quad, std::array<GreyPatch, 4>& rotations) {
    CV_Assert(grey.type() == CV_8UC1);
    constexpr int side = patternSize + 1;
    constexpr int last = patternSize; // index of the far row and column
    const cv::Matx33d m = inverseTransform(quad, 0);
    const BicubicTable& table = bicubicTable();
    std::uint8_t samples[side * side];
    for (int y = 0; y < side; ++y) {
        int positionsX[side];
        int positionsY[side];
        rowPositions(m, y, side, positionsX, positionsY);
        for (int x = 0; x < side; ++x) {
            const BicubicTaps taps = bicubicTaps(table, positionsX[x], positionsY[x]);
            samples[y * side + x] = greyBicubic(grey, taps.sx, taps.sy, taps.weights);
        }
    }
    const auto at = [&](int row, int column) { return samples[row * side + column]; };
    for (int y = 0; y < patternSize; ++y) {
        for (int x = 0; x < patternSize; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * patternSize + x);
            rotations[0].values[i] = at(y, x);
            rotations[1].values[i] = at(last - x, y);
            rotations[2].values[i] = at(last - y, last - x);
            rotations[3].values[i] = at(x, last - y);
        }
    }
    // The sums are the same for every rotation, but the corner row and column each drops differ.
    for (GreyPatch& rotation : rotations) {
        updateGreyPatchSums(rotation);
    }
}

void warpCandidate(const cv::Mat& image, const QuadF& quad, int rotation, cv::Mat& patch) {
    CV_Assert(image.type() == CV_8UC3);
    constexpr int side = patternSize;
    const WarpKernel kernel = selectedKernel();
    patch.create(side, side, CV_8UC3);
    const cv::Matx33d m = inverseTransform(quad, rotation);
    const BicubicTable& table = bicubicTable();
    const int width = image.cols;
    const int height = image.rows;
    const unsigned innerWidth = static_cast<unsigned>(std::max(width - 3, 0));
    const unsigned innerHeight = static_cast<unsigned>(std::max(height - 3, 0));
    const std::uint8_t* base = image.ptr<std::uint8_t>(0);
    const std::size_t step = image.step[0];
    for (int y = 0; y < side; ++y) {
        int positionsX[side];
        int positionsY[side];
        rowPositions(m, y, side, positionsX, positionsY);
        std::uint8_t* out = patch.ptr<std::uint8_t>(y);
        for (int x = 0; x < side; ++x, out += 3) {
            const BicubicTaps taps = bicubicTaps(table, positionsX[x], positionsY[x]);
            const int sx = taps.sx;
            const int sy = taps.sy;
            const std::int16_t* wt = taps.weights;
            if (static_cast<unsigned>(sx) < innerWidth && static_cast<unsigned>(sy) < innerHeight) {
#if defined(__SSE2__)
                // The 16-byte rows reach 4 bytes past the taps: safe unless that runs past the image.
                if (kernel != WarpKernel::portable && (sy + 4 < height || sx + 5 < width)) {
                    const std::uint8_t* s =
                        base + static_cast<std::size_t>(sy) * step + static_cast<std::size_t>(sx) * 3;
                    if (kernel == WarpKernel::avx2) {
                        interpolateInterleavedAvx2(s, step, wt, out);
                    } else {
                        interpolateInterleaved(s, step, wt, out);
                    }
                    continue;
                }
#endif
                const std::uint8_t* s =
                    base + static_cast<std::size_t>(sy) * step + static_cast<std::size_t>(sx) * 3;
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    const std::uint8_t* row = s + c;
                    for (int r = 0; r < 4; ++r, row += step) {
                        sum += row[0] * wt[r * 4] + row[3] * wt[r * 4 + 1] + row[6] * wt[r * 4 + 2] +
                               row[9] * wt[r * 4 + 3];
                    }
                    out[c] = roundWeighted(sum);
                }
                continue;
            }
            if (sx >= width || sx + 4 <= 0 || sy >= height || sy + 4 <= 0) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            // Partly outside: taps outside the image count as 0.
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int r = 0; r < 4; ++r) {
                    const int yy = sy + r;
                    if (yy < 0 || yy >= height) {
                        continue;
                    }
                    const std::uint8_t* row = base + static_cast<std::size_t>(yy) * step;
                    for (int k = 0; k < 4; ++k) {
                        const int xx = sx + k;
                        if (xx >= 0 && xx < width) {
                            sum += row[xx * 3 + c] * wt[r * 4 + k];
                        }
                    }
                }
                out[c] = roundWeighted(sum);
            }
        }
    }
}

} // namespace tessivo
