#include "app/startup/startup.h"

#include "app/config/config.h"
#include "platform/event_log/event_log.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/lifecycle/lifecycle.h"
#include "app/startup/camera_list.h"
#include "platform/framework/framework.h"
#include "model/untextured_subsets.h"
#include "platform/message_box/message_box.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace tessivo {
namespace {

void doNothingOnFrameMove(double, float, void*) {}

// The scene folder: the first argument when exactly two follow the program name, else the
// current directory. None when the current directory cannot be read into 260 bytes.
std::optional<std::string> pickWorkingDirectory(int argc, char** argv) {
    if (argc == 3) {
        return std::string(argv[1]);
    }
    char buffer[260];
    if (!getcwd(buffer, sizeof buffer)) {
        return std::nullopt;
    }
    return std::string(buffer);
}

bool looksLikeSwitch(const std::string& argument) {
    return !argument.empty() && argument[0] == '-';
}

std::string currentDirectoryText() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("the current folder");
}

// A window needs a positive size; config.lua's resolution (or screenX, screenY) may give none,
// and the run would then end without a word.
void reportUnusableWindowSize(const AppConfig& config) {
    const FrameworkSwitches& switches = frameworkSwitches();
    const int width = switches.width > 0 ? switches.width : config.windowWidth;
    const int height = switches.height > 0 ? switches.height : config.windowHeight;
    if (width > 0 && height > 0) {
        return;
    }
    reportProblem("the window size " + std::to_string(width) + " x " + std::to_string(height) +
                  " is not usable: config.lua's resolution (or screenX and screenY) must give a width and "
                  "a height above 0");
}

} // namespace

int runApplication(int argc, char** argv) {
    // Scripted runs must never wait on a box, not even on the log's own warning before the
    // framework reads its switches.
    if (parseFrameworkSwitches(argc, argv).noErrorMessageBoxes) {
        setMessageBoxesSuppressed(true);
    }
    writeLog("CATS: How are you gentlemen !!\n");

    const std::optional<std::string> workingDirectory = pickWorkingDirectory(argc, argv);
    if (!workingDirectory || workingDirectory->size() > maxWorkingDirectoryBytes) {
        return 0;
    }
    if (chdir(workingDirectory->c_str()) != 0 && !looksLikeSwitch(*workingDirectory)) {
        // Not fatal: the current directory then stays the scene folder. But a mistyped folder
        // would otherwise show only a failed script load. (Two switches alone are no folder.)
        reportProblem("cannot change to the scene folder " + *workingDirectory + ": " + std::strerror(errno) +
                      " (looking in " + currentDirectoryText() + " instead)");
    }

    setRunConfig(readConfig("config.lua", true));
    const AppConfig& config = runConfig();
    setDrawUntexturedSubsets(config.drawUntextured);

    setDeviceCreatedCallback(onDeviceCreated, nullptr);
    setDeviceResetCallback(onDeviceReset, nullptr);
    setDeviceLostCallback(onDeviceLost, nullptr);
    setDeviceDestroyedCallback(onDeviceDestroyed, nullptr);
    setMessageCallback(onWindowMessage, nullptr);
    setFrameRenderCallback(onFrameRender, nullptr);
    setFrameMoveCallback(doNothingOnFrameMove, nullptr);

    initFramework(argc, argv, true, true, false, true);
    if (listCamerasRequested()) {
        printCameraNames();
        writeLog("Application exit gracefully\n", false);
        return 0;
    }
    setCursorSettings(true, true);
    reportUnusableWindowSize(config);
    createWindow("Tessivo", -1, -1, config.windowWidth, config.windowHeight);
    createDevice(0, config.windowed, config.windowWidth, config.windowHeight, isDeviceAcceptable,
                 modifyDeviceSettings, nullptr);
    runMainLoop();

    writeLog("Application exit gracefully\n", false);
    return getExitCode();
}

} // namespace tessivo
