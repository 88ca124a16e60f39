/*
 * Tests the figure effect by drawing small meshes with its techniques and comparing pixels with
 * values worked out on the CPU or with another way of drawing. A test fills the mesh and textures,
 * sets the effect's parameters and technique, clears, draws inside begin / beginPass and endPass /
 * end, then reads the target back. Parameters stay set on the effect between draws, so each test
 * sets those its result depends on. The last tests compare skinning once into a stream with
 * skinning in the pass, and check how a shader that does not compile is reported.
 */
#include "model/effect/figure_effect.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/mesh.h"
#include "platform/gfx/skinned_stream.h"
#include "tests/gfx/blend_reference.h"
#include "tests/support/gl_test_fixture.h"
#include "tests/gfx/test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

namespace tessivo {
namespace {
using testing::makeBlendStrip;
using testing::makeQuad;

// Adds the effect and the GPU objects it draws with to the GL fixture. They are members so that
// releaseGpuObjects can drop them while the context still exists.
class FigureEffectTest : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone; without this check the
        // effect would be created with no GL context.
        if (IsSkipped())
            return;
        ASSERT_EQ(createFigureEffect(device, effect), S_OK);
        ASSERT_TRUE(effect);
    }
    // TearDown calls this before it unloads the device and deletes the context. Left to the
    // fixture's destructor, these objects would outlive the context their GL names belong to.
    void releaseGpuObjects() override {
        effect.reset();
        mesh = GfxMesh{};
        sceneTexture.reset();
        shadowMap.reset();
    }

    // Fills the shadow map's left and right halves with one depth each through clears (the red
    // channel is the depth).
    void fillShadowMap(std::uint32_t leftColour, std::uint32_t rightColour) {
        shadowMap = createRenderTargetTexture(512, 512);
        GfxSurfaceRef backBuffer;
        getRenderTarget(device, backBuffer);
        setRenderTarget(device, getTextureSurface(shadowMap, 0));
        // Switching the target has set the viewport to the full 512 x 512, so this clear colours
        // both halves. The next one is limited to x 256..511 and overwrites the right half; going
        // back to the back buffer restores its viewport.
        clear(device, kClearTarget, leftColour, 1.0f, 0);
        setViewport(device, GfxViewport{256, 0, 256, 512, 0.0f, 1.0f});
        clear(device, kClearTarget, rightColour, 1.0f, 0);
        setRenderTarget(device, backBuffer);
    }

    // Draws the mesh's subset 0 with the selected technique.
    void drawWithEffect() {
        // With culling and the depth test off, neither the winding of the faces nor older depth
        // values can hide the mesh.
        setRenderState(device, GfxRenderState::CullMode, kCullNone);
        setRenderState(device, GfxRenderState::ZEnable, 0);
        unsigned passes = 0;
        // A failed ASSERT here leaves this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_EQ(effect->begin(&passes, 0), S_OK);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect->beginPass(0), S_OK);
        effect->commitChanges();
        ASSERT_EQ(drawSubset(device, mesh, 0), S_OK);
        effect->endPass();
        effect->end();
    }

    std::unique_ptr<GfxEffect> effect;
    GfxMesh mesh;
    GfxTextureRef sceneTexture;
    GfxTextureRef shadowMap;
};

TEST_F(FigureEffectTest, HasBothTechniquesAndTheInitialValues) {
    EXPECT_EQ(effect->setTechnique("RenderShadow"), S_OK);
    EXPECT_EQ(effect->technique(), "RenderShadow");
    EXPECT_EQ(effect->setTechnique("RenderScene"), S_OK);
    // An unknown name is refused and leaves the earlier choice in place, as the next line shows.
    EXPECT_LT(effect->setTechnique("Missing"), 0);
    EXPECT_EQ(effect->technique(), "RenderScene");
    int blendNum = 0;
    ASSERT_EQ(effect->getInt("g_blendNum", blendNum), S_OK);
    EXPECT_EQ(blendNum, 1);
    Mat4 world;
    // Index 3 is accepted and an array of five is refused below, so g_mWorld holds four matrices.
    // A default Mat4 is the identity; reading 0 at [0][0] shows that the stored value was written
    // over it.
    ASSERT_EQ(effect->getMatrix("g_mWorld", 3, world), S_OK);
    EXPECT_EQ(world.m[0][0], 0.0f);
    const Mat4 five[5];
    EXPECT_LT(effect->setMatrixArray("g_mWorld", five, 5), 0);
    // Refused because g_mView is a matrix; the next call is refused because no parameter has that
    // name.
    EXPECT_LT(effect->setInt("g_mView", 1), 0);
    EXPECT_LT(effect->setVector("g_nothing", Vec4{}), 0);
}

// Texture (200, 160, 100) with material (0.5, 1.0, 0.2): a lit pixel shows T x (0.7 + 0.3 m);
// one whose twelve samples are all occluded, or whose surface faces away, shows 0.7 T.
TEST_F(FigureEffectTest, SceneShadingByLightAndShadow) {
    // Worked for the lit case: red 200 x (0.7 + 0.3 x 0.5) = 170, green 160 x 1.0 = 160, blue 100
    // x (0.7 + 0.3 x 0.2) = 76. In shadow the material drops out: 140, 112, 70.
    struct Case {
        const char* name;
        std::uint32_t leftHalf, rightHalf; // red channel = stored depth: 1 is far (lit), 0 occludes
        float shiftX;                      // moves the lookup right by shiftX / 2 in u
        float normalZ;                     // -1 faces the light at the origin, +1 faces away
        float expected[3];                 // red, green, blue
    };
    const std::uint32_t far = 0x00FF0000u;
    const std::uint32_t near = 0x00000000u;
    const Case cases[] = {
        {"lit", far, far, 0.0f, -1.0f, {170.0f, 160.0f, 76.0f}},
        {"shadowed", near, near, 0.0f, -1.0f, {140.0f, 112.0f, 70.0f}},
        {"facing away", far, far, 0.0f, 1.0f, {140.0f, 112.0f, 70.0f}},
        // u = 1.3 clamps to the right edge texels (lit); wrapping would reach the left half.
        {"beyond the right edge", near, far, 1.6f, -1.0f, {170.0f, 160.0f, 76.0f}},
    };
    // C8, A0, 64 are 200, 160, 100. On a little-endian machine the bytes lie in memory as blue,
    // green, red, alpha.
    const std::uint32_t texel = 0xFFC8A064u;
    sceneTexture = createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&texel), 1, 1, 4, false);
    const Mat4 view = matrixLookAtLH(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    // 0.128 by 0.096 at the near plane 1 becomes 1.28 by 0.96 at the quad's distance 10, so the
    // quad, 10 units wide and high, fills the picture.
    const Mat4 projection = matrixPerspectiveLH(0.128f, 0.096f, 1.0f, 100000.0f);
    // At distance 10 this gives a depth of about 0.999, which lies between the two stored values:
    // nearer than 1 (lit) and farther than 0 (occluded).
    const Mat4 lightProjection = matrixPerspectiveFovLH(1.5707964f, 1.0f, 0.01f, 10000.0f);
    for (const Case& c : cases) {
        const float normal[3] = {0, 0, c.normalZ};
        makeQuad(mesh, -5, -5, 5, 5, 10, normal);
        fillShadowMap(c.leftHalf, c.rightHalf);
        const Mat4 identity;
        effect->setMatrixArray("g_mWorld", &identity, 1);
        effect->setInt("g_blendNum", 1);
        effect->setMatrix("g_mView", view);
        effect->setMatrix("g_mProj", projection);
        // The translation comes after the projection, so it is scaled by w and survives the divide
        // as a constant shift. At the centre, 1.6 moves u from 0.5 to 0.5 + 0.8 = 1.3.
        effect->setMatrix("g_mShadowViewProjection", matrixMultiply(matrixMultiply(view, lightProjection),
                                                                    matrixTranslation(c.shiftX, 0, 0)));
        effect->setVector("g_LightPos", Vec4{0, 0, 0, 0});
        effect->setVector("g_vMaterial", Vec4{0.5f, 1.0f, 0.2f, 1.0f});
        effect->setTexture("g_txScene", sceneTexture);
        effect->setTexture("g_txShadow", shadowMap);
        effect->setTechnique("RenderScene");
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        drawWithEffect();
        // The next case replaces the shadow map, so the effect is made to let go of this one
        // first.
        effect->setTexture("g_txShadow", nullptr);
        const std::uint32_t pixel = GlTest::rgbAt(readBackBuffer(), kWidth / 2, kHeight / 2);
        for (int ch = 0; ch < 3; ++ch) {
            // expected runs red, green, blue while channel() counts from blue, hence 2 - ch.
            EXPECT_NEAR(testing::channel(pixel, 2 - ch), c.expected[ch], 1.5) << c.name << " channel " << ch;
        }
    }
}

// With g_blendNum 2, weight w0 moves a vertex with g_mWorld[0] and 1 - w0 with g_mWorld[1]; with
// g_blendNum 1, g_mWorld[0] alone whatever the weights.
TEST_F(FigureEffectTest, BlendWeightingMatchesTheCpuReference) {
    makeBlendStrip(mesh, 16, 0.08f, 0.5f);
    // A vertex moves by 0.5 w0 - 0.5 (1 - w0) = w0 - 0.5: up by 0.5 at weight 1, not at all at
    // 0.5, down by 0.5 at 0. With g_blendNum 1 the whole strip moves up by 0.5.
    const Mat4 worlds[2] = {matrixTranslation(0, 0.5f, 0), matrixTranslation(0, -0.5f, 0)};
    const Mat4 identity;
    const std::uint32_t white = 0xFFFFFFFFu;
    sceneTexture = createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&white), 1, 1, 4, false);
    // The reference asks whether a pixel is black or not, so the same check serves the shaded
    // picture and the one that holds depth.
    for (const char* technique : {"RenderScene", "RenderShadow"}) {
        for (int blendNum : {2, 1}) {
            effect->setMatrixArray("g_mWorld", worlds, 2);
            effect->setInt("g_blendNum", blendNum);
            effect->setMatrix("g_mView", identity);
            effect->setMatrix("g_mProj", identity);
            effect->setTexture("g_txScene", sceneTexture);
            effect->setVector("g_vMaterial", Vec4{1, 1, 1, 1});
            effect->setTechnique(technique);
            clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
            drawWithEffect();
            SCOPED_TRACE(std::string(technique) + " g_blendNum " + std::to_string(blendNum));
            testing::expectStripMatchesReference(readBackBuffer(), mesh, worlds, blendNum, identity, kWidth,
                                                 kHeight);
        }
    }
}

// The shadow technique writes the light-space z / w of the pixel.
TEST_F(FigureEffectTest, ShadowTechniqueWritesDepthOverW) {
    const float normal[3] = {0, 0, -1};
    // The 90 degree view is 20 units wide at distance 10, so this quad of 100 covers the whole
    // target.
    makeQuad(mesh, -50, -50, 50, 50, 10, normal);
    const Mat4 identity;
    const Mat4 projection = matrixPerspectiveFovLH(1.5707964f, 1.0f, 0.01f, 10000.0f);
    effect->setMatrixArray("g_mWorld", &identity, 1);
    effect->setInt("g_blendNum", 1);
    effect->setMatrix("g_mView", identity);
    effect->setMatrix("g_mProj", projection);
    effect->setTechnique("RenderShadow");
    shadowMap = createRenderTargetTexture(512, 512);
    GfxSurfaceRef backBuffer;
    getRenderTarget(device, backBuffer);
    setRenderTarget(device, getTextureSurface(shadowMap, 0));
    // The back buffer's depth surface is 128 x 96, too small for this target, so the target gets
    // one of its own size.
    setDepthStencilSurface(device, createDepthStencilSurface(512, 512));
    clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
    drawWithEffect();
    float depth = -1.0f;
    // Read while the shadow map is still the bound target; readBackBuffer would switch to the
    // window's framebuffer. Reading floats keeps the precision that the 1e-6 tolerance below
    // needs, far finer than an 8-bit step of 1/255.
    glReadPixels(256, 256, 1, 1, GL_RED, GL_FLOAT, &depth);
    setRenderTarget(device, backBuffer);
    setDepthStencilSurface(device, device.backBufferDepth);
    const Vec4 clip = transform(Vec3{0, 0, 10}, projection);
    EXPECT_NEAR(depth, clip.z / clip.w, 1e-6);
}

// Vertices skinned once by "SkinVertices" and drawn by the "Skinned" techniques give the pixels of
// skinning in the pass, also where two subsets share vertices but not matrices: here the strip's
// middle column belongs to both halves, each half drawn with matrices of its own.
TEST_F(FigureEffectTest, VerticesSkinnedOnceDrawLikeSkinningInThePass) {
    makeBlendStrip(mesh, 16, 0.3f, 0.5f);
    // Each entry is a subset's id, first face and face count. The 16 steps of the strip have two
    // faces each, so faces 0..15 and 16..31 meet at column 8, whose vertices need two skinned
    // results.
    mesh.attributeTable = {{0, 0, 16}, {1, 16, 16}};
    invalidateMeshBuffers(mesh);
    const Mat4 worlds[2][2] = {{matrixTranslation(0, 0.4f, 0), matrixTranslation(0, -0.4f, 0)},
                               {matrixRotationZ(0.4f), matrixTranslation(0.1f, 0.3f, 0)}};
    const std::uint32_t texel = 0xFFC8A064u;
    sceneTexture = createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&texel), 1, 1, 4, false);
    const Mat4 identity;
    effect->setMatrix("g_mView", identity);
    effect->setMatrix("g_mProj", identity);
    effect->setMatrix("g_mShadowViewProjection", identity);
    effect->setVector("g_LightPos", Vec4{0, 0, -1, 0});
    effect->setVector("g_vMaterial", Vec4{0.5f, 1.0f, 0.2f, 1.0f});
    effect->setTexture("g_txScene", sceneTexture);
    effect->setInt("g_blendNum", 2);
    setRenderState(device, GfxRenderState::CullMode, kCullNone);
    setRenderState(device, GfxRenderState::ZEnable, 0);
    // Runs `step` for both subsets inside one pass of `technique`, each with its own matrices.
    auto eachSubset = [&](const std::string& technique, auto step) {
        // The matrices are set before begin, and each subset has a begin and end of its own. An
        // ASSERT that fails in here ends the lambda, not the test.
        ASSERT_EQ(effect->setTechnique(technique), S_OK);
        for (std::uint32_t subset = 0; subset < 2; ++subset) {
            effect->setMatrixArray("g_mWorld", worlds[subset], 2);
            unsigned passes = 0;
            ASSERT_EQ(effect->begin(&passes, 0), S_OK);
            ASSERT_EQ(effect->beginPass(0), S_OK);
            EXPECT_EQ(step(subset), S_OK);
            effect->endPass();
            effect->end();
        }
    };
    for (const std::string technique : {"RenderShadow", "RenderScene"}) {
        SCOPED_TRACE(technique);
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        // The reference picture: both halves skinned in the pass itself.
        eachSubset(technique, [&](std::uint32_t s) { return drawSubset(device, mesh, s); });
        const std::vector<std::uint32_t> expected = readBackBuffer();
        // Both subsets are streamed before either is drawn, so the second must not overwrite the
        // first one's vertices.
        eachSubset(kSkinVerticesTechnique, [&](std::uint32_t s) { return streamSubset(device, mesh, s); });
        // Wipes the reference picture; if it stayed in the back buffer, the comparison would pass
        // even with nothing drawn.
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        eachSubset(technique + kSkinnedTechniqueSuffix, [&](std::uint32_t s) {
            return drawStreamedSubsets(device, mesh, std::span<const std::uint32_t>(&s, 1));
        });
        const std::vector<std::uint32_t> drawn = readBackBuffer();
        const auto covered = std::count_if(expected.begin(), expected.end(),
                                           [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0; });
        // Two empty pictures would also be equal, so a good part of the 12288 pixels must be
        // covered.
        EXPECT_GT(covered, 1000);
        EXPECT_TRUE(drawn == expected) << "skinned once differs from skinned in the pass";

        // Both halves' faces follow each other, so they go in one call, with the same pixels.
        clear(device, kClearTarget | kClearZBuffer, 0x00000000u, 1.0f, 0);
        // g_mWorld is not set again and still holds the second half's matrices. The first half
        // comes out right only if its vertices are taken from the stream.
        ASSERT_EQ(effect->setTechnique(technique + kSkinnedTechniqueSuffix), S_OK);
        ASSERT_EQ(effect->begin(nullptr, 0), S_OK);
        ASSERT_EQ(effect->beginPass(0), S_OK);
        const std::uint32_t both[] = {0, 1};
        EXPECT_EQ(drawStreamedSubsets(device, mesh, both), S_OK);
        effect->endPass();
        effect->end();
        EXPECT_TRUE(readBackBuffer() == expected) << "one call for both halves differs";
    }
    // Outside an effect pass, and for faces past the mesh's, nothing is streamed or drawn.
    const std::uint32_t first[] = {0};
    EXPECT_EQ(streamSubset(device, mesh, 0), E_FAIL);
    EXPECT_EQ(drawStreamedSubsets(device, mesh, first), E_FAIL);
    // Faces 30..34 of a mesh that has 32.
    mesh.attributeTable.push_back({2, 30, 5});
    invalidateMeshBuffers(mesh);
    // Streams the two valid subsets and leaves the skinning technique selected for the begin
    // below.
    eachSubset(kSkinVerticesTechnique, [&](std::uint32_t s) { return streamSubset(device, mesh, s); });
    ASSERT_EQ(effect->begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->beginPass(0), S_OK);
    // The pass is open here, so E_INVALIDARG, unlike E_FAIL above, points to the face range.
    EXPECT_EQ(streamSubset(device, mesh, 2), E_INVALIDARG);
    effect->endPass();
    effect->end();
}

TEST_F(FigureEffectTest, BrokenShaderFailsWithItsNameOnStderr) {
    GfxEffectDesc desc = figureEffectDesc();
    desc.name = "broken effect";
    // techniques[1] is RenderScene, as the name in the expected log shows. Its vertex stage is
    // left as it was, so the undeclared function in the fragment stage is what fails.
    desc.techniques[1].passes[0].fragmentSource = "void main() { undefinedCall(); }";
    std::unique_ptr<GfxEffect> broken;
    ::testing::internal::CaptureStderr();
    const HRESULT result = createEffect(device, desc, broken);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(result, 0);
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(log.find("broken effect:RenderScene:P0"), std::string::npos) << log;
}

} // namespace
} // namespace tessivo
