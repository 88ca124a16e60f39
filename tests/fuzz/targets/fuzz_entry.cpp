// libFuzzer's entry point for one target; TESSIVO_FUZZ_FUNCTION names the target function.
#include "tests/fuzz/targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tessivo::fuzz::TESSIVO_FUZZ_FUNCTION(data, size);
}
