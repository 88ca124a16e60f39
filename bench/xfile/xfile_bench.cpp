// Parse time of the largest real .X files, one benchmark per file and encoding, with the input
// bytes already in memory (as the asset reader hands them over).
#include "model/xfile/xfile.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readModel(const std::string& path) {
    std::ifstream file(std::string(TESSIVO_SHARED_DIR) + "/testdata/models/" + path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

void parseModel(benchmark::State& state, const std::string& path) {
    const std::vector<std::uint8_t> bytes = readModel(path);
    if (bytes.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    for (auto _ : state) {
        tessivo::xfile::XScene scene;
        std::string error;
        if (tessivo::xfile::parseXFile(bytes.data(), bytes.size(), scene, &error) != tessivo::xfile::xOk) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK_CAPTURE(parseModel, tiny_4anim_text, std::string("dxsdk/tiny_4anim.x"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseModel, tiny_text, std::string("dxsdk/Tiny/tiny.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseModel, bat_compressed, std::string("dxsdk/bat.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseModel, bat_binary, std::string("dxsdk/bat_bin.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseModel, wuson_text, std::string("assimp/Testwuson.X"))->Unit(benchmark::kMillisecond);

} // namespace
