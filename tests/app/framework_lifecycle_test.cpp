// The framework's callback order over a real window and GL context.
#include "platform/framework/framework.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivo {
namespace {

// What the callbacks saw, in order, and what they are told to do.
struct Recorder {
    // The tests compare this list as a whole, so a missing, extra or misplaced callback fails
    // them.
    std::vector<std::string> calls;
    HRESULT createdResult = S_OK;
    bool acceptDevice = true;
    bool shutdownInsideCreated = false;
    int resetWidth = 0;
    SDL_Keycode keyAfterFirstFrame = SDLK_UNKNOWN; // pressed once the first frame is drawn
    Uint16 keyModifiers = KMOD_NONE;
};
// The callbacks are plain functions registered with a null context, so they share this one object.
// It has to be reset before each run, or calls from an earlier run would stay in the list.
Recorder recorder;

HRESULT created(Device* device, void*) {
    recorder.calls.push_back(device ? "created" : "created(null)");
    // Shuts the framework down from within its own callback and notes whether the device is still
    // reachable afterwards, since the caller is still using it at this point.
    if (recorder.shutdownInsideCreated) {
        shutdownFramework(0);
        recorder.calls.push_back(getDevice() ? "device still there" : "device gone");
    }
    return recorder.createdResult;
}
HRESULT reset(Device* device, void*) {
    recorder.calls.push_back("reset");
    recorder.resetWidth = device->backBufferWidth;
    return S_OK;
}
void lost(void*) {
    recorder.calls.push_back("lost");
}
void destroyed(void*) {
    recorder.calls.push_back("destroyed");
}
std::intptr_t message(SDL_Window*, const WindowMessage& m, bool&, void*) {
    // Other window messages are left out of the list, because their number and order depend on the
    // window system.
    if (m.code == MessageCode::destroy) {
        recorder.calls.push_back("destroy message");
    }
    return 0;
}

// A key press as the window system delivers it.
void pressKey(SDL_Keycode key, Uint16 modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // The event carries the id of the framework's own window, as a real key press in that window
    // would.
    event.key.windowID = SDL_GetWindowID(getWindow());
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    // The event is only queued here; the framework handles it when it next takes events from SDL.
    // SDL_PushEvent returns 1 when the event was added, 0 when a filter dropped it.
    EXPECT_EQ(SDL_PushEvent(&event), 1);
}

void render(Device*, double, float, void*) {
    recorder.calls.push_back("render");
    if (recorder.keyAfterFirstFrame != SDLK_UNKNOWN) {
        pressKey(recorder.keyAfterFirstFrame, recorder.keyModifiers);
        // Cleared so that the key is pressed once. Otherwise the second frame would press it
        // again, and a toggle such as the tracking view would end up where it began.
        recorder.keyAfterFirstFrame = SDLK_UNKNOWN;
    }
}

bool acceptable(const DeviceCaps& caps, PixelFormat, PixelFormat, bool, void*) {
    // The capabilities are folded into the recorded text, so a comparison with "asked (3.0 caps)"
    // also demands shader level 3 and float render targets from the real device.
    recorder.calls.push_back(caps.vertexShaderMajor >= 3 && caps.floatRenderTargets ? "asked (3.0 caps)"
                                                                                    : "asked");
    return recorder.acceptDevice;
}

// Registers the recording callbacks and opens a window, but leaves createDevice to the tests,
// because they differ in the acceptance callback and in what the recorder tells the callbacks to
// do.
class FrameworkLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        TESSIVO_REQUIRE_DISPLAY();
        recorder = Recorder{};
        setDeviceCreatedCallback(created, nullptr);
        setDeviceResetCallback(reset, nullptr);
        setDeviceLostCallback(lost, nullptr);
        setDeviceDestroyedCallback(destroyed, nullptr);
        setMessageCallback(message, nullptr);
        setFrameRenderCallback(render, nullptr);
        // Two frames end the main loop without anyone closing the window, which is why a full run
        // shows two render calls.
        const char* argv[] = {"test", "-quitafterframe:2", "-noerrormsgboxes"};
        ASSERT_TRUE(initFramework(3, argv));
        ASSERT_TRUE(createWindow("Tessivo test", -1, -1, 160, 120));
    }
    // Also runs after tests whose main loop has already taken everything down, so
    // shutdownFramework has to bear being called again.
    void TearDown() override { shutdownFramework(0); }
};

TEST_F(FrameworkLifecycle, RunCreatesResetsRendersAndTearsDownInOrder) {
    ASSERT_TRUE(createDevice(0, true, 160, 120, acceptable, nullptr, nullptr));
    // Already set before the main loop starts: createDevice itself calls acceptable, created and
    // reset before it returns.
    EXPECT_EQ(recorder.resetWidth, 160);
    ASSERT_NE(getDevice(), nullptr);
    EXPECT_TRUE(getDevice()->caps.depthZeroToOne);
    runMainLoop();
    // The test makes no shutdown call of its own: runMainLoop destroys both device and window
    // before it returns, so neither may be used after it.
    EXPECT_EQ(getDevice(), nullptr);
    EXPECT_EQ(getWindow(), nullptr);
    EXPECT_EQ(getExitCode(), 0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"asked (3.0 caps)", "created", "reset", "render",
                                                        "render", "lost", "destroyed", "destroy message"}));
}

TEST_F(FrameworkLifecycle, ResetAndFullScreenToggleLoseBeforeResetting) {
    ASSERT_TRUE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
    resetDevice();
    toggleFullScreen();
    toggleFullScreen();
    // The first toggle goes to full screen and the second comes back, so the settings must say
    // windowed again.
    EXPECT_TRUE(getDeviceSettings().windowed);
    shutdownFramework(0);
    // The first reset belongs to creation. resetDevice and the two toggles then add one lost and
    // reset pair each, three in all, and the shutdown adds the last lost before destroyed.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"created", "reset", "lost", "reset", "lost", "reset", "lost", "reset",
                                        "lost", "destroyed", "destroy message"}));
}

TEST_F(FrameworkLifecycle, FailedCreationLeavesNoDeviceAndNoDestroyedCall) {
    recorder.createdResult = E_FAIL;
    EXPECT_FALSE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
    EXPECT_EQ(getDevice(), nullptr);
    runMainLoop(); // returns at once without a device
    EXPECT_EQ(getExitCode(), exitCodeNoDevice);
    // A created callback that fails is followed by neither reset, lost nor destroyed, so it has to
    // clean up whatever it made before failing. The window still goes, hence the destroy message.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"created", "destroy message"}));
}

TEST_F(FrameworkLifecycle, RejectedDeviceIsNeverCreated) {
    recorder.acceptDevice = false;
    EXPECT_FALSE(createDevice(0, true, 160, 120, acceptable, nullptr, nullptr));
    EXPECT_EQ(getExitCode(), exitCodeNoDevice);
    // No destroy message is expected, because nothing has closed the window yet; that is left to
    // TearDown.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"asked (3.0 caps)"}));
}

TEST_F(FrameworkLifecycle, ShutdownInsideCreationWaitsForTheCallbackToReturn) {
    recorder.shutdownInsideCreated = true;
    // Creation counts as successful although the device is gone on return, so a true result alone
    // does not mean that getDevice gives a device.
    EXPECT_TRUE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
    EXPECT_EQ(getDevice(), nullptr);
    runMainLoop();
    // The shutdown is put off until the callback returns, so the device is still there inside it.
    // No reset has happened by then, and so no lost comes before destroyed.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"created", "device still there", "destroyed", "destroy message"}));
}

TEST_F(FrameworkLifecycle, HotKeys) {
    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 modifiers;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // Esc asks the window to close: no second frame.
        {"escape",
         SDLK_ESCAPE,
         KMOD_NONE,
         {"created", "reset", "render", "lost", "destroyed", "destroy message"}},
        // Alt+Enter switches to full screen: lost, then reset, then the frames go on.
        {"altEnter",
         SDLK_RETURN,
         KMOD_LALT,
         {"created", "reset", "render", "lost", "reset", "render", "lost", "destroyed", "destroy message"}},
        // Enter alone is no hot key.
        {"enter",
         SDLK_RETURN,
         KMOD_NONE,
         {"created", "reset", "render", "render", "lost", "destroyed", "destroy message"}},
    };
    for (const Case& c : cases) {
        // Empties the list for this case. The callbacks are not registered again: those from SetUp
        // stay in force through the shutdown and the new initFramework.
        recorder = Recorder{};
        const char* argv[] = {"test", "-quitafterframe:2", "-noerrormsgboxes"};
        ASSERT_TRUE(initFramework(3, argv));
        // The first case uses the window from SetUp; that case's main loop destroys it, so the
        // later ones must open their own.
        if (!getWindow()) {
            ASSERT_TRUE(createWindow("Tessivo test", -1, -1, 160, 120));
        }
        ASSERT_TRUE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
        recorder.keyAfterFirstFrame = c.key;
        recorder.keyModifiers = c.modifiers;
        runMainLoop();
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
    }
}

TEST_F(FrameworkLifecycle, TheTKeyTurnsTheTrackingViewOnAndOff) {
    struct Case {
        const char* switchText; // "" for none
        Uint16 modifiers;
        bool shownAfter;
    };
    // The key flips whatever the switch set: off becomes on, on becomes off. With Ctrl held it is
    // no hot key, so the third case stays off.
    const Case cases[] = {{"", KMOD_NONE, true}, {"-trackingview", KMOD_NONE, false}, {"", KMOD_LCTRL, false}};
    for (const Case& c : cases) {
        recorder = Recorder{};
        const char* argv[] = {"test", "-quitafterframe:2", "-noerrormsgboxes", c.switchText};
        // The empty text is kept out by the argument count: 3 without a switch, 4 with one.
        ASSERT_TRUE(initFramework(c.switchText[0] ? 4 : 3, argv));
        EXPECT_EQ(trackingViewShown(), c.switchText[0] != '\0') << c.switchText;
        if (!getWindow()) {
            ASSERT_TRUE(createWindow("Tessivo test", -1, -1, 160, 120));
        }
        ASSERT_TRUE(createDevice(0, true, 160, 120, nullptr, nullptr, nullptr));
        recorder.keyAfterFirstFrame = SDLK_t;
        recorder.keyModifiers = c.modifiers;
        runMainLoop();
        // Read after the main loop has taken the device and window down, so the setting has to
        // outlast them.
        EXPECT_EQ(trackingViewShown(), c.shownAfter) << c.switchText << " " << c.modifiers;
    }
}

} // namespace
} // namespace tessivo
