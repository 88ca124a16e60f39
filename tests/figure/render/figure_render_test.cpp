/*
 * Renders a bound figure through the frame renderer and checks single pixels against the place its
 * pose should project to. The fixture prepares the sprite, effect and shadow targets and one
 * textured figure, binding with a fixed pose puts that figure on the draw list, and drawers()
 * turns the list into the callbacks renderFrame takes. Without the bind the list stays empty and
 * only the background appears.
 */
#include "app/render/render_frame.h"
#include "app/render/shadow_targets.h"
#include "figure/binding.h"
#include "figure/figure_drawing.h"
#include "figure/figure_list.h"
#include "model/effect/figure_effect.h"
#include "tests/figure/figure_test_support.h"
#include "tests/gfx/gl_test_fixture.h"

#include <gtest/gtest.h>

#include <vector>


namespace tessivo {
namespace {

// The top byte is alpha, so tests mask it off before comparing with the RGB value from rgbAt.
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kClearBlue = 0x0000FFu;

// A textured octahedron figure scaled to radius 20, bound at (10, 0, 500) in camera space: with
// focal length 1000 it covers the diamond |dx| + |dy| <= 40 around pixel (84, 48) of the 128 x 96
// window.
class FigureRender : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The base SetUp may skip the test, but that does not end this function, so it must return
        // before it creates any device object.
        if (IsSkipped())
            return;
        test::resetFigureWorld();
        ASSERT_EQ(loadSprite(device, sprite), kGfxOk);
        ASSERT_EQ(createFigureEffect(device, effect), kGfxOk);
        ASSERT_EQ(createShadowTargets(shadow), kGfxOk);
        resources.sprite = &sprite;
        resources.figureEffect = effect.get();
        resources.shadowTargets = &shadow;

        test::writeAsset(folder.path() / "octa.x", test::octahedronModelText());
        ASSERT_EQ(newFigure("octahedron"), 0);
        Figure& figure = *figureAt(0);
        ASSERT_TRUE(addModel(figure, (folder.path() / "octa.x").string()));
        // A single texel gives the whole surface one colour, so any pixel inside the outline can
        // be compared exactly.
        figure.textures.push_back(
            createTextureFromPixels(reinterpret_cast<const std::uint8_t*>(&kYellow), 1, 1, 4, false));
        setFrameTexture(figure, "Body", 0);
        figure.localMatrix = matrixScaling(20, 20, 20);
    }
    // The figures go first because they hold the yellow texture. Afterwards resources still has
    // the old raw pointers, so nothing may be rendered with it.
    void releaseGpuObjects() override {
        test::resetFigureWorld();
        releaseShadowTargets(shadow);
        effect.reset();
        unloadSprite(sprite);
    }

    // Binds figure 0 with a pose estimate of identity rotation and translation (10, 0, 500).
    void bindAtKnownPose() {
        // The table, its count and the flag must agree for the record to be seen. The inputs only
        // point to this local object, which is enough because they are used within this call.
        DetectionState detection;
        MarkerDetection record;
        record.markerIndex = 0;
        record.score = 0.9;
        detection.detectionTable = {record};
        detection.detectionCount = 1;
        detection.hasDetectionTable = true;
        BindingInputs inputs;
        inputs.detection = &detection;
        inputs.registeredMarkers = 1;
        inputs.camera = defaultPictureCamera(kWidth, kHeight);
        // Stands in for the pose solver: it ignores the image points and writes the wanted
        // rotation and translation. The 0.1 it returns as the error comes back as the result of
        // bindFigureWith.
        inputs.estimate = [](int, const float*, const float*, double, const PoseTermination&, float* r,
                             float* t, PoseSolveTrace*) {
            const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            std::copy(identity, identity + 9, r);
            t[0] = 10, t[1] = 0, t[2] = 500;
            return 0.1f;
        };
        const std::int32_t markers[] = {0};
        ASSERT_EQ(bindFigureWith(0, markers, inputs), 0.1f);
    }

    // The draw list's figures as the renderer takes them.
    std::vector<FigureDrawer> drawers() {
        std::vector<FigureDrawer> result;
        for (Figure* figure : listedFigures()) {
            // Each entry offers a plain draw and one through the effect. Both capture the figure's
            // address, so the entries must not outlive the figure.
            result.push_back({[figure](GfxDevice& d) { drawPlain(*figure, d); },
                              [figure](GfxDevice& d, GfxEffect& e) { drawWithEffect(*figure, d, e); }});
        }
        return result;
    }

    test::TempFolder folder;
    GfxSprite sprite;
    std::unique_ptr<GfxEffect> effect;
    ShadowTargets shadow;
    FrameResources resources;
};

TEST_F(FigureRender, BoundFigureStandsWhereItsPoseProjectsIt) {
    bindAtKnownPose();
    // The centre is at x = 64 + 1000 * 10 / 500 = 84, and the half width is 20 * 1000 / 500 = 40
    // pixels. Method 0 must show the texture's exact colour, while for method 1 it is enough that
    // the centre differs from the background.
    for (const std::int32_t method : {0, 1}) {
        RenderSettings settings;
        settings.renderMethod = method;
        settings.lightPosition = {0, 0, 0};
        settings.lightDirection = {10, 0, 500};
        renderFrame(device, settings, resources, drawers());
        const std::vector<std::uint32_t> picture = readBackBuffer();
        const std::uint32_t centre = rgbAt(picture, 84, 48);
        if (method == 0) {
            EXPECT_EQ(centre, kYellow & 0xFFFFFFu);
            EXPECT_EQ(rgbAt(picture, 84 - 36, 48), kYellow & 0xFFFFFFu);
            EXPECT_EQ(rgbAt(picture, 84, 48 + 36), kYellow & 0xFFFFFFu);
        } else {
            EXPECT_NE(centre, kClearBlue);
        }
        EXPECT_EQ(rgbAt(picture, 84 - 44, 48), kClearBlue) << method; // outside the diamond
        EXPECT_EQ(rgbAt(picture, 84, 48 - 44), kClearBlue) << method;
        // Each offset of 30 is below 40, but their sum of 60 is outside the diamond, so a square
        // of the same width would fail here.
        EXPECT_EQ(rgbAt(picture, 84 - 30, 48 - 30), kClearBlue) << method;
    }
}

TEST_F(FigureRender, UnboundFigureIsNotDrawn) {
    // The figure exists with its model and texture, so the empty draw list alone keeps it out of
    // the picture.
    clearDrawList();
    renderFrame(device, RenderSettings{}, resources, drawers());
    EXPECT_EQ(rgbAt(readBackBuffer(), 84, 48), kClearBlue);
}

} // namespace
} // namespace tessivo
