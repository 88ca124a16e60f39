// Model loading (time and peak heap) and drawing of one skinned figure per technique.
// Run: build/bench/model/model_bench (drawing needs a display, e.g. under xvfb-run).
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

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    const long long now = heldBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p) {
        heldBytes -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}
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

const std::filesystem::path models = std::filesystem::path(TESSIVO_SHARED_DIR) / "testdata" / "models";

// An enciphered copy of a shared file in a temp folder (kept for the run, removed at exit).
std::string encipheredCopy(const std::string& relative) {
    static const test::TempFolder folder;
    const std::filesystem::path target = folder / relative;
    if (!std::filesystem::exists(target)) {
        std::ifstream in(models / relative, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        test::writeEncipheredAsset(target, bytes);
    }
    return target.string();
}

void loadModel(benchmark::State& state, const std::string& relative) {
    const std::string path = encipheredCopy(relative);
    if (relative == "dxsdk/tiny_4anim.x") {
        encipheredCopy("dxsdk/Tiny/Tiny_skin.dds");
    }
    long long peak = 0;
    for (auto _ : state) {
        const long long before = heldBytes.load();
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
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(models / relative)) / (1024.0 * 1024.0);
}

BENCHMARK_CAPTURE(loadModel, tiny_4anim, std::string("dxsdk/tiny_4anim.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, bat_compressed, std::string("dxsdk/bat.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, bat_binary, std::string("dxsdk/bat_bin.x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadModel, Testwuson, std::string("assimp/Testwuson.X"))->Unit(benchmark::kMillisecond);

// One skinned figure (tiny_4anim, animated one step per frame) drawn per technique on a hidden
// 640 x 480 window; glFinish makes each iteration include the rendering.
void drawFigure(benchmark::State& state, const std::string& technique) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    test::HiddenGlWindow window;
    GfxDevice device;
    // The renderer as it runs, not the tests' single-threaded set-up.
    const bool opened = window.open("bench", 640, 480, test::GlDriverSetup::asConfigured);
    if (!opened || failed(loadDevice(device, 640, 480))) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        std::unique_ptr<GfxEffect> effect;
        createFigureEffect(device, effect);
        encipheredCopy("dxsdk/Tiny/Tiny_skin.dds");
        CAllocateHierarchy model;
        model.loadFromFile(encipheredCopy("dxsdk/tiny_4anim.x"));
        model.selectAnimationSet(0, playLoop);
        const Mat4 view = matrixLookAtLH(Vec3{0, 0, -450}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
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
        const Mat4 world = matrixRotationX(-1.5708f);
        for (auto _ : state) {
            model.stepAnimation(1.0 / 60.0);
            model.computeCombinedMatrices(&world);
            clear(device, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
            if (technique == "plain") {
                model.drawPlainModel(device);
            } else {
                model.drawModelWithEffect(device, *effect);
            }
            glFinish();
        }
        // Share of the window the figure covered in the last frame (shows it is in view).
        std::vector<std::uint32_t> pixels(640 * 480);
        glReadPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        std::size_t covered = 0;
        for (std::uint32_t p : pixels) {
            covered += (p & 0xFFFFFFu) != 0;
        }
        state.counters["covered_pct"] =
            100.0 * static_cast<double>(covered) / static_cast<double>(pixels.size());
        model.destroyModel();
        setTexture(device, 0, nullptr);
        effect.reset();
    }
    unloadDevice(device);
}

BENCHMARK_CAPTURE(drawFigure, plain, std::string("plain"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFigure, RenderShadow, std::string("RenderShadow"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFigure, RenderScene, std::string("RenderScene"))->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivo

BENCHMARK_MAIN();
