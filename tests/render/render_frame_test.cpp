/*
 * Renders whole frames with renderFrame on a GL test device and judges them by the pixels read
 * back. The fixture builds the sprite, the effect, the shadow targets and a two-colour background,
 * and hands them over through one FrameResources. Each test supplies the figures as a pair of
 * callbacks, one for plain drawing and one for drawing through the effect, and picks the method in
 * RenderSettings. The checks cover which callbacks run, where a quad lands, how dark a shadow is,
 * and that the device is left as it was found.
 */
#include "app/render/render_constants.h"
#include "app/render/render_frame.h"
#include "app/render/shadow_targets.h"
#include "model/effect/figure_effect.h"
#include "platform/gfx/mesh.h"
#include "tests/gfx/gl_test_fixture.h"
#include "tests/gfx/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace tessivo {
namespace {

class RenderFrameTest : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop too
        // before it uses the device.
        if (IsSkipped())
            return;
        ASSERT_EQ(loadSprite(device, sprite), kGfxOk);
        ASSERT_EQ(createFigureEffect(device, effect), kGfxOk);
        ASSERT_EQ(createShadowTargets(shadow), kGfxOk);
        // Background: red top-left quarter, green elsewhere, the window's size.
        background = createTexture(kWidth, kHeight, true);
        GfxLockedRect rect;
        ASSERT_EQ(lockTexture(*background, rect), kGfxOk);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The top byte is 0, yet the tests expect full red and green, so the background
                // must show whatever its alpha.
                const std::uint32_t colour = (x < kWidth / 2 && y < kHeight / 2) ? 0x00FF0000u : 0x0000FF00u;
                // Rows are stepped by the pitch, which may be larger than kWidth * 4.
                std::memcpy(rect.bits + y * rect.pitch + x * 4, &colour, 4);
            }
        }
        unlockTexture(*background);
        // FrameResources gets plain pointers to the fixture's own members, so these must outlive
        // each frame drawn with it.
        resources.sprite = &sprite;
        resources.figureEffect = effect.get();
        resources.shadowTargets = &shadow;
        resources.backgroundTexture = background;
    }
    void releaseGpuObjects() override {
        // The device's texture slot and the FrameResources let go first, so that neither still
        // refers to an object released below.
        setTexture(device, 0, nullptr);
        meshes.clear();
        textures.clear();
        resources = FrameResources{};
        background.reset();
        releaseShadowTargets(shadow);
        effect.reset();
        unloadSprite(sprite);
    }

    // The device targets what it targeted before the frame.
    void expectBackBufferTargets() {
        EXPECT_EQ(device.renderTarget, device.backBufferColor);
        EXPECT_EQ(device.depthStencil, device.backBufferDepth);
        EXPECT_EQ(device.viewport.width, kWidth);
        EXPECT_EQ(device.viewport.height, kHeight);
    }

    // A one-texel texture of colour 0xAARRGGBB, kept until teardown.
    GfxTextureRef solidTexture(std::uint32_t colour) {
        // The parameter's own four bytes serve as the pixel; on a little-endian machine 0xAARRGGBB
        // lies in memory as B, G, R, A.
        textures.push_back(
            createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&colour), 1, 1, 4, false));
        return textures.back();
    }

    // A quad mesh, kept until teardown.
    GfxMesh& quad(float left, float bottom, float right, float top, float z) {
        // The quad faces smaller z, the side on which the light of the shadow test stands.
        const float normal[3] = {0, 0, -1};
        meshes.push_back(std::make_unique<GfxMesh>());
        testing::makeQuad(*meshes.back(), left, bottom, right, top, z, normal);
        return *meshes.back();
    }

    GfxSprite sprite;
    std::unique_ptr<GfxEffect> effect;
    ShadowTargets shadow;
    GfxTextureRef background;
    FrameResources resources;
    // Held by pointer so that a GfxMesh& from quad() stays valid when a later quad() makes the
    // vector grow; the shadow test holds two at once.
    std::vector<std::unique_ptr<GfxMesh>> meshes;
    std::vector<GfxTextureRef> textures;
};

// Which of a figure's draws each method uses; every method shows the background, and the
// figures here draw nothing.
TEST_F(RenderFrameTest, MethodsChooseTheFigureDrawsAndShowTheBackground) {
    struct Case {
        std::int32_t method;
        bool withEffect;
        int plainDraws;
        int effectDraws;
    };
    // Method 1 calls the effect drawer twice, or falls back to one plain draw when there is no
    // effect. The values 2 and -1 draw no figure, but the frame must still show the background.
    const Case cases[] = {
        {0, true, 1, 0}, {1, true, 0, 2}, {1, false, 1, 0}, {2, true, 0, 0}, {-1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) +
                     (c.withEffect ? " with effect" : " without effect"));
        int plainDraws = 0;
        int effectDraws = 0;
        std::string techniques;
        const FigureDrawer figures[] = {{
            [&](GfxDevice&) { ++plainDraws; },
            [&](GfxDevice&, GfxEffect& e) {
                ++effectDraws;
                // The technique is noted at the moment of the call, which proves that renderFrame
                // selected it before handing over the effect.
                techniques += e.technique() + ";";
            },
        }};
        RenderSettings settings;
        settings.renderMethod = c.method;
        // A copy, so that taking the effect away in one case does not carry over to the next.
        FrameResources frame = resources;
        if (!c.withEffect)
            frame.figureEffect = nullptr;
        renderFrame(device, settings, frame, figures);
        EXPECT_EQ(plainDraws, c.plainDraws);
        EXPECT_EQ(effectDraws, c.effectDraws);
        if (c.effectDraws == 2) {
            // The order matters: the shadow map has to be filled before the scene pass reads it.
            EXPECT_EQ(techniques, "RenderShadow;RenderScene;");
        }
        expectBackBufferTargets();
        EXPECT_FALSE(device.inScene);
        const auto picture = readBackBuffer();
        // Two probes touch at the middle column, the last red one and the first green one, so a
        // background shifted sideways by a single pixel fails.
        EXPECT_EQ(GlTest::rgbAt(picture, 0, 0), 0xFF0000u);
        EXPECT_EQ(GlTest::rgbAt(picture, kWidth / 2 - 1, kHeight / 2 - 1), 0xFF0000u);
        EXPECT_EQ(GlTest::rgbAt(picture, kWidth / 2, 0), 0x00FF00u);
        EXPECT_EQ(GlTest::rgbAt(picture, kWidth - 1, kHeight - 1), 0x00FF00u);
    }
}

// Method 0: a textured quad drawn through the fixed-function path lands where the camera
// projection puts it, over the background.
TEST_F(RenderFrameTest, PlainMethodDrawsTheQuadWhereTheProjectionSays) {
    // The quad lies right of and above the axis, so a picture mirrored in x or y would miss the
    // probes.
    GfxMesh& mesh = quad(10, 5, 40, 20, 1000);
    GfxTextureRef yellow = solidTexture(0xFFFFFF00u);
    const FigureDrawer figures[] = {{
        [&](GfxDevice& d) {
            // With vertex blending off, world matrix 0 alone places the vertices, and it leaves
            // them where quad() put them.
            setRenderState(d, GfxRenderState::VertexBlend, 0);
            setTransform(d, gfxWorldMatrix(0), Mat4{});
            setTexture(d, 0, yellow);
            drawSubset(d, mesh, 0);
        },
        nullptr,
    }};
    RenderSettings settings;
    renderFrame(device, settings, resources, figures);
    // Vectors are rows here, so the view comes first in the product and is applied first.
    const Mat4 viewProjection = matrixMultiply(cameraView(), cameraProjection(kWidth, kHeight, kFocalLength));
    auto toPixel = [&](float x, float y) {
        const Vec3 c = transformCoord(Vec3{x, y, 1000}, viewProjection);
        return Vec3{(c.x + 1) * 0.5f * kWidth, (1 - c.y) * 0.5f * kHeight, 0};
    };
    const Vec3 topLeft = toPixel(10, 20);
    const Vec3 bottomRight = toPixel(40, 5);
    const auto picture = readBackBuffer();
    // Rounding goes inwards, to pixels that the quad covers completely. With edges at 10.3 and
    // 20.7, left is 11 and right is 19, and both pixels lie wholly inside.
    const int left = static_cast<int>(std::ceil(topLeft.x));
    const int top = static_cast<int>(std::ceil(topLeft.y));
    const int right = static_cast<int>(std::floor(bottomRight.x)) - 1;
    const int bottom = static_cast<int>(std::floor(bottomRight.y)) - 1;
    // A quad of less than two pixels either way would make the probes below meaningless.
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    EXPECT_EQ(GlTest::rgbAt(picture, left, top), 0xFFFF00u);
    EXPECT_EQ(GlTest::rgbAt(picture, right, bottom), 0xFFFF00u);
    EXPECT_EQ(GlTest::rgbAt(picture, (left + right) / 2, (top + bottom) / 2), 0xFFFF00u);
    // Two pixels out is past the edge however it was rounded: with the edge at 10.3, left - 2 is
    // pixel 9, which ends at 10.
    EXPECT_NE(GlTest::rgbAt(picture, left - 2, top), 0xFFFF00u);
    EXPECT_NE(GlTest::rgbAt(picture, left, top - 2), 0xFFFF00u);
    EXPECT_NE(GlTest::rgbAt(picture, right + 2, bottom), 0xFFFF00u);
    EXPECT_NE(GlTest::rgbAt(picture, right, bottom + 2), 0xFFFF00u);
    EXPECT_NE(GlTest::rgbAt(picture, left, kHeight - 1 - top), 0xFFFF00u); // not upside down
}

// Method 1: the shadow pass stores the occluder's depth, and the scene pass darkens the part of
// the receiver behind it to 0.7 x texture while the rest shows texture x (0.7 + 0.3 x material).
TEST_F(RenderFrameTest, ShadowedMethodCastsTheOccludersShadow) {
    GfxMesh& receiver = quad(-20, -20, 20, 20, 100);
    // The occluder stands halfway between the light at z = 0 and the receiver at z = 100, so its
    // shadow is twice its size. Seen from x = 50, its x 23..27 falls on -4..4 and its y 0.5..3.5
    // on 1..7.
    GfxMesh& occluder = quad(23, 0.5f, 27, 3.5f, 50);
    GfxTextureRef grey = solidTexture(0xFF808080u);
    // One routine serves both passes: it draws with whatever technique renderFrame has selected
    // and asks begin how many passes that one has.
    auto drawMesh = [&](GfxDevice& d, GfxEffect& e, GfxMesh& mesh) {
        const Mat4 identity;
        e.setMatrixArray("g_mWorld", &identity, 1);
        e.setInt("g_blendNum", 1);
        // A material of 1 makes the lit factor 0.7 + 0.3 x 1 = 1, so lit parts show the texture's
        // own grey.
        e.setVector("g_vMaterial", Vec4{1, 1, 1, 1});
        e.setTexture("g_txScene", grey);
        unsigned passes = 0;
        e.begin(&passes, 0);
        for (unsigned p = 0; p < passes; ++p) {
            e.beginPass(p);
            e.commitChanges();
            drawSubset(d, mesh, 0);
            e.endPass();
        }
        e.end();
    };
    const FigureDrawer figures[] = {{
        nullptr,
        [&](GfxDevice& d, GfxEffect& e) {
            drawMesh(d, e, receiver);
            drawMesh(d, e, occluder);
        },
    }};
    RenderSettings settings;
    settings.renderMethod = kRenderMethodShadowed;
    settings.lightPosition = Vec3{50, 0, 0};
    settings.lightDirection = Vec3{50, 0, 100};
    // Changing the member is fine here, since gtest builds a new fixture for each test.
    resources.backgroundTexture = nullptr;
    // A plain frame before leaves alpha blending on; the shadow map must still hold plain depths.
    setRenderState(device, GfxRenderState::AlphaBlendEnable, 1);
    setRenderState(device, GfxRenderState::SrcBlend, kBlendSrcAlpha);
    setRenderState(device, GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    renderFrame(device, settings, resources, figures);
    expectBackBufferTargets();
    // The effect must have let go of the shadow map after the frame. Left set, it could be read as
    // a texture while the next shadow pass renders into it.
    GfxTextureRef shadowTexture;
    effect->getTexture("g_txShadow", shadowTexture);
    EXPECT_EQ(shadowTexture, nullptr);
    const auto picture = readBackBuffer();
    struct Probe {
        int x, y;
        int grey;
    };
    // The occluder sits above the light's axis, so its shadow covers the receiver from y = 1 up
    // (screen rows 0..38); below the axis the receiver is lit.
    const Probe probes[] = {{64, 13, 90}, {54, 13, 90}, {64, 78, 128}, {9, 78, 128}, {119, 78, 128}};
    // Texture grey 0x80 is 128. In shadow it becomes 128 x 0.7 = 89.6, so about 90, and lit it
    // stays 128; the tolerance of 1 takes up the rounding.
    for (const Probe& p : probes) {
        const std::uint32_t pixel = GlTest::rgbAt(picture, p.x, p.y);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(testing::channel(pixel, ch), p.grey, 1) << "pixel " << p.x << "," << p.y;
        }
    }
}

} // namespace
} // namespace tessivo
