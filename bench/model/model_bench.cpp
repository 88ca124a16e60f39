// Model loading (time and peak heap) and drawing of one skinned figure per technique.
// Run: build/bench/model/model_bench (drawing needs a display, e.g. under xvfb-run).
#include "assets/asset_reader.h"
#include "bench/support/bench_models.h"
#include "model/allocate_hierarchy.h"
#include "model/effect/figure_effect.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "tests/support/asset_files.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Heap accounting: current and peak bytes held through operator new.
static std::atomic<long long> heldBytes{0}, peakBytes{0};

// Replaces the global operator new for the whole program, so allocations made through it are
// counted whoever makes them; blocks taken straight from malloc are not. A request for 0 bytes
// becomes 1, because new must return a distinct non-null pointer.
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    // Counts the block's usable size rather than the requested one, since delete can ask malloc
    // for the same number again and the two always cancel out.
    const long long now = heldBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = peakBytes.load();
    // Raises the peak without a lock. A failed exchange reloads peak with the current value, so
    // the loop ends once this thread has stored its value or another has stored one at least as
    // high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p) {
        // The size has to be read while the block is still allocated, hence before free.
        heldBytes -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}
// The sized and array forms all forward to the plain pair above, so each block is counted once on
// the way in and once on the way out.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace tessivo {
namespace {

namespace fs = std::filesystem;

const fs::path models = fs::path(TESSIVO_SHARED_DIR) / "testdata" / "models";

// The run's folder of enciphered copies, removed at exit.
const fs::path& benchFolder() {
    static const test::TempFolder folder;
    return folder.path();
}

// Views the bytes as text without copying them; the length is passed along, so zero bytes inside
// are kept.
void writeEnciphered(const fs::path& target, const std::vector<unsigned char>& bytes) {
    test::writeEncipheredAsset(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// An enciphered copy of a shared file in the temp folder (kept for the run); empty when the
// optional shared folder lacks it.
std::string encipheredCopy(const std::string& relative) {
    const fs::path target = benchFolder() / relative;
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count; the copy is then made only the first time.
    if (!fs::exists(target)) {
        std::ifstream in(models / relative, std::ios::binary);
        if (!in) {
            return {};
        }
        writeEnciphered(target, std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                                           std::istreambuf_iterator<char>()));
    }
    return target.string();
}

// The generated figure of the size of tiny_4anim.x, enciphered with its texture, in an encoding.
std::string generatedFigure(const char* encoding) {
    const fs::path target = benchFolder() / "generated" / (std::string("figure_") + encoding + ".x");
    // The model file's existence stands for the textures as well. Each encoding has its own model
    // file, while the textures share one folder and are simply written again with the next
    // encoding.
    if (!fs::exists(target)) {
        const modelgen::GeneratedFigure figure = modelgen::generateFigure(benchmodels::tinySizedSpec());
        const std::vector<std::uint8_t> bytes = benchmodels::encodeNamed(figure.model, encoding);
        writeEnciphered(target, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        for (const auto& texture : figure.textures) {
            writeEnciphered(target.parent_path() / texture.name,
                            std::vector<unsigned char>(texture.bytes.begin(), texture.bytes.end()));
        }
    }
    return target.string();
}

// Times loading from an already prepared file and records the largest heap growth of any
// iteration. The model is created and destroyed inside the loop, so its destructor is part of the
// measured time.
void loadFile(benchmark::State& state, const std::string& path) {
    long long peak = 0;
    for (auto _ : state) {
        const long long before = heldBytes.load();
        // Starting the peak from what is held now hides earlier, higher peaks: with 10 MB held
        // before and a peak of 14 MB during the load, the iteration counts 4 MB.
        peakBytes = before;
        CAllocateHierarchy model;
        if (failed(model.loadFromFile(path))) {
            state.SkipWithError("load failed");
            return;
        }
        peak = std::max(peak, peakBytes.load() - before);
        benchmark::DoNotOptimize(model.rootFrame);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    // This is the size of the enciphered file on disk, in units of 1024 * 1024 bytes like the heap
    // figure.
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
}

void loadGenerated(benchmark::State& state, const char* encoding) {
    // Any generating and enciphering happens here, before the timed loop starts.
    loadFile(state, generatedFigure(encoding));
}

void loadShared(benchmark::State& state, const std::string& relative) {
    const std::string path = encipheredCopy(relative);
    // A missing shared file skips this benchmark with a message and lets the others run.
    if (path.empty()) {
        state.SkipWithError(("the optional shared folder ../shared/testdata/models lacks " + relative).c_str());
        return;
    }
    // Copies the texture to the same relative place in the temp folder. The result is ignored, so
    // the model is still loaded when the texture is missing.
    if (relative == "dxsdk/tiny_4anim.x") {
        encipheredCopy("dxsdk/Tiny/Tiny_skin.dds");
    }
    loadFile(state, path);
}

// The second argument becomes part of the reported name, as in loadGenerated/tiny_sized_text; the
// third is what the function receives.
BENCHMARK_CAPTURE(loadGenerated, tiny_sized_text, "text")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadGenerated, tiny_sized_binary, "binary")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadShared, tiny_4anim, std::string("dxsdk/tiny_4anim.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadShared, bat_compressed, std::string("dxsdk/bat.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadShared, bat_binary, std::string("dxsdk/bat_bin.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadShared, Testwuson, std::string("assimp/Testwuson.X"))->Unit(benchmark::kMillisecond);

// One skinned figure (the generated one of tiny_4anim.x's size, animated one step per frame) drawn per technique on a hidden
// 640 x 480 window; glFinish makes each iteration include the rendering.
void drawFigure(benchmark::State& state, const std::string& technique) {
    // Checked before any window is opened, so a machine without a display skips the drawing and
    // still runs the loading benchmarks.
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    // Declared before the device and therefore destroyed after it, on the early returns too.
    test::HiddenGlWindow window;
    GfxDevice device;
    // The renderer as it runs, not the tests' single-threaded set-up.
    const bool opened = window.open("bench", 640, 480, test::GlDriverSetup::asConfigured);
    if (!opened || failed(loadDevice(device, 640, 480))) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        // The inner block makes the effect and the model go out of scope before unloadDevice,
        // while the device is still loaded.
        std::unique_ptr<GfxEffect> effect;
        createFigureEffect(device, effect);
        CAllocateHierarchy model;
        model.loadFromFile(generatedFigure("binary"));
        model.selectAnimationSet(0, playLoop);
        // The figure is 100 units tall along y, standing on the origin.
        const Mat4 view = matrixLookAtLH(Vec3{0, 50, -180}, Vec3{0, 50, 0}, Vec3{0, 1, 0});
        // At a distance of 180 an angle of 0.8 radians shows 2 * 180 * tan(0.4), about 152 units
        // of height, so the figure of 100 fills roughly two thirds of it.
        const Mat4 projection = matrixPerspectiveFovLH(0.8f, 640.0f / 480.0f, 1.0f, 2000.0f);
        setTransform(device, GfxTransform::View, view);
        setTransform(device, GfxTransform::Projection, projection);
        setRenderState(device, GfxRenderState::Lighting, 0);
        if (effect) {
            effect->setMatrix("g_mView", view);
            effect->setMatrix("g_mProj", projection);
            effect->setMatrix("g_mShadowViewProjection", matrixMultiply(view, projection));
            effect->setTechnique(technique == "plain" ? "RenderScene" : technique);
        }
        const Mat4 world = matrixIdentity();
        for (auto _ : state) {
            // The step is fixed instead of taken from the clock, so fast and slow machines draw
            // the same sequence of poses. The matrices are combined after the step, so that the
            // drawing below uses the new pose.
            model.stepAnimation(1.0 / 60.0);
            model.computeCombinedMatrices(&world);
            clear(device, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
            // "plain" is not a technique of the effect but selects the drawing path that doesn't
            // take one.
            if (technique == "plain") {
                model.drawPlainModel(device);
            } else {
                model.drawModelWithEffect(device, *effect);
            }
            glFinish();
        }
        // Share of the window the figure covered in the last frame (shows it is in view).
        std::vector<std::uint32_t> pixels(640 * 480);
        // Done after the timed loop, so reading the pixels back doesn't add to the result.
        glReadPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        std::size_t covered = 0;
        for (std::uint32_t p : pixels) {
            // The mask drops alpha, which the clear sets to opaque; any pixel that isn't pure
            // black counts as figure. 30720 such pixels of the 307200 give 10 percent.
            covered += (p & 0xFFFFFFu) != 0;
        }
        state.counters["covered_pct"] =
            100.0 * static_cast<double>(covered) / static_cast<double>(pixels.size());
        // The model, the texture binding and the effect are released in turn before the device
        // itself is unloaded.
        model.destroyModel();
        setTexture(device, 0, nullptr);
        effect.reset();
    }
    unloadDevice(device);
}

// The string picks the path inside drawFigure and must be "plain" or the name of a technique in
// the effect.
BENCHMARK_CAPTURE(drawFigure, plain, std::string("plain"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFigure, RenderShadow, std::string("RenderShadow"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFigure, RenderScene, std::string("RenderScene"))->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivo

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
