/*
 * Writes the input as an enciphered picture, loads it as a marker pattern and, if that works,
 * registers the same path. Inputs that give no pattern stop early, so the registration checks may
 * demand success.
 */
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"
#include "tracking/marker_registry.h"

namespace tessivo::fuzz {

int fuzzMarkerPattern(const std::uint8_t* data, std::size_t size) {
    const std::string path = writeEncipheredAsset("marker.png", data, size);
    if (path.empty()) {
        return 0;
    }
    const cv::Mat pattern = loadMarkerPattern(path.c_str());
    if (pattern.empty()) {
        return 0;
    }
    fuzzCheck(pattern.rows == patternSize && pattern.cols == patternSize && pattern.type() == CV_8UC3,
              "a loaded pattern is 64 x 64 blue-green-red");
    MarkerRegistry registry;
    // The registry is new for each input, so the first marker must get index 0 and bring the count
    // to 1.
    const RegisterResult result = registerMarker(registry, path.c_str());
    fuzzCheck(result.status == RegisterStatus::registered && result.index == 0 && registry.count() == 1,
              "a picture that loads registers");
    fuzzCheck(!registry.entries[0].pattern.empty(), "the registered entry keeps its pattern");
    clearRegistry(registry);
    return 0;
}

} // namespace tessivo::fuzz
