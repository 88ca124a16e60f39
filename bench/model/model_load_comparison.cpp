// Model loading beside Assimp, in one run: for each file, our load (read the file, parse, build the
// frame tree, the meshes and skins and the animation controller; textures aside) against Assimp's
// raw import of the same file (aiImportFile with no post-processing). The files are generated
// skinned figures (one of the size of the DirectX SDK's tiny_4anim.x in text, binary and both
// MSZIP forms, and a large binary one with 40 bones and some 48000 matrix keys), and the real files
// of ../shared/testdata/models when they are there. Iterations of the two alternate; medians are
// compared. The last line is "summary load_ratio worst=F" (the largest ours / Assimp).
// For profiling: --profile LABEL N loads the files whose label contains LABEL N times each, ours
// only, and prints nothing else.
#include "model/allocate_hierarchy.h"
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/model_files.h"
#include "tools/modelgen/x_model.h"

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

// Every animation's rotation, scale and position keys become one matrix key per time: the
// rotation (unit quaternion w, x, y, z) with the position as translation, row-vector convention.
void useMatrixKeys(modelgen::XModelRecord& model) {
    for (modelgen::XAnimationSetRecord& set : model.animationSets) {
        for (modelgen::XAnimationRecord& animation : set.animations) {
            const modelgen::XKeyRecord* rotation = nullptr;
            const modelgen::XKeyRecord* position = nullptr;
            for (const modelgen::XKeyRecord& keys : animation.keys) {
                rotation = keys.kind == modelgen::XKeyKind::Rotation ? &keys : rotation;
                position = keys.kind == modelgen::XKeyKind::Position ? &keys : position;
            }
            if (!rotation || !position || rotation->times.size() != position->times.size()) {
                continue;
            }
            modelgen::XKeyRecord matrices{modelgen::XKeyKind::Matrix, rotation->times, {}};
            for (std::size_t k = 0; k < rotation->times.size(); ++k) {
                const double w = rotation->values[4 * k], x = rotation->values[4 * k + 1],
                             y = rotation->values[4 * k + 2], z = rotation->values[4 * k + 3];
                const double* t = &position->values[3 * k];
                const double m[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,
                                      2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,
                                      2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,
                                      t[0], t[1], t[2], 1};
                matrices.values.insert(matrices.values.end(), m, m + 16);
            }
            animation.keys = {matrices};
        }
    }
}

// Textures aside: the generated figures name none.
modelgen::XModelRecord figureWithoutTextures(const modelgen::FigureSpec& spec) {
    modelgen::XModelRecord model = modelgen::generateFigure(spec).model;
    std::vector<modelgen::XFrameRecord*> frames;
    for (modelgen::XFrameRecord& frame : model.frames) {
        frames.push_back(&frame);
    }
    while (!frames.empty()) {
        modelgen::XFrameRecord* frame = frames.back();
        frames.pop_back();
        for (modelgen::XMeshRecord& mesh : frame->meshes) {
            for (modelgen::XMaterialRecord& material : mesh.materials) {
                material.texture.clear();
            }
        }
        for (modelgen::XFrameRecord& child : frame->children) {
            frames.push_back(&child);
        }
    }
    return model;
}

bool writeModel(const fs::path& path, const modelgen::XModelRecord& model, const char* encoding) {
    modelgen::XEncoding chosen;
    std::string error;
    return modelgen::parseEncodingName(encoding, chosen) &&
           modelgen::writeBytes(path.string(), modelgen::encodeModel(model, chosen), error);
}

std::vector<ModelFile> generatedFiles(const fs::path& folder) {
    modelgen::FigureSpec tinySized; // like tiny_4anim.x: 4884 vertices, 35 bones, 4 sets
    tinySized.vertices = 4884;
    tinySized.bones = 35;
    tinySized.influences = 4;
    tinySized.animationSets = 4;
    tinySized.keys = 40;
    tinySized.materials = 1;
    const modelgen::XModelRecord figure = figureWithoutTextures(tinySized);
    std::printf("generated figure: %s\n", modelgen::describeFigure(figure).c_str());

    modelgen::FigureSpec largeSpec; // several MB: 40 bones, 2 sets of 600 matrix keys per bone
    largeSpec.vertices = 20000;
    largeSpec.bones = 40;
    largeSpec.influences = 4;
    largeSpec.animationSets = 2;
    largeSpec.keys = 600;
    largeSpec.materials = 2;
    modelgen::XModelRecord large = figureWithoutTextures(largeSpec);
    useMatrixKeys(large);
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
