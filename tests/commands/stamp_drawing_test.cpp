/*
 * Draws stamps in a hidden OpenGL window and compares the back buffer, pixel by pixel, with a
 * picture computed on the CPU. A script call on a worker thread queues the stamp; the test's own
 * thread, which holds the GL context, then fills the buffer and draws what is queued. The buffer
 * has to be read before the swap, as its contents are undefined afterwards. Besides ordinary
 * frames the tests cover the loading picture, which keeps its stamps from one presentation to the
 * next, and the GL state that has to be as the caller left it.
 */
#include "platform/stamp/stamp_drawing.h"

#include "tests/assets/asset_test_files.h"
#include "tests/commands/stamp_test_support.h"
#include "tests/script/script_test_support.h"
#include "tests/support/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace tessivo {
namespace {

constexpr int windowWidth = 128;
constexpr int windowHeight = 96;
// Written as 0xRRGGBB with three different channels, so that swapped colours would show.
constexpr std::uint32_t background = 0x204060; // the scene the stamps go over

// A hidden SDL window with a GL 3.3 core context, the test bitmap on disk and the window flag set.
// Skips without a display.
class StampDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp and leaves out the test body, but TearDown still runs.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        glOpen = gl.open("stamp test", windowWidth, windowHeight);
        ASSERT_TRUE(glOpen) << SDL_GetError();
        bitmap = folder.file("stamp.bmp");
        ASSERT_TRUE(test::writeTestBitmap(bitmap));
        setStampWindowAvailable(true);
    }

    void TearDown() override {
        setStampWindowAvailable(false);
        // GL objects can only be released while their context exists; gl is a member and goes
        // after TearDown.
        if (glOpen) {
            releaseStampDrawing();
        }
    }

    // Fills the back buffer as a rendered frame would.
    static void renderScene() {
        // Dividing by 255 gives the fractions that an 8-bit buffer turns back into the same bytes,
        // so the comparison can be exact.
        glClearColor(((background >> 16) & 0xff) / 255.0f, ((background >> 8) & 0xff) / 255.0f,
                     (background & 0xff) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Runs the script line on a thread of its own, as the init worker does, and waits for it.
    std::string runOnWorker(const std::string& code) {
        std::string error;
        std::thread worker([&] { error = lua.run(code); });
        // Joining first makes it valid to read error here, and keeps the Lua state in use by one
        // thread at a time.
        worker.join();
        return error;
    }

    // The path is pasted between single quotes as it is, so it must hold no quote or backslash.
    std::string stretchRect(const StampRect& r) const {
        return "AR.stretchRect('" + bitmap + "', " + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
               std::to_string(r.width) + ", " + std::to_string(r.height) + ")";
    }

    // The back buffer as 0xRRGGBB, row 0 at the top.
    static std::vector<std::uint32_t> readBackBuffer() {
        std::vector<std::uint32_t> bottomUp(windowWidth * windowHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // BGRA bytes read as a little-endian 32-bit number give 0xAARRGGBB; the mask below takes
        // the alpha off.
        glReadPixels(0, 0, windowWidth, windowHeight, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<std::uint32_t> topDown(bottomUp.size());
        for (int y = 0; y < windowHeight; ++y) {
            for (int x = 0; x < windowWidth; ++x) {
                // GL counts rows from the bottom, so row 0 of the result comes from row 95 of the
                // buffer.
                topDown[y * windowWidth + x] = bottomUp[(windowHeight - 1 - y) * windowWidth + x] & 0xffffff;
            }
        }
        return topDown;
    }

    // The picture expected after drawing stamps, in order, over a back buffer filled with base.
    static std::vector<std::uint32_t> expectedPicture(const std::vector<StampRect>& stamps,
                                                      std::uint32_t base) {
        std::vector<std::uint32_t> picture(windowWidth * windowHeight, base);
        // Stamps are painted in list order, so a later one overwrites an earlier one where they
        // overlap.
        for (const StampRect& r : stamps) {
            for (int y = 0; y < windowHeight; ++y) {
                for (int x = 0; x < windowWidth; ++x) {
                    // Pixel centres sample the stretched picture; a negative extent mirrors it.
                    const double u = (x + 0.5 - r.x) / r.width;
                    // For {20, 70, 16, -60} the row y = 69 gives (69.5 - 70) / -60, about 0.008,
                    // so the top of the bitmap lands at the lower edge.
                    const double v = (y + 0.5 - r.y) / r.height;
                    // The upper bounds are left out, which keeps the bitmap column and row below
                    // its width and height.
                    if (u >= 0 && u < 1 && v >= 0 && v < 1) {
                        picture[y * windowWidth + x] =
                            test::bitmapPixel(static_cast<int>(u * test::bitmapWidth),
                                              static_cast<int>(v * test::bitmapHeight));
                    }
                }
            }
        }
        return picture;
    }

    // Number of pixels that differ, and the first of them in the message.
    static ::testing::AssertionResult samePicture(const std::vector<std::uint32_t>& actual,
                                                  const std::vector<std::uint32_t>& expected) {
        int differing = 0;
        std::string first;
        for (int i = 0; i < windowWidth * windowHeight; ++i) {
            // The count goes up for every differing pixel, since the increment is reached only
            // when the colours differ; the text is made for the first one alone.
            if (actual[i] != expected[i] && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): %06x, expected %06x", i % windowWidth,
                              i / windowWidth, actual[i], expected[i]);
                first = text;
            }
        }
        if (differing == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << differing << " pixels differ, " << first;
    }

    test::HiddenGlWindow gl;
    // Stays false when SetUp skips or fails, which tells TearDown that there is no context to
    // release from.
    bool glOpen = false;
    test::TempFolder folder;
    test::CommandState lua;
    std::string bitmap;
};

TEST_F(StampDrawing, StampFromAnotherThreadIsDrawnStretchedOntoItsRectangle) {
    struct Case {
        const char* name;
        std::vector<StampRect> rects;
    };
    // The cut-off stamp runs from x -8 and down to y 106 in a window 96 high. In the case with two
    // stamps the small one does not cover the large one, so both stay queued and their order
    // shows.
    const Case cases[] = {
        {"enlarged 10 times", {{10, 6, 40, 20}}},
        {"shrunk", {{3, 3, 2, 2}}},
        {"cut off at the left and bottom edges", {{-8, 86, 40, 20}}},
        {"mirrored across", {{90, 30, -40, 20}}},
        {"mirrored upside down", {{20, 70, 16, -60}}},
        {"whole window", {{0, 0, windowWidth, windowHeight}}},
        {"later stamps go over earlier ones", {{0, 0, 64, 48}, {32, 24, 8, 8}}},
        {"wholly outside", {{windowWidth, 0, 40, 20}}},
    };
    for (const Case& c : cases) {
        for (const StampRect& r : c.rects) {
            ASSERT_EQ(runOnWorker(stretchRect(r)), "") << c.name;
        }
        renderScene();
        drawPendingStamps(windowWidth, windowHeight);
        EXPECT_TRUE(samePicture(readBackBuffer(), expectedPicture(c.rects, background))) << c.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
        // Ends the case as a real frame ends; the next case expects none of these stamps.
        SDL_GL_SwapWindow(gl.window());
    }
}

TEST_F(StampDrawing, PresentedStampsAreGoneAndAMissingFileDrawsNothing) {
    ASSERT_EQ(runOnWorker(stretchRect({0, 0, 64, 48})), "");
    renderScene();
    drawPendingStamps(windowWidth, windowHeight);
    SDL_GL_SwapWindow(gl.window());
    EXPECT_EQ(queuedStampCount(), 0u);

    ASSERT_EQ(runOnWorker("AR.stretchRect('" + folder.file("missing.bmp") + "', 0, 0, 64, 48)"), "");
    EXPECT_EQ(queuedStampCount(), 0u);
    renderScene();
    drawPendingStamps(windowWidth, windowHeight);
    // Also shows that the stamp presented in the frame before is not drawn again.
    EXPECT_TRUE(samePicture(readBackBuffer(), expectedPicture({}, background)))
        << "the next frame shows the scene alone";
}

TEST_F(StampDrawing, LoadingPictureKeepsEveryStampUntilTheFirstFrame) {
    // The result tells the caller whether there is a new picture to swap in.
    EXPECT_FALSE(drawLoadingStamps(windowWidth, windowHeight)) << "nothing queued: nothing to present";
    const StampRect first{0, 0, 64, 48};
    const StampRect second{80, 50, 20, 10};
    ASSERT_EQ(runOnWorker(stretchRect(first)), "");
    ASSERT_TRUE(drawLoadingStamps(windowWidth, windowHeight));
    SDL_GL_SwapWindow(gl.window());

    ASSERT_EQ(runOnWorker(stretchRect(second)), "");
    renderScene(); // whatever the swap left behind must not show
    ASSERT_TRUE(drawLoadingStamps(windowWidth, windowHeight));
    // The base is black and not the scene colour, so the loading picture clears the buffer itself.
    // The first stamp is expected again although it was already presented, because a swapped
    // buffer cannot be relied on to still hold it.
    EXPECT_TRUE(samePicture(readBackBuffer(), expectedPicture({first, second}, 0x000000)));
    SDL_GL_SwapWindow(gl.window());
    // No stamp has come since the last call, so there is nothing new to present, yet both stay on
    // the loading list.
    EXPECT_FALSE(drawLoadingStamps(windowWidth, windowHeight));
    EXPECT_EQ(loadingStampCount(), 2u);

    // The first regular frame paints over the loading picture.
    renderScene();
    // Nothing is queued here, but the first regular draw still empties the loading list.
    drawPendingStamps(windowWidth, windowHeight);
    EXPECT_EQ(loadingStampCount(), 0u);
    EXPECT_TRUE(samePicture(readBackBuffer(), expectedPicture({}, background)));
}

TEST_F(StampDrawing, CallersStateIsRestoredAndDoesNotHideTheStamp) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // Comes before the states below, since the scissor and the colour mask also limit glClear.
    renderScene();
    // States a renderer may leave behind that would hide or change a plain copy.
    glEnable(GL_SCISSOR_TEST);
    // Each of these would spoil the stamp by itself: the scissor leaves one pixel, GL_NEVER fails
    // every fragment, the blend keeps the old colour, culling drops both faces and the mask lets
    // only green and alpha through.
    glScissor(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    glViewport(5, 5, 10, 10);
    // These two act on texture uploads and not on drawing: they set the step from one row to the
    // next in client memory.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    // Leaves a unit other than 0 active, so that a switch of units during drawing has to be
    // undone.
    glActiveTexture(GL_TEXTURE3);

    const StampRect rect{10, 10, 40, 20};
    ASSERT_EQ(runOnWorker(stretchRect(rect)), "");
    drawPendingStamps(windowWidth, windowHeight);

    struct Flag {
        GLenum name;
        const char* text;
    };
    for (const Flag& flag : {Flag{GL_SCISSOR_TEST, "scissor"}, Flag{GL_DEPTH_TEST, "depth"},
                             Flag{GL_BLEND, "blend"}, Flag{GL_CULL_FACE, "cull"}}) {
        EXPECT_TRUE(glIsEnabled(flag.name)) << flag.text;
    }
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE3);
    // This query answers for the active unit, so it relies on unit 3 being active, as checked just
    // before.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), vertexArray);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 8);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &value);
    EXPECT_EQ(value, 3);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The sum of 5, 5, 10 and 10 from the glViewport call above.
    EXPECT_EQ(viewport[0] + viewport[1] + viewport[2] + viewport[3], 30);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0]);
    EXPECT_TRUE(mask[1]);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glReadPixels takes no notice of scissor, depth test or blending, so the whole buffer can be
    // compared while they are still on.
    EXPECT_TRUE(samePicture(readBackBuffer(), expectedPicture({rect}, background)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteTextures(1, &texture);
}

} // namespace
} // namespace tessivo
