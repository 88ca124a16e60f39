// The session's drawing objects over a real GL context: the figure effect follows the device's
// shader level, and device loss and reset take the shadow targets away and bring them back.
#include "platform/event_log/event_log.h"
#include "app/lifecycle/drawing_objects.h"
#include "script/scene_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tessivo {
namespace {

// Gives each test a 160x120 window and device, with a temporary folder as the current directory.
// No device callbacks are registered here, so the tests call create, restore, lose and release
// themselves.
class DrawingObjects : public ::testing::Test {
protected:
    void SetUp() override {
        TESSIVO_REQUIRE_DISPLAY();
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(logDir_.path().c_str()), 0); // the event log lands in the temporary folder
        const char* argv[] = {"test", "-noerrormsgboxes"};
        ASSERT_TRUE(initFramework(2, argv));
        ASSERT_TRUE(createWindow("Tessivo test", -1, -1, 160, 120));
        ASSERT_TRUE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
    }
    void TearDown() override {
        // Released before the framework shuts down, while the GL context still exists. The shader
        // level test has already released its objects by now, so a second release has to be
        // harmless.
        releaseDrawingObjects();
        shutdownFramework(0);
        // GoogleTest runs TearDown even when SetUp stopped early; previous_ is then still empty
        // and there is no folder to go back to. Otherwise the process leaves the temporary folder
        // before logDir_ is destroyed.
        if (previous_[0]) {
            EXPECT_EQ(chdir(previous_), 0);
        }
    }
    test::TempDir logDir_;
    char previous_[4096] = {};
};

TEST_F(DrawingObjects, FigureEffectOnlyWithShaderLevelTwo) {
    struct Case {
        int vertexShader;
        int pixelShader;
        bool effect;
    };
    // Both major versions must reach 2: the pairs 1/3 and 3/1 each fail on one side.
    const Case cases[] = {{3, 3, true}, {2, 2, true}, {1, 3, false}, {3, 1, false}};
    for (const Case& c : cases) {
        // Works on a copy, so lowering the shader levels leaves the framework's real device as it
        // was.
        Device device = *getDevice();
        device.caps.vertexShaderMajor = c.vertexShader;
        device.caps.pixelShaderMajor = c.pixelShader;
        ASSERT_TRUE(createDrawingObjects(device));
        EXPECT_EQ(sessionFigureEffect() != nullptr, c.effect) << c.vertexShader << "/" << c.pixelShader;
        EXPECT_EQ(figureEffectAvailable, c.effect);
        EXPECT_NE(sessionSprite(), nullptr);
        releaseDrawingObjects();
        EXPECT_EQ(sessionSprite(), nullptr);
        EXPECT_FALSE(figureEffectAvailable);
    }
    flushLog();
    const std::string log = test::readTextFile(logDir_.file("ar.log"));
    // Two of the four cases lack a shader level, which makes two warnings. A zero count for the
    // second warning shows that the effect was left out for the level and not because its file
    // failed to load.
    EXPECT_EQ(test::countOf(log, "WARNING: Not support vertex shader 2.0 and pixel shader 2.0\n"), 2u) << log;
    EXPECT_EQ(test::countOf(log, "WARNING: Failed to load shader file\n"), 0u) << log;
}

TEST_F(DrawingObjects, ShadowTargetsLiveFromResetToLoss) {
    ASSERT_TRUE(createDrawingObjects(*getDevice()));
    // Creation alone makes no shadow targets; they first appear in restoreDrawingObjects.
    EXPECT_EQ(sessionShadowTargets(), nullptr);
    // The second round shows that a loss leaves the objects in a state from which they can be
    // restored again.
    for (int round = 0; round < 2; ++round) {
        restoreDrawingObjects(*getDevice());
        const ShadowTargets* targets = sessionShadowTargets();
        ASSERT_NE(targets, nullptr);
        ASSERT_TRUE(targets->shadowMap);
        EXPECT_EQ(targets->shadowMap->width, 512);
        EXPECT_EQ(targets->shadowMap->height, 512);
        EXPECT_EQ(targets->shadowMap->format, GfxTextureFormat::R32F);
        ASSERT_TRUE(targets->shadowDepth);
        EXPECT_EQ(targets->shadowDepth->width, 512);
        loseDrawingObjects();
        EXPECT_EQ(sessionShadowTargets(), nullptr);
    }
}

} // namespace
} // namespace tessivo
