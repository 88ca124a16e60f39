// A long run of a heavy scene: eight animated skinned figures bound to eight markers of a camera
// clip, the render method switching between plain and shadowed. Resident memory, open descriptors
// and live GL names must stay flat once the run has warmed up.
#include "tests/support/test_models.h"
#include "tests/support/test_support.h"
#include "tools/modelgen/figure_generator.h"
#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

constexpr int markerCount = 8;
constexpr int sampleEvery = 500;
constexpr int clipFrames = 8;
// Growth allowed after warm-up: allocator slack, not a per-frame leak.
constexpr long residentToleranceKiB = 1024;

// A sanitized viewer's resident memory also holds the sanitizer's own records (allocation stack
// traces are kept for good), so there only descriptors and GL names are held flat; its leak check
// at exit covers the heap. Sanitized frames are slow, so the default run is shorter there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif
#else
constexpr bool sanitizedBuild = false;
#endif

int soakFrames() {
    const char* value = std::getenv("TESSIVO_SOAK_FRAMES");
    const int frames = value ? std::atoi(value) : 0;
    if (frames >= 2 * sampleEvery) {
        return frames;
    }
    return sanitizedBuild ? 1000 : 2000;
}

// The figure the eight markers carry: the DirectX SDK's tiny_4anim.x with its DDS texture (from
// ../shared), or a generated figure of the same kind (35 bones, four animation sets, a DDS texture,
// MSZIP-compressed binary).
struct SoakFigure {
    const char* name;
    const char* modelFile;
    const char* animations; // Lua list of the four set names
};

void PrintTo(const SoakFigure& figure, std::ostream* os) {
    *os << figure.name;
}

const SoakFigure sharedTiny{"tiny", "tiny_4anim.x", "'Loiter', 'Walk', 'Jog', 'Wave'"};
const SoakFigure generatedFigure{"generated", "figure.x", "'Set0', 'Set1', 'Set2', 'Set3'"};

// Writes the figure's model and textures, enciphered, into the scene folder.
void writeFigure(const SoakFigure& figure, TempDir& scene) {
    if (std::string(figure.name) == sharedTiny.name) {
        ASSERT_TRUE(writeEncipheredFile(scene.file("tiny_4anim.x"),
                                        readTextFile(test::findModel("dxsdk/tiny_4anim.x").string())));
        std::filesystem::create_directories(scene.file("tiny"));
        ASSERT_TRUE(writeEncipheredFile(scene.file("tiny/Tiny_skin.dds"),
                                        readTextFile(test::findModel("dxsdk/Tiny/Tiny_skin.dds").string())));
        return;
    }
    modelgen::FigureSpec spec;
    spec.vertices = 4000;
    spec.bones = 35;
    spec.animationSets = 4;
    spec.partialLastSet = true;
    spec.materials = 1;
    spec.ddsTexture = true;
    const modelgen::GeneratedFigure made = modelgen::generateFigure(spec);
    const std::vector<std::uint8_t> bytes =
        modelgen::encodeModel(made.model, {modelgen::XFormat::Binary, true, false});
    ASSERT_TRUE(writeEncipheredFile(scene.file(figure.modelFile), std::string(bytes.begin(), bytes.end())));
    for (const auto& texture : made.textures) {
        ASSERT_TRUE(writeEncipheredFile(scene.file(texture.name),
                                        std::string(texture.bytes.begin(), texture.bytes.end())));
    }
}

// Eight markers in two rows of four, all inside the picture, drifting a little from frame to frame.
void writeClip(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (int frame = 0; frame < clipFrames; ++frame) {
        scenegen::SceneSpec spec;
        spec.width = 320;
        spec.height = 240;
        spec.supersampling = 2;
        for (int m = 0; m < markerCount; ++m) {
            scenegen::SceneMarker marker;
            marker.picture = scenegen::makeTestMarkerPicture(m);
            marker.side = 100.0f;
            const double x = -180.0 + 120.0 * (m % 4) + 3.0 * (frame - clipFrames / 2);
            const double y = m < 4 ? 85.0 : -85.0;
            marker.pose = scenegen::poseFromAngles(8.0 + frame, -6.0, 0.0, x, y, 1800.0);
            spec.markers.push_back(marker);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", frame);
        ASSERT_TRUE(cv::imwrite(folder + name, scenegen::renderScene(spec).displayImage));
    }
}

std::string soakScript(const SoakFigure& figure) {
    std::ostringstream s;
    s << "camera = 'clip:clip/%04d.png@25'\n"
         "local figures, markers = {}, {}\n"
         "local animations = {"
      << figure.animations
      << "}\n"
         "function init()\n"
         "  for i = 0, "
      << markerCount - 1
      << " do\n"
         "    local m = AR.loadMarker('marker' .. i .. '.png')\n"
         "    AR.setMarkerVertex(m, 0, -50, 50, 0)\n"
         "    AR.setMarkerVertex(m, 1, -50, -50, 0)\n"
         "    AR.setMarkerVertex(m, 2, 50, -50, 0)\n"
         "    AR.setMarkerVertex(m, 3, 50, 50, 0)\n"
         "    local f = AR.newFigure('figure' .. i)\n"
         "    AR.loadModel(f, '"
      << figure.modelFile
      << "')\n"
         "    AR.setAnimation(f, animations[i % 4 + 1])\n"
         "    markers[i], figures[i] = m, f\n"
         "  end\n"
         "end\n"
         "frames, bound = 0, {}\n"
         "function main()\n"
         "  frames = frames + 1\n"
         "  -- Plain and shadowed in turn, every 50 frames: each sample falls in a plain stretch.\n"
         "  AR.setRenderMethod(math.floor(frames / 50) % 2)\n"
         "  for i = 0, "
      << markerCount - 1
      << " do\n"
         "    if AR.bindFigure(figures[i], markers[i]) >= 0 then bound[i] = (bound[i] or 0) + 1 end\n"
         "    AR.animate(figures[i], elapsedTime)\n"
         "  end\n"
         "  if frames % "
      << sampleEvery
      << " == 0 then\n"
         "    io.write('frame ', frames, '\\n')\n"
         "    for i = 0, #figures do io.write('bound', i, ' ', bound[i] or 0, '\\n') end\n"
         "    io.flush()\n"
         "    bound = {}\n"
         "    -- Hold still while the test reads /proc.\n"
         "    local t = os.clock() + 0.3\n"
         "    while os.clock() < t do end\n"
         "  end\n"
         "end\n";
    return s.str();
}

// One sample taken while the script holds still after a frame.
struct Sample {
    int frame = 0;
    long residentKiB = 0;
    int descriptors = 0;
};

// The counts of one "gl-names" line (everything after "frame=F ").
std::string glNamesAt(const std::string& err, int frame) {
    const std::string head = "gl-names frame=" + std::to_string(frame) + " ";
    const std::size_t at = err.find(head);
    if (at == std::string::npos) {
        return {};
    }
    return err.substr(at + head.size(), err.find('\n', at) - at - head.size());
}

class Soak : public ::testing::TestWithParam<SoakFigure> {};

TEST_P(Soak, HeavySceneKeepsMemoryDescriptorsAndGlNamesFlat) {
    TESSIVO_REQUIRE_DISPLAY();
    const SoakFigure& figure = GetParam();
    if (std::string(figure.name) == sharedTiny.name) {
        TESSIVO_SKIP_WITHOUT_MODELS("dxsdk/tiny_4anim.x", "dxsdk/Tiny/Tiny_skin.dds");
    }
    const int frames = soakFrames();
    TempDir scene;
    ASSERT_TRUE(writeScene(scene.path(), "resolution = {320, 240}\n", soakScript(figure)));
    writeClip(scene.file("clip"));
    for (int m = 0; m < markerCount; ++m) {
        std::vector<unsigned char> png;
        ASSERT_TRUE(cv::imencode(".png", scenegen::makeTestMarkerPicture(m), png));
        ASSERT_TRUE(writeEncipheredFile(scene.file("marker" + std::to_string(m) + ".png"),
                                        std::string(png.begin(), png.end())));
    }
    writeFigure(figure, scene);
    if (HasFatalFailure()) {
        return;
    }

    RunningProcess process = startTessivo(
        scene.path(),
        {"-noerrormsgboxes", "-forcevsync:0", "-constantframetime:0.04",
         "-quitafterframe:" + std::to_string(frames)},
        {"TESSIVO_GL_NAMES=" + std::to_string(sampleEvery), sanitizerOptionsWithoutQuarantine()});
    std::vector<Sample> samples;
    for (int frame = sampleEvery; frame <= frames; frame += sampleEvery) {
        if (!waitForLine(process.outPath, "frame " + std::to_string(frame), process.pid, 300.0)) {
            break;
        }
        samples.push_back({frame, residentKiB(process.pid), openDescriptorCount(process.pid)});
    }
    const RunResult run = waitTessivo(process, 120.0);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(contains(run.err, "lua error")) << run.err.substr(0, 2000);
    const std::vector<std::string> lines = readLogLines(scene.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Application exit gracefully");
    EXPECT_LT(findLine(lines, std::string("WARNING: Failed to load ") + figure.modelFile), 0);
    EXPECT_LT(findLine(lines, "WARNING: Failed to load marker0.png"), 0);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames / sampleEvery)) << run.out;

    // The figures are really bound and drawn: every one of them in every sampling interval.
    EXPECT_EQ(countOf(run.out, "bound0 "), samples.size()) << run.out;
    std::istringstream out(run.out);
    std::string word;
    int value = 0;
    while (out >> word >> value) {
        if (word.rfind("bound", 0) == 0) {
            EXPECT_GT(value, 0) << word << "\n" << run.out;
        }
    }

    // Warm-up: the first interval fills caches, pools and the shadow targets; after it nothing grows.
    std::ostringstream report;
    for (const Sample& s : samples) {
        report << "frame " << s.frame << " rss " << s.residentKiB << " KiB fds " << s.descriptors << " gl "
               << glNamesAt(run.err, s.frame) << "\n";
    }
    std::printf("%s", report.str().c_str());
    const Sample& warm = samples.front();
    for (const Sample& s : samples) {
        ASSERT_GT(s.residentKiB, 0);
        if (!sanitizedBuild) {
            EXPECT_LE(s.residentKiB, warm.residentKiB + residentToleranceKiB) << report.str();
        }
        EXPECT_EQ(s.descriptors, warm.descriptors) << report.str();
        EXPECT_FALSE(glNamesAt(run.err, s.frame).empty()) << run.err.substr(0, 2000);
        EXPECT_EQ(glNamesAt(run.err, s.frame), glNamesAt(run.err, warm.frame)) << report.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, Soak, ::testing::Values(sharedTiny, generatedFigure),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivo::test
