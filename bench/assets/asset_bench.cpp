// Reads an enciphered asset of 1 MB and 64 MB through readAsset, beside a plain read of the same
// file into a block of its size, and reports both as bytes per second. The ratio of the two is the
// cost of deciphering (MD5 of the name plus RC4 over every byte) on top of the read.
#include "assets/asset_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessivo;

// One enciphered file of the given size in the temporary folder, made on first use.
std::string assetFile(std::size_t bytes) {
    const auto path =
        std::filesystem::temp_directory_path() / ("tessivo-bench-" + std::to_string(bytes) + ".dat");
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != bytes) {
        std::vector<unsigned char> data(bytes);
        std::mt19937 random(7);
        for (auto& b : data) {
            b = static_cast<unsigned char>(random());
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path.string();
}

void decipherRead(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string path = assetFile(bytes);
    for (auto _ : state) {
        std::size_t length = 0;
        AssetBlock block = readAsset(path.c_str(), length);
        if (length != bytes) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(block.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The same file read the way readAsset reads it, without deciphering.
void plainRead(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string path = assetFile(bytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::unique_ptr<unsigned char, decltype(&std::free)> block(
            static_cast<unsigned char*>(std::malloc(bytes + 1)), &std::free);
        const std::size_t got = std::fread(block.get(), 1, bytes, f);
        std::fclose(f);
        if (got != bytes) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(block.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// RC4 alone over a block already in memory.
void rc4Only(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> data(bytes, 0x5a);
    for (auto _ : state) {
        cipherAssetBytes("ar", "tsv", data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(plainRead)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(decipherRead)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(rc4Only)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
