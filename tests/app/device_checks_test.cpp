/*
 * Feeds hand-made capability records straight to isDeviceAcceptable and modifyDeviceSettings, so
 * neither test opens a window or needs a GL context. The first test covers refusal and its
 * message, the second the fallback to software vertex processing.
 */
#include "app/lifecycle/lifecycle.h"
#include "platform/message_box/message_box.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

TEST(DeviceChecks, AcceptsOnlyBackBuffersThatBlendBothWays) {
    // With message boxes suppressed, the refusal text goes to standard error, where CaptureStderr
    // picks it up, and no dialog holds up the run.
    setMessageBoxesSuppressed(true);
    struct Case {
        bool asTexture;
        bool asRenderTarget;
        bool accepted;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        DeviceCaps caps;
        caps.backBufferBlendsAsTexture = c.asTexture;
        caps.backBufferBlendsAsRenderTarget = c.asRenderTarget;
        ::testing::internal::CaptureStderr();
        const bool accepted =
            isDeviceAcceptable(caps, PixelFormat::x8r8g8b8, PixelFormat::a8r8g8b8, true, nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(accepted, c.accepted);
        // The message must appear exactly when the device is refused: an accepted device that
        // still printed it would fail here too.
        EXPECT_EQ(err.find("ハードウェアがサポートされていません") != std::string::npos, !c.accepted) << err;
    }
}

TEST(DeviceChecks, WeakDevicesGetSoftwareVertexProcessing) {
    struct Case {
        bool hardwareTransform;
        int vsMajor;
        int vsMinor;
        bool software;
    };
    // Vertex shader 1.1 is the lowest level that stays in hardware: 1.1 passes and 1.0 falls back.
    // Level 3.0 also falls back when hardware transform is missing.
    const Case cases[] = {{true, 3, 0, false},
                          {true, 1, 1, false},
                          {true, 1, 0, true},
                          {false, 3, 0, true},
                          {true, 0, 0, true}};
    for (const Case& c : cases) {
        DeviceCaps caps;
        caps.hardwareTransformAndLighting = c.hardwareTransform;
        caps.vertexShaderMajor = c.vsMajor;
        caps.vertexShaderMinor = c.vsMinor;
        DeviceSettings settings;
        settings.backBufferWidth = 320;
        settings.backBufferHeight = 240;
        EXPECT_TRUE(modifyDeviceSettings(settings, caps, nullptr));
        EXPECT_EQ(settings.softwareVertexProcessing, c.software) << c.vsMajor << "." << c.vsMinor;
        EXPECT_EQ(settings.backBufferWidth, 320);
    }
}

} // namespace
} // namespace tessivo
