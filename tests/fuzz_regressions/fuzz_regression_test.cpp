// Runs each fuzz target over the files of tests/fuzz/corpus/<target>/ and
// tests/fuzz/regressions/<target>/ (inputs that once crashed, leaked or failed a check; a .txt file
// beside one holds its report). A fault aborts the program under the sanitizers.
#include "tests/fuzz_regressions/allocation_probe.h"
#include "app/config/config.h"
#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "platform/image/image.h"
#include "platform/sound_kit/sound_kit.h"
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <new>
#include <vector>

namespace tessivo::fuzz {
namespace {

namespace fs = std::filesystem;

struct TargetCase {
    const char* name;
    int (*function)(const std::uint8_t*, std::size_t);
};

const TargetCase targets[] = {
    {"asset", fuzzAsset},   {"image", fuzzImage},     {"marker_pattern", fuzzMarkerPattern},
    {"wav", fuzzWav},       {"xfile", fuzzXFile},     {"config", fuzzConfig},
    {"squares", fuzzSquares}, {"pose", fuzzPose},
};

// Names the target in test listings instead of its bytes.
void PrintTo(const TargetCase& target, std::ostream* out) { *out << target.name; }

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The input files of one folder (reports and notes left out), sorted for a stable order.
std::vector<fs::path> inputFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() != ".txt" && entry.path().extension() != ".md") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInputs : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FuzzInputs, RunsOverCorpusAndKeptInputs) {
    const fs::path base = fs::path(TESSIVO_SOURCE_DIR) / "tests" / "fuzz";
    const std::vector<fs::path> corpus = inputFiles(base / "corpus" / GetParam().name);
    ASSERT_FALSE(corpus.empty()) << "no seeds for " << GetParam().name;
    std::vector<fs::path> all = corpus;
    const std::vector<fs::path> kept = inputFiles(base / "regressions" / GetParam().name);
    all.insert(all.end(), kept.begin(), kept.end());
    for (const fs::path& path : all) {
        SCOPED_TRACE(path.string());
        const std::vector<std::uint8_t> bytes = readBytes(path);
        EXPECT_EQ(GetParam().function(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(targets),
                         [](const auto& info) { return std::string(info.param.name); });

fs::path keptInput(const char* relative) { return fs::path(TESSIVO_SOURCE_DIR) / "tests/fuzz/regressions" / relative; }

// Sound files the kit must refuse: SDL_mixer leaks on every Creative VOC load and on malformed
// AIFF, Ogg and FLAC files; the leaks sit in a library LSan is told to ignore,
// so the refusal itself is checked.
TEST(FuzzFindings, SoundKitRefusesKeptSoundFiles) {
    for (const char* name : {"wav/voc-leak-per-load", "wav/flac-without-samples", "wav/flac-leak-per-load",
                             "wav/ogg-truncated-leak-per-load", "wav/aiff-comment-leak"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = readBytes(keptInput(name));
        ASSERT_FALSE(bytes.empty());
        Sound* sound = nullptr;
        EXPECT_EQ(createSoundFromMemory(fuzzSoundManager(), bytes.data(), bytes.size(), 0, &sound), E_FAIL);
        EXPECT_EQ(sound, nullptr);
    }
}

// Precompiled Lua is refused: Lua 5.1 runs it unchecked, and its size fields alone made the loader
// ask for terabytes. A valid luac chunk and the crafted one are both turned away.
TEST(FuzzFindings, PrecompiledScriptsAreRefused) {
    for (const fs::path& input : {fs::path(TESSIVO_SOURCE_DIR) / "tests/fuzz/corpus/asset/compiled.luac",
                                  keptInput("asset/bytecode-size-claims-terabytes")}) {
        SCOPED_TRACE(input.string());
        const std::vector<std::uint8_t> bytes = readBytes(input);
        ASSERT_FALSE(bytes.empty());
        const std::string path = writeEncipheredAsset("compiled.dat", bytes.data(), bytes.size());
        lua_State* state = luaL_newstate();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(loadScriptAsset(state, path.c_str()), LUA_ERRSYNTAX);
        EXPECT_EQ(std::string(lua_tostring(state, -1)),
                  path + ": precompiled chunks are not loaded (only Lua source is accepted)");
        lua_close(state);
    }
}

// Every format offered still decodes after the signature and size checks in front of OpenCV.
TEST(FuzzFindings, OfferedPictureFormatsDecode) {
    for (const char* name : {"grey.png", "rgba.png", "palette.png", "rgb24.bmp", "topdown.bmp",
                             "seed.jpg", "seed.tiff", "seed.webp", "rgb24.tga", "rle.tga", "dxt1.dds", "rgba.dds"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes =
            readBytes(fs::path(TESSIVO_SOURCE_DIR) / "tests/fuzz/corpus/image" / name);
        DecodedImage image;
        EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), image));
        EXPECT_FALSE(image.empty());
    }
}

// A config.lua may give a standard library's name a plain value: opening the libraries after the
// chunk must not end the process.
TEST(FuzzFindings, ConfigMayAssignLibraryNames) {
    for (const char* text : {"string = 'ab'\nscreenX = 800\n", "table, math, io, os = 1, 2, 3, 4\nscreenX = 800\n"}) {
        SCOPED_TRACE(text);
        const std::string path = writePlainFile("config.lua", reinterpret_cast<const std::uint8_t*>(text),
                                                std::strlen(text));
        const AppConfig config = readConfig(path);
        EXPECT_EQ(config.windowWidth, 800);
        EXPECT_EQ(config.scriptName, "ar.dat");
    }
}

// A picture header that claims far more pixels than its bytes can hold is refused before the
// picture is allocated.
TEST(FuzzFindings, PictureClaimsAreCheckedBeforeAllocating) {
    for (const char* name : {"marker_pattern/tga-rle-huge-claim", "marker_pattern/dds-huge-claim", "image/dds-huge-claim"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = readBytes(keptInput(name));
        ASSERT_FALSE(bytes.empty());
        resetLargestAllocationRequest();
        DecodedImage image;
        EXPECT_FALSE(decodeImage(bytes.data(), bytes.size(), image));
        EXPECT_LT(largestAllocationRequest(), std::size_t{64} << 20);
    }
}

} // namespace
} // namespace tessivo::fuzz
