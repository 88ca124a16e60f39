/*
 * Checks the script commands for the light and the render method by running Lua calls and then
 * reading the shared renderSettings. That object and figureEffectAvailable are globals that
 * outlive a test, so the fixture restores both around each one.
 */
#include "script/scene_settings.h"

#include "script/ar_library.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

class SceneCommands : public ::testing::Test {
protected:
    void SetUp() override {
        renderSettings = RenderSettings{};
        figureEffectAvailable = false;
    }
    // The same reset runs afterwards, so later tests in this program do not inherit changed
    // globals.
    void TearDown() override { SetUp(); }
    test::CommandState state;
};

TEST_F(SceneCommands, LightCommandsStoreFloatsWithoutNormalising) {
    ASSERT_EQ(state.run("AR.setLightPosition(1, '2', 3.1)"), "");
    EXPECT_EQ(renderSettings.lightPosition.x, 1.0f);
    EXPECT_EQ(renderSettings.lightPosition.y, 2.0f);
    EXPECT_EQ(renderSettings.lightPosition.z, 3.1f); // narrowed to float
    ASSERT_EQ(state.run("AR.setLightDirection(0, 0, 5)"), "");
    EXPECT_EQ(renderSettings.lightDirection.z, 5.0f);
}

TEST_F(SceneCommands, TypeErrorsChangeNothing) {
    const char* calls[] = {
        "AR.setLightPosition(1, 2)",      "AR.setLightPosition(1, 'x', 3)", "AR.setLightDirection(nil, 2, 3)",
        "AR.setLightDirection(1, 2, {})", "AR.setRenderMethod('fast')",     "AR.setRenderMethod()",
    };
    // With the effect available, an unchanged renderMethod below can be put down to the bad
    // argument and not to a missing effect.
    figureEffectAvailable = true;
    for (const char* call : calls) {
        EXPECT_EQ(state.run(call), "bad arguments(type error)") << call;
        EXPECT_EQ(renderSettings.lightPosition.x, 0.0f) << call;
        EXPECT_EQ(renderSettings.lightDirection.z, 1.0f) << call;
        EXPECT_EQ(renderSettings.renderMethod, 0) << call;
    }
}

TEST_F(SceneCommands, RenderMethodChangesOnlyWhileTheEffectExists) {
    struct Case {
        bool effect;
        const char* call;
        int expected;
    };
    // Fractions are cut towards zero: 1.7 gives 1 and '-0.5' gives 0. Without the effect the call
    // still succeeds but the value stays 0.
    const Case cases[] = {
        {true, "AR.setRenderMethod(1.7)", 1},
        {true, "AR.setRenderMethod('-0.5')", 0},
        {true, "AR.setRenderMethod(2)", 2},
        {false, "AR.setRenderMethod(1.7)", 0},
    };
    for (const Case& c : cases) {
        // Without this reset the 2 stored by the third case would still be there in the fourth,
        // which expects 0.
        renderSettings.renderMethod = 0;
        figureEffectAvailable = c.effect;
        ASSERT_EQ(state.run(c.call), "") << c.call;
        EXPECT_EQ(renderSettings.renderMethod, c.expected) << c.call << " effect " << c.effect;
    }
}

TEST_F(SceneCommands, LightDefaultsKeepTheRenderMethod) {
    renderSettings.lightPosition = {1, 2, 3};
    renderSettings.lightDirection = {4, 5, 6};
    // A value other than the default 0 shows that resetLightDefaults leaves this field alone.
    renderSettings.renderMethod = 1;
    resetLightDefaults();
    EXPECT_EQ(renderSettings.lightPosition.x + renderSettings.lightPosition.y +
                  renderSettings.lightPosition.z,
              0.0f);
    EXPECT_EQ(renderSettings.lightDirection.x, 0.0f);
    EXPECT_EQ(renderSettings.lightDirection.y, 0.0f);
    EXPECT_EQ(renderSettings.lightDirection.z, 1.0f);
    EXPECT_EQ(renderSettings.renderMethod, 1);
}

} // namespace
} // namespace tessivo
