#include "platform/gfx/sprite.h"
#include "tests/support/gl_test_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace tessivo {
namespace {

class GfxSpriteTest : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(loadSprite(device, sprite), S_OK);
    }
    void releaseGpuObjects() override {
        texture.reset();
        unloadSprite(sprite);
    }
    // Clears to blue, draws texture with the sprite at the window's top-left and reads the window.
    std::vector<std::uint32_t> drawAtTopLeft() {
        clear(device, kClearTarget | kClearZBuffer, 0x000000FFu, 1.0f, 0);
        EXPECT_EQ(beginScene(device), S_OK);
        EXPECT_EQ(spriteBegin(sprite, 0), S_OK);
        EXPECT_EQ(spriteDraw(sprite, *texture, Vec3{0, 0, 1}, 0xFFFFFFFFu), S_OK);
        EXPECT_EQ(spriteEnd(sprite), S_OK);
        endScene(device);
        return readBackBuffer();
    }
    struct PixelCase {
        int x, y;
        std::uint32_t rgb;
    };
    static void expectPixels(const std::vector<std::uint32_t>& picture, std::initializer_list<PixelCase> cases) {
        for (const PixelCase& c : cases) {
            EXPECT_EQ(GlTest::rgbAt(picture, c.x, c.y), c.rgb) << "pixel " << c.x << "," << c.y;
        }
    }
    GfxSprite sprite;
    GfxTextureRef texture;
};

// A 64 x 48 texture filled through a lock, red in its top-left 32 x 24 quarter and green elsewhere,
// lands unscaled at the window's top-left over a blue clear.
TEST_F(GfxSpriteTest, DrawsTheTextureUnscaledAtTheTopLeft) {
    texture = createTexture(64, 48, true);
    GfxLockedRect rect;
    ASSERT_EQ(lockTexture(*texture, rect), S_OK);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t colour = (x < 32 && y < 24) ? 0x00FF0000u : 0x0000FF00u;
            std::memcpy(rect.bits + y * rect.pitch + x * 4, &colour, 4);
        }
    }
    unlockTexture(*texture);
    // Blending left on by an earlier pass must not make the texture's alpha of 0 show through.
    setRenderState(device, GfxRenderState::AlphaBlendEnable, 1);
    setRenderState(device, GfxRenderState::SrcBlend, kBlendSrcAlpha);
    setRenderState(device, GfxRenderState::DestBlend, kBlendInvSrcAlpha);
    expectPixels(drawAtTopLeft(), {
                                      {0, 0, 0xFF0000},
                                      {31, 23, 0xFF0000},
                                      {32, 0, 0x00FF00},
                                      {0, 24, 0x00FF00},
                                      {63, 47, 0x00FF00},
                                      {64, 0, 0x0000FF},
                                      {0, 48, 0x0000FF},
                                      {127, 95, 0x0000FF},
                                  });
}

// The camera background's path: red-green-blue-unused rows, bottom row first and padded to a wider stride,
// streamed into a texture twice (the second picture replaces the first at the same size) and shown
// upright and unscaled.
TEST_F(GfxSpriteTest, StreamedBottomUpRowsShowUpright) {
    texture = createStreamedTexture(64, 48);
    ASSERT_TRUE(texture);
    GfxLockedRect rect;
    EXPECT_LT(lockTexture(*texture, rect), 0); // no CPU pixels to lock
    const std::size_t stride = 66 * 4;
    std::vector<std::uint8_t> rows(stride * 48, 0x55);
    for (int pictureColour = 0; pictureColour < 2; ++pictureColour) {
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Row y of the buffer is row 47 - y of the picture. The top-left quarter is red (then
                // white on the second fill), the rest green.
                const bool topLeft = x < 32 && (47 - y) < 24;
                std::uint8_t* p = rows.data() + stride * static_cast<std::size_t>(y) + 4 * x;
                p[0] = topLeft ? 255 : 0;
                p[1] = topLeft ? (pictureColour == 1 ? 255 : 0) : 255;
                p[2] = topLeft && pictureColour == 1 ? 255 : 0;
            }
        }
        ASSERT_EQ(updateStreamedTexture(*texture, rows.data(), stride, true), S_OK);
    }
    expectPixels(drawAtTopLeft(), {
                                      {0, 0, 0xFFFFFF},
                                      {31, 23, 0xFFFFFF},
                                      {32, 0, 0x00FF00},
                                      {0, 24, 0x00FF00},
                                      {63, 47, 0x00FF00},
                                      {64, 0, 0x0000FF},
                                      {0, 48, 0x0000FF},
                                  });
    EXPECT_LT(updateStreamedTexture(*texture, rows.data(), 63 * 4, true), 0); // stride under a row
}

TEST_F(GfxSpriteTest, DrawOutsideBeginFails) {
    texture = createTexture(4, 4, false);
    EXPECT_LT(spriteDraw(sprite, *texture, Vec3{0, 0, 1}, 0xFFFFFFFFu), 0);
    EXPECT_LT(spriteEnd(sprite), 0);
    EXPECT_EQ(spriteBegin(sprite, 0), S_OK);
    EXPECT_LT(spriteBegin(sprite, 0), 0);
}

} // namespace
} // namespace tessivo
