// Parse time of .X files, one benchmark per file and encoding, with the input bytes already in
// memory (as the asset reader hands them over): generated figures (one of the size of tiny_4anim.x
// in every encoding, and a large binary one with 48000 matrix keys), and the largest real files of
// ../shared/testdata/models, which skip with one line where that folder is missing.
#include "bench/support/bench_models.h"
#include "model/xfile/xfile.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tessivo;

const std::vector<std::uint8_t>& tinySized(const char* encoding) {
    static const modelgen::XModelRecord model = modelgen::generateFigure(benchmodels::tinySizedSpec()).model;
    static std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::uint8_t>& bytes = files[encoding];
    if (bytes.empty()) {
        bytes = benchmodels::encodeNamed(model, encoding);
    }
    return bytes;
}

std::vector<std::uint8_t> readShared(const std::string& path) {
    std::ifstream file(std::string(TESSIVO_SHARED_DIR) + "/testdata/models/" + path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void parseBytes(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        xfile::XScene scene;
        std::string error;
        if (xfile::parseXFile(bytes.data(), bytes.size(), scene, &error) != xfile::xOk) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void parseGenerated(benchmark::State& state, const char* encoding) {
    parseBytes(state, tinySized(encoding));
}

void parseLarge(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes =
        benchmodels::encodeNamed(benchmodels::largeMatrixKeyModel(), "binary");
    parseBytes(state, bytes);
}

void parseShared(benchmark::State& state, const std::string& path) {
    const std::vector<std::uint8_t> bytes = readShared(path);
    if (bytes.empty()) {
        state.SkipWithError(("the optional shared folder ../shared/testdata/models lacks " + path).c_str());
        return;
    }
    parseBytes(state, bytes);
}

BENCHMARK_CAPTURE(parseGenerated, tiny_sized_text, "text")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseGenerated, tiny_sized_binary, "binary")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseGenerated, tiny_sized_tzip, "tzip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseGenerated, tiny_sized_bzip, "bzip")->Unit(benchmark::kMillisecond);
BENCHMARK(parseLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseShared, tiny_4anim_text, std::string("dxsdk/tiny_4anim.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseShared, tiny_text, std::string("dxsdk/Tiny/tiny.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseShared, bat_compressed, std::string("dxsdk/bat.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseShared, bat_binary, std::string("dxsdk/bat_bin.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseShared, wuson_text, std::string("assimp/Testwuson.X"))->Unit(benchmark::kMillisecond);

} // namespace
