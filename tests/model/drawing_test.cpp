// Drawing models plainly and with the figure effect, on a hidden window (skipped without display).
#include "model/allocate_hierarchy.h"
#include "model/effect/figure_effect.h"
#include "model_test_support.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/mesh.h"
#include "tools/modelgen/figure_generator.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/gl_context.h"

namespace tessivo {
namespace {

using testing::ScratchFolder;

constexpr int width = 128, height = 96; // 16 pixels per unit over x -4..4, y -3..3

// D3DX's left-handed orthographic projection of a w x h view volume.
Mat4 orthographic(float w, float h, float zNear, float zFar) {
    Mat4 m;
    m.m[0][0] = 2 / w;
    m.m[1][1] = 2 / h;
    m.m[2][2] = 1 / (zFar - zNear);
    m.m[3][2] = -zNear / (zFar - zNear);
    return m;
}

std::string matrixText(const Mat4& m) {
    std::string out;
    char number[32];
    for (int k = 0; k < 16; ++k) {
        std::snprintf(number, sizeof number, "%.7f%s", m.m[k / 4][k % 4], k == 15 ? ";;" : ",");
        out += number;
    }
    return out;
}

// B1's local matrix: the bent end of the strip.
Mat4 bentBone() {
    return matrixMultiply(matrixRotationZ(0.35f), matrixTranslation(0, 0.5f, 0));
}

// A strip of 3 quads along x (-3..3, y -0.5..0.5, z 5), columns 0, 1 on bone B0, column 2 half on
// each, column 3 on B1 (a child of B0). A rigid quad in frame Prop sits at (-2, 2). Materials:
// textured white, and (for quads named in untexturedQuads) one without texture.
std::string stripModel(bool withProp, bool secondMaterialUntextured) {
    std::string x = "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { " + matrixText(Mat4{}) + " }\n";
    x += " Frame B0 {\n  FrameTransformMatrix { " + matrixText(Mat4{}) + " }\n";
    x += "  Frame B1 { FrameTransformMatrix { " + matrixText(bentBone()) + " } }\n }\n";
    x += R"( Mesh Strip {
  8; -3;-0.5;5;, -3;0.5;5;, -1;-0.5;5;, -1;0.5;5;, 1;-0.5;5;, 1;0.5;5;, 3;-0.5;5;, 3;0.5;5;;
  6; 3;0,1,2;, 3;1,3,2;, 3;2,3,4;, 3;3,5,4;, 3;4,5,6;, 3;5,7,6;;
  MeshNormals { 1; 0;0;-1;; 6; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 8; 0;0;, 0;1;, 0;0;, 0;1;, 1;0;, 1;1;, 1;0;, 1;1;; }
  MeshMaterialList { 2; 6; 0,0,0,0,)";
    x += secondMaterialUntextured ? "1,1;;\n" : "0,0;;\n";
    x += R"(   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "white.tga"; } }
   Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }
  }
)";
    const std::string identity = matrixText(Mat4{});
    x += "  SkinWeights { \"B0\"; 6; 0,1,2,3,4,5; 1,1,1,1,0.5,0.5; " + identity + " }\n";
    x += "  SkinWeights { \"B1\"; 4; 4,5,6,7; 0.5,0.5,1,1; " + identity + " }\n }\n";
    if (withProp) {
        x += " Frame Prop {\n  FrameTransformMatrix { " + matrixText(matrixTranslation(-2, 2, 0)) + " }\n";
        x += R"(  Mesh Quad {
   4; -0.5;-0.5;5;, -0.5;0.5;5;, 0.5;-0.5;5;, 0.5;0.5;5;;
   2; 3;0,1,2;, 3;1,3,2;;
   MeshTextureCoords { 4; 0;0;, 0;1;, 1;0;, 1;1;; }
   MeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "white.tga"; } } }
  }
 }
)";
    }
    return x + "}\n";
}

// Pixel (column, row from the top) of a point in the x-y plane.
void toPixel(Vec3 p, float& column, float& row) {
    column = (p.x / 4 * 0.5f + 0.5f) * width;
    row = (0.5f - p.y / 3 * 0.5f) * height;
}

class ModelDrawing : public ::testing::Test {
protected:
    // One hidden window and GL context for the whole program, kept to the end: letting SDL unload
    // the window-system and driver libraries would leave their allocations unnamed for the leak
    // checker and its suppressions.
    static bool glSession() {
        static const bool ready = [] {
            static test::HiddenGlWindow* const window = new test::HiddenGlWindow;
            return window->open("model test", width, height);
        }();
        return ready;
    }

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        ASSERT_TRUE(glSession()) << SDL_GetError();
        ASSERT_EQ(loadDevice(device, width, height), S_OK);
        ASSERT_EQ(createFigureEffect(device, effect), S_OK);
        folder.addBytes("white.tga", testing::solidTga(1, 1, 255, 255, 255));
        setRenderState(device, GfxRenderState::CullMode, kCullNone);
        setRenderState(device, GfxRenderState::ZEnable, 0);
        setRenderState(device, GfxRenderState::Lighting, 0);
        setTransform(device, GfxTransform::View, Mat4{});
        setTransform(device, GfxTransform::Projection, projection);
        effect->setMatrix("g_mView", Mat4{});
        effect->setMatrix("g_mProj", projection);
        effect->setTechnique("RenderShadow"); // colours each covered pixel with its depth
    }

    void TearDown() override {
        if (model) {
            model->destroyModel();
        }
        model.reset();
        effect.reset();
        reference = GfxMesh{};
        setTexture(device, 0, nullptr);
        unloadDevice(device);
    }

    void load(const std::string& text) {
        model = std::make_unique<CAllocateHierarchy>();
        ASSERT_EQ(model->loadFromFile(folder.addText("strip.x", text)), S_OK);
        ASSERT_EQ(model->computeCombinedMatrices(nullptr), S_OK);
    }

    // Draws the model one way onto a cleared back buffer and reads back which pixels it covered.
    std::vector<bool> drawCoverage(bool withEffect) {
        clear(device, kClearTarget, 0x00000000u, 1.0f, 0);
        if (withEffect) {
            EXPECT_EQ(model->drawModelWithEffect(device, *effect), S_OK);
        } else {
            EXPECT_EQ(model->drawPlainModel(device), S_OK);
        }
        return readCoverage();
    }

    std::vector<bool> readCoverage() {
        std::vector<std::uint32_t> bottomUp(static_cast<std::size_t>(width * height));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device.targetsDirty = true;
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<bool> covered(bottomUp.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                covered[static_cast<std::size_t>(y * width + x)] =
                    (bottomUp[static_cast<std::size_t>((height - 1 - y) * width + x)] & 0xFFFFFFu) >
                    0x101010u;
            }
        }
        return covered;
    }

    static bool at(const std::vector<bool>& covered, float column, float row) {
        return covered[static_cast<std::size_t>(static_cast<int>(row) * width + static_cast<int>(column))];
    }

    GfxDevice device;
    std::unique_ptr<GfxEffect> effect;
    ScratchFolder folder;
    std::unique_ptr<CAllocateHierarchy> model;
    GfxMesh reference;
    const Mat4 projection = orthographic(8, 6, 0, 10);
};

TEST_F(ModelDrawing, SkinnedStripMatchesTheCpuSkinnedReferenceWithinAPixel) {
    load(stripModel(false, false));
    // CPU skinning of the file's vertices: weights times (offset x combined matrix of the bone).
    const Mat4 b0 = model->findFrame("B0")->combinedMatrix, b1 = model->findFrame("B1")->combinedMatrix;
    const float weightB0[8] = {1, 1, 1, 1, 0.5f, 0.5f, 0, 0};
    const float xs[4] = {-3, -1, 1, 3};
    reference.vertices.clear();
    for (int v = 0; v < 8; ++v) {
        const Vec3 p{xs[v / 2], v % 2 ? 0.5f : -0.5f, 5};
        const Vec3 skinned =
            add(scale(transformCoord(p, b0), weightB0[v]), scale(transformCoord(p, b1), 1 - weightB0[v]));
        GfxVertex g{};
        g.position[0] = skinned.x;
        g.position[1] = skinned.y;
        g.position[2] = skinned.z;
        g.diffuse = 0xFFFFFFFFu;
        reference.vertices.push_back(g);
    }
    reference.indices = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    reference.attributeTable = {GfxAttributeRange{0, 0, 6}};
    clear(device, kClearTarget, 0x00000000u, 1.0f, 0);
    setRenderState(device, GfxRenderState::VertexBlend, 0);
    setTransform(device, GfxTransform::World0, Mat4{});
    setTexture(device, 0, nullptr);
    ASSERT_EQ(drawSubset(device, reference, 0), S_OK);
    const std::vector<bool> expected = readCoverage();
    int coveredCount = 0;
    for (bool c : expected) {
        coveredCount += c;
    }
    ASSERT_GT(coveredCount, 500);

    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect ? "effect" : "plain");
        const std::vector<bool> drawn = drawCoverage(withEffect);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (drawn[static_cast<std::size_t>(y * width + x)] ==
                    expected[static_cast<std::size_t>(y * width + x)]) {
                    continue;
                }
                ++differing;
                // A difference is only allowed on the reference's own edge.
                bool in = false, out = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, width - 1),
                                  ny = std::clamp(y + dy, 0, height - 1);
                        (expected[static_cast<std::size_t>(ny * width + nx)] ? in : out) = true;
                    }
                }
                EXPECT_TRUE(in && out) << "pixel " << x << "," << y << " is off the reference's edge";
            }
        }
        EXPECT_LT(differing, 60);
        if (withEffect) {
            int blendNum = 0;
            ASSERT_EQ(effect->getInt("g_blendNum", blendNum), S_OK);
            EXPECT_EQ(blendNum, 2) << "faces weighted by two bones draw with two matrices";
        }
    }
}

TEST_F(ModelDrawing, SubsetWithoutTextureIsDrawnOnlyWhenAskedForInEitherPass) {
    load(stripModel(false, true));
    model->findFrame("B1")->transformationMatrix = Mat4{}; // straight, so the quads stay where written
    model->computeCombinedMatrices(nullptr);
    float leftColumn, leftRow, rightColumn, rightRow;
    toPixel(Vec3{-2, 0, 5}, leftColumn, leftRow);
    toPixel(Vec3{2, 0, 5}, rightColumn, rightRow); // on the untextured quad
    for (bool drawUntextured : {false, true}) {
        setDrawUntexturedSubsets(drawUntextured); // config.lua's drawUntextured
        for (const char* technique : {"plain", "RenderShadow", "RenderScene"}) {
            SCOPED_TRACE(std::string(technique) + (drawUntextured ? ", drawUntextured" : ""));
            const bool withEffect = std::string(technique) != "plain";
            if (withEffect) {
                effect->setTechnique(technique);
            }
            const std::vector<bool> drawn = drawCoverage(withEffect);
            EXPECT_TRUE(at(drawn, leftColumn, leftRow));
            EXPECT_EQ(at(drawn, rightColumn, rightRow), drawUntextured);
        }
    }
    setDrawUntexturedSubsets(false);
}

TEST_F(ModelDrawing, RigidMeshAfterASkinnedOneDrawsAtItsOwnFrame) {
    load(stripModel(true, false));
    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect ? "effect" : "plain");
        const std::vector<bool> drawn = drawCoverage(withEffect);
        // Centroid of what is drawn above y = 1.2 and left of x = -1: the quad alone.
        double sumColumn = 0, sumRow = 0;
        int count = 0;
        float limitColumn, limitRow;
        toPixel(Vec3{-1, 1.2f, 5}, limitColumn, limitRow);
        for (int y = 0; y < static_cast<int>(limitRow); ++y) {
            for (int x = 0; x < static_cast<int>(limitColumn); ++x) {
                if (drawn[static_cast<std::size_t>(y * width + x)]) {
                    sumColumn += x + 0.5;
                    sumRow += y + 0.5;
                    ++count;
                }
            }
        }
        float expectedColumn, expectedRow;
        toPixel(Vec3{-2, 2, 5}, expectedColumn, expectedRow);
        EXPECT_NEAR(count, 256, 40) << "a 16 x 16 pixel quad";
        ASSERT_GT(count, 0);
        EXPECT_NEAR(sumColumn / count, expectedColumn, 1.0);
        EXPECT_NEAR(sumRow / count, expectedRow, 1.0);
        if (withEffect) {
            int blendNum = 0;
            ASSERT_EQ(effect->getInt("g_blendNum", blendNum), S_OK);
            EXPECT_EQ(blendNum, 1) << "the rigid quad, drawn last, uses one matrix";
        }
    }
}

// A container whose drawing fails reports its failure up through the model's draw, and the
// containers after it still draw: here the skinned strip's mesh holds an index past its vertices.
TEST_F(ModelDrawing, AFailedContainerIsReportedAndTheOthersStillDraw) {
    load(stripModel(true, false));
    const std::vector<ModelMeshContainer*> containers = testing::containersOf(*model);
    ASSERT_EQ(containers.size(), 2u);
    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect ? "effect" : "plain");
        drawCoverage(withEffect); // makes the GPU meshes
        GfxMesh& broken = *containers.front()->gpuMesh;
        ASSERT_FALSE(broken.indices.empty());
        broken.indices[0] = static_cast<std::uint32_t>(broken.vertices.size());
        broken.buffersCurrent = false;
        clear(device, kClearTarget, 0x00000000u, 1.0f, 0);
        const HRESULT result =
            withEffect ? model->drawModelWithEffect(device, *effect) : model->drawPlainModel(device);
        EXPECT_EQ(result, E_INVALIDARG);
        float column, row;
        toPixel(Vec3{-2, 2, 5}, column, row);
        EXPECT_TRUE(at(readCoverage(), column, row)) << "the rigid quad after the failed strip";
        containers.front()->gpuMesh.reset(); // the next pass makes it anew from the CPU mesh
    }
}

// Skinning once for both passes must not change a pixel: a generated figure of several bone
// combinations (vertices shared between them), bent by its animation, drawn with either technique
// both ways; then bent further, so a capture kept from the last pose would show.
TEST_F(ModelDrawing, SkinningOnceForBothPassesDrawsThePixelsOfSkinningInEachPass) {
    const modelgen::FigureSpec spec{.vertices = 600, .bones = 12, .influences = 4, .animationSets = 1,
                                    .keys = 5, .materials = 2};
    const modelgen::GeneratedFigure figure = modelgen::generateFigure(spec);
    for (const auto& texture : figure.textures) {
        folder.addBytes(texture.name, texture.bytes);
    }
    load(modelgen::modelText(figure.model));
    const std::vector<ModelMeshContainer*> containers = testing::containersOf(*model);
    ASSERT_EQ(containers.size(), 1u);
    ASSERT_GT(containers[0]->combinationCount, 1u) << "the figure needs several bone combinations";

    // Fit the figure's bind pose into the view, with room for its bending.
    drawCoverage(true);
    ASSERT_TRUE(containers[0]->gpuMesh);
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const GfxVertex& v : containers[0]->gpuMesh->vertices) {
        low = Vec3{std::min(low.x, v.position[0]), std::min(low.y, v.position[1]), std::min(low.z, v.position[2])};
        high = Vec3{std::max(high.x, v.position[0]), std::max(high.y, v.position[1]),
                    std::max(high.z, v.position[2])};
    }
    const float size = 2.5f * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    effect->setMatrix("g_mView", matrixTranslation(-(low.x + high.x) / 2, -(low.y + high.y) / 2,
                                                   size - low.z));
    effect->setMatrix("g_mProj", orthographic(size, size * height / width, 0, 4 * size));
    effect->setVector("g_LightPos", Vec4{0, size, -size, 0});
    effect->setMatrix("g_mShadowViewProjection", Mat4{});

    auto drawPixels = [&](bool skinOnce) {
        model->skinOncePerFrame = skinOnce;
        clear(device, kClearTarget, 0x00000000u, 1.0f, 0);
        EXPECT_EQ(model->drawModelWithEffect(device, *effect), S_OK);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device.targetsDirty = true;
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (double seconds : {0.05, 0.1}) {
        ASSERT_EQ(model->stepAnimation(seconds), S_OK);
        ASSERT_EQ(model->computeCombinedMatrices(nullptr), S_OK);
        for (const char* technique : {"RenderShadow", "RenderScene"}) {
            SCOPED_TRACE(std::string(technique) + " after " + std::to_string(seconds) + " s");
            ASSERT_EQ(effect->setTechnique(technique), S_OK);
            const std::vector<std::uint32_t> eachPass = drawPixels(false);
            const std::vector<std::uint32_t> once = drawPixels(true);
            const std::vector<std::uint32_t> onceAgain = drawPixels(true); // from the kept capture
            const auto covered = std::count_if(eachPass.begin(), eachPass.end(),
                                               [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0; });
            EXPECT_GT(covered, 300);
            EXPECT_TRUE(once == eachPass) << "skinned once differs from skinned in the pass";
            EXPECT_TRUE(onceAgain == eachPass) << "the kept capture differs";
            EXPECT_EQ(effect->technique(), technique);
        }
    }
}

} // namespace
} // namespace tessivo
