// Model loading beside Assimp, in one run: for each file, our load (read the file, parse, build the
// frame tree, the meshes and skins and the animation controller; textures aside) against Assimp's
// raw import of the same file (aiImportFile with no post-processing). The files are generated
// skinned figures (one of the size of the DirectX SDK's tiny_4anim.x in text, binary and both
// MSZIP forms, and a large binary one with 40 bones and some 48000 matrix keys), and the real files
// of ../shared/testdata/models when they are there. Iterations of the two alternate; medians are
// compared. The last line is "summary load_ratio worst=F" (the largest ours / Assimp).
// For profiling: --profile LABEL N loads the files whose label contains LABEL N times each, ours
// only, and prints nothing else.
#include "bench/support/bench_models.h"
#include "model/allocate_hierarchy.h"
#include "tools/modelgen/model_files.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tessivo;

struct ModelFile {
    std::string label;
    fs::path path;
};

bool writeModel(const fs::path& path, const modelgen::XModelRecord& model, const char* encoding) {
    const std::vector<std::uint8_t> bytes = benchmodels::encodeNamed(model, encoding);
    std::string error;
    return !bytes.empty() && modelgen::writeBytes(path.string(), bytes, error);
}

std::vector<ModelFile> generatedFiles(const fs::path& folder) {
    const modelgen::XModelRecord figure =
        benchmodels::withoutTextures(modelgen::generateFigure(benchmodels::tinySizedSpec()).model);
    std::printf("generated figure: %s\n", modelgen::describeFigure(figure).c_str());
    const modelgen::XModelRecord large = benchmodels::largeMatrixKeyModel();
    std::printf("large generated figure: %s (matrix keys)\n", modelgen::describeFigure(large).c_str());

    std::vector<ModelFile> files;
    for (const char* encoding : {"text", "binary", "tzip", "bzip"}) {
        const fs::path path = folder / ("figure_" + std::string(encoding) + ".x");
        if (writeModel(path, figure, encoding)) {
            files.push_back({"generated figure " + std::string(encoding), path});
        }
    }
    const fs::path largePath = folder / "large_binary_matrix_keys.x";
    if (writeModel(largePath, large, "binary")) {
        files.push_back({"generated large binary, matrix keys", largePath});
    }
    return files;
}

std::vector<ModelFile> sharedFiles() {
    const fs::path models = fs::path(TESSIVO_SHARED_DIR) / "testdata" / "models";
    if (!fs::exists(models)) {
        std::printf("shared real files: skipped, %s is missing\n", models.c_str());
        return {};
    }
    std::vector<ModelFile> files;
    for (const char* relative :
         {"dxsdk/tiny_4anim.x", "dxsdk/Tiny/tiny.x", "dxsdk/bat.x", "dxsdk/bat_bin.x", "assimp/Testwuson.X"}) {
        if (fs::exists(models / relative)) {
            files.push_back({relative, models / relative});
        }
    }
    return files;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Our load of the file: its bytes read, then the model built from them. Negative on failure.
double oursOnce(const fs::path& path) {
    const Clock::time_point start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(path)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    CAllocateHierarchy model;
    const HRESULT result = model.loadFromMemory(bytes.data(), bytes.size());
    const double seconds = secondsSince(start);
    return failed(result) ? -1.0 : seconds;
}

double assimpOnce(const fs::path& path) {
    const Clock::time_point start = Clock::now();
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    const double seconds = secondsSince(start);
    if (!scene) {
        return -1.0;
    }
    aiReleaseImport(scene);
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::temp_directory_path() / ("tessivo-load-comparison-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Texture lookups (of the real files) go to an empty folder and fail at once.
    if (chdir(folder.c_str()) != 0) {
        return 1;
    }
    std::vector<ModelFile> files = generatedFiles(folder);
    for (ModelFile& file : sharedFiles()) {
        files.push_back(file);
    }
    if (argc == 4 && std::string(argv[1]) == "--profile") {
        for (const ModelFile& file : files) {
            for (int n = 0; file.label.find(argv[2]) != std::string::npos && n < std::atoi(argv[3]); ++n) {
                oursOnce(file.path);
            }
        }
        fs::remove_all(folder);
        return 0;
    }
    double worst = 0.0;
    std::printf("%-38s %9s %10s %10s %7s\n", "file", "bytes", "ours_ms", "assimp_ms", "ratio");
    for (const ModelFile& file : files) {
        std::vector<double> ours;
        std::vector<double> assimp;
        const Clock::time_point start = Clock::now();
        bool ok = true;
        while (ok && (ours.size() < 5 || (secondsSince(start) < 1.5 && ours.size() < 200))) {
            ours.push_back(oursOnce(file.path));
            assimp.push_back(assimpOnce(file.path));
            ok = ours.back() >= 0.0 && assimp.back() >= 0.0;
        }
        if (!ok) {
            std::printf("%-38s failed to load (ours %s, Assimp %s: %s)\n", file.label.c_str(),
                        ours.back() >= 0.0 ? "ok" : "failed", assimp.back() >= 0.0 ? "ok" : "failed",
                        assimp.back() >= 0.0 ? "" : std::string(aiGetErrorString()).substr(0, 100).c_str());
            continue;
        }
        const double ratio = median(ours) / median(assimp);
        worst = std::max(worst, ratio);
        std::printf("%-38s %9ju %10.3f %10.3f %7.3f  (%zu runs each)\n", file.label.c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(file.path)), median(ours) * 1000.0,
                    median(assimp) * 1000.0, ratio, ours.size());
    }
    fs::remove_all(folder);
    std::printf("summary load_ratio worst=%.3f\n", worst);
    return 0;
}
