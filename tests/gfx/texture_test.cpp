/*
 * Checks how textures are created and locked on the CPU side, using only the fields of the
 * returned texture, with no window or drawing. Sizes, level counts and byte offsets are compared
 * with hand-computed values. Failures show up as negative results or as a null reference,
 * depending on the call.
 */
#include "platform/gfx/texture.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace tessivo {
namespace {

TEST(GfxTexture, LockGivesLevelZeroOnceAtATime) {
    GfxTextureRef texture = createTexture(5, 3, true);
    ASSERT_TRUE(texture);
    // Halving 5 x 3 down to a single texel gives 5 x 3, 2 x 1 and 1 x 1.
    EXPECT_EQ(texture->levels, 3);
    GfxLockedRect rect;
    ASSERT_EQ(lockTexture(*texture, rect), S_OK);
    EXPECT_EQ(rect.pitch, 20);
    rect.bits[rect.pitch * 2 + 4 * 4] = 77; // last texel of the last row
    GfxLockedRect again;
    EXPECT_LT(lockTexture(*texture, again), 0);
    EXPECT_EQ(unlockTexture(*texture), S_OK);
    EXPECT_LT(unlockTexture(*texture), 0);
    // The write went to byte 2 * 20 + 4 * 4 = 56, and must be found at the same offset in the
    // texture's own pixels.
    EXPECT_EQ(texture->pixels[2 * 20 + 16], 77);
    EXPECT_TRUE(texture->dirty);
}

TEST(GfxTexture, RenderTargetsCannotBeLocked) {
    GfxTextureRef target = createRenderTargetTexture(512, 512);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->format, GfxTextureFormat::R32F);
    EXPECT_EQ(target->levels, 1);
    GfxLockedRect rect;
    EXPECT_LT(lockTexture(*target, rect), 0);
}

TEST(GfxTexture, BadSizesMakeNoTexture) {
    EXPECT_EQ(createTexture(0, 4, false), nullptr);
    EXPECT_EQ(createTexture(4, -1, false), nullptr);
    EXPECT_EQ(createRenderTargetTexture(0, 0), nullptr);
    const std::uint8_t pixels[16] = {};
    EXPECT_EQ(createTextureFromPixels(pixels, 2, 2, 4, false), nullptr); // stride shorter than a row
}

// An image file becomes a texture with its top row first.
TEST(GfxTexture, FileInMemoryKeepsTheTopRowFirst) {
    cv::Mat picture(2, 2, CV_8UC3, cv::Scalar(0, 0, 0));
    picture.at<cv::Vec3b>(0, 0) = cv::Vec3b(255, 0, 0); // top-left blue
    picture.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 255); // bottom-right red
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", picture, png));
    GfxTextureRef texture;
    ASSERT_EQ(createTextureFromFileInMemory(png.data(), png.size(), false, texture), S_OK);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixels[0], 255);  // blue byte of the top-left texel
    // Texel 3 starts at byte 12, and red is the third byte of blue-green-red order, hence 14.
    EXPECT_EQ(texture->pixels[14], 255); // red byte of the bottom-right texel
    EXPECT_EQ(texture->pixels[2], 0);

    const std::uint8_t garbage[] = {1, 2, 3, 4, 5};
    EXPECT_LT(createTextureFromFileInMemory(garbage, sizeof(garbage), true, texture), 0);
    // The reference still held the PNG's texture, so a failed load must clear it.
    EXPECT_EQ(texture, nullptr);
}

} // namespace
} // namespace tessivo
