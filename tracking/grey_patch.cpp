/*
 * Scores how alike two 64 x 64 grey pictures are, in exact integers up to the final division. A
 * patch's values must be written before its sums, and code that changes the values itself has to
 * call updateGreyPatchSums before the next comparison. The sum of products goes through crossSum,
 * whose variants return the same integer, so the score does not depend on the processor.
 */
#include "tracking/grey_patch.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessivo {

bool makeGreyPatch(const cv::Mat& bgr, GreyPatch& patch) {
    if (bgr.rows != patternSize || bgr.cols != patternSize || bgr.type() != CV_8UC3) {
        return false;
    }
    // This Mat borrows the patch's own storage. Its size and type already match the result, so
    // cvtColor writes into it instead of allocating a new buffer that patch would never see.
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

namespace {

#if defined(__SSE2__)
std::int32_t horizontalSum(__m128i v) {
    // For lanes a, b, c, d the first step leaves a + c and b + d in the low lanes; the second adds
    // those two into lane 0.
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

// Sum of the products of the grey values (it fits 32 bits: 4096 * 255 * 255 < 2^31), 16 values per step:
// bytes widened to 16 bits, multiplied and pairwise added to 32 bits.
std::int32_t crossSumSse2(const std::uint8_t* p, const std::uint8_t* q) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (int i = 0; i < patternPixels; i += 16) {
        // The aligned load needs an address divisible by 16 (32 in the AVX2 form), which
        // alignas(64) on GreyPatch::values provides.
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(q + i));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
    }
    return horizontalSum(acc);
}

// The same with 32 values per step, for processors that have AVX2.
__attribute__((target("avx2"))) std::int32_t crossSumAvx2(const std::uint8_t* p, const std::uint8_t* q) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc = zero;
    for (int i = 0; i < patternPixels; i += 32) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + i));
        // Unpacking works within each 128-bit half, which changes the pixel order, but equally for
        // p and q, so the pairs still match.
        acc = _mm256_add_epi32(
            acc, _mm256_madd_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)));
        acc = _mm256_add_epi32(
            acc, _mm256_madd_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)));
    }
    return horizontalSum(_mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}
#endif

using CrossSum = std::int32_t (*)(const std::uint8_t*, const std::uint8_t*);

CrossSum bestCrossSum() {
#if defined(__SSE2__)
    return __builtin_cpu_supports("avx2") ? crossSumAvx2 : crossSumSse2;
#else
    // Sum of the products of the grey values; it fits 32 bits (4096 * 255 * 255 < 2^31).
    return [](const std::uint8_t* p, const std::uint8_t* q) {
        std::int32_t cross = 0;
        for (int i = 0; i < patternPixels; ++i) {
            cross += static_cast<std::int32_t>(p[i]) * static_cast<std::int32_t>(q[i]);
        }
        return cross;
    };
#endif
}

std::int32_t crossSum(const std::uint8_t* p, const std::uint8_t* q) {
    // The processor is queried on the first call only; threads arriving meanwhile wait for that
    // initialisation.
    static const CrossSum chosen = bestCrossSum();
    return chosen(p, q);
}

} // namespace

double greyPatchCorrelation(const GreyPatch& pattern, const GreyPatch& patch) {
    const std::int32_t cross = crossSum(pattern.values.data(), patch.values.data());
    // n * covariance and n * variances, exact in integers.
    const std::int64_t n = patternPixels;
    const std::int64_t covariance = n * cross - pattern.sum * patch.sum;
    const std::int64_t patternVariance = n * pattern.sumOfSquares - pattern.sum * pattern.sum;
    const std::int64_t patchVariance = n * patch.sumOfSquares - patch.sum * patch.sum;
    // A flat patch gives exactly 0: with every value 10, 4096 * 409600 equals 40960 squared.
    // Returning here avoids dividing by zero.
    if (patternVariance <= 0 || patchVariance <= 0) {
        return 0.0;
    }
    // Separate roots keep the product of the variances, which can exceed 64 bits, out of integer
    // arithmetic.
    return static_cast<double>(covariance) /
           (std::sqrt(static_cast<double>(patternVariance)) * std::sqrt(static_cast<double>(patchVariance)));
}

} // namespace tessivo
