/*
 * Turns the input into a pose problem and checks what estimatePose does with it. The leading bytes
 * choose the kind of points, their number and the stopping rule, and readPoints draws the
 * coordinates from the bytes that follow. A refused estimate must leave the outputs alone; an
 * accepted one is checked for its pass counts and then projected back. All values come from one
 * ByteReader, so changing the order of reads changes what a stored input means.
 */
#include "tests/fuzz/targets/fuzz_targets.h"
#include "tracking/pose_estimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessivo::fuzz {
namespace {

// Reads the input front to back; past its end every value is 0.
struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::int8_t signedByte() { return static_cast<std::int8_t>(byte()); }
    float rawFloat() {
        // Braced initializers are evaluated left to right, so the bytes keep their input order.
        std::uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        float value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

// Points of three kinds: raw float bits (NaN, infinities, denormals), small grid values (repeated,
// collinear and coplanar points), and image points projected from a pose with a little noise.
void readPoints(ByteReader& in, int mode, int n, std::vector<float>& model, std::vector<float>& image,
                double& focal) {
    if (mode == 0) {
        focal = in.rawFloat();
        for (float& value : model) value = in.rawFloat();
        for (float& value : image) value = in.rawFloat();
        return;
    }
    // Gives a focal length from 100 to 2140.
    focal = 100.0 + in.byte() * 8.0;
    const bool flat = in.byte() % 2 == 0;
    for (int i = 0; i < n; ++i) {
        model[3 * i] = in.signedByte() * 0.5f;
        model[3 * i + 1] = in.signedByte() * 0.5f;
        // A flat model reads no byte for z, so its points take two bytes each instead of three.
        model[3 * i + 2] = flat ? 0.0f : in.signedByte() * 0.5f;
    }
    if (mode == 1) {
        for (float& value : image) value = in.signedByte() * 2.0f;
        return;
    }
    // The largest byte gives 255 * 0.0246 = 6.273, just under a full turn in radians.
    const double yaw = in.byte() * 0.0246, pitch = in.byte() * 0.0246, roll = in.byte() * 0.0246;
    const double tx = in.signedByte(), ty = in.signedByte(), tz = 20.0 + in.byte() * 4.0;
    const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    // Row-major rotation that applies roll first, then pitch, then yaw.
    const double r[9] = {cy * cr + sy * sp * sr, -cy * sr + sy * sp * cr, sy * cp, cp * sr, cp * cr, -sp,
                         -sy * cr + cy * sp * sr, sr * sy + cy * sp * cr, cy * cp};
    for (int i = 0; i < n; ++i) {
        const float* p = &model[3 * i];
        const double x = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + tx;
        const double y = r[3] * p[0] + r[4] * p[1] + r[5] * p[2] + ty;
        const double z = r[6] * p[0] + r[7] * p[1] + r[8] * p[2] + tz;
        // The noise byte shifts each coordinate by at most 6.4 either way.
        image[2 * i] = static_cast<float>(focal * x / z + in.signedByte() * 0.05);
        image[2 * i + 1] = static_cast<float>(focal * y / z + in.signedByte() * 0.05);
    }
}

} // namespace

int fuzzPose(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    const int mode = in.byte() % 3;
    // Gives 4 to 12 points.
    const int n = 4 + in.byte() % 9;
    PoseTermination criteria;
    const std::uint8_t stop = in.byte();
    // Lower values keep the default criteria. A stop of 200 gives type 3, a pass limit of 1 and an
    // epsilon of 0.004.
    if (stop >= 128) {
        criteria.type = 1 + stop % 3;
        criteria.passLimit = 1 + stop % 40;
        criteria.epsilon = (stop % 7) * 1e-3;
    }
    std::vector<float> model(3 * static_cast<std::size_t>(n)), image(2 * static_cast<std::size_t>(n));
    double focal = 0;
    readPoints(in, mode, n, model, image, focal);

    // A marker value put in every output element beforehand, so that a write by a refused estimate
    // shows up.
    constexpr float untouched = 12345.0f;
    float rotation[9], translation[3];
    std::fill(rotation, rotation + 9, untouched);
    std::fill(translation, translation + 3, untouched);
    PoseSolveTrace trace;
    const float error = estimatePose(n, model.data(), image.data(), focal, criteria, rotation, translation, &trace);
    if (error == -1.0f) {
        const bool kept = std::all_of(rotation, rotation + 9, [](float v) { return v == untouched; }) &&
                          std::all_of(translation, translation + 3, [](float v) { return v == untouched; });
        fuzzCheck(kept, "a refused estimate leaves the outputs untouched");
        return 0;
    }
    // The limit binds only when its flag is set; a type without it leaves the pass counts
    // unchecked.
    if (criteria.type & terminateAtPassLimit) {
        // The pass that reaches the limit still runs (pass 0 ... passLimit), as in the classic POSIT loop.
        fuzzCheck(trace.passes[0] <= criteria.passLimit + 1 && trace.passes[1] <= criteria.passLimit + 1,
                  "no solution runs past the pass limit");
    }
    const std::vector<float> projected = projectPoints(n, model.data(), focal, rotation, translation);
    fuzzCheck(projected.size() == image.size(), "one image point per model point");
    return 0;
}

} // namespace tessivo::fuzz
