#include "app/startup/startup.h"

#include "app/config/config.h"
#include "platform/event_log/event_log.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/lifecycle/lifecycle.h"
#include "app/startup/camera_list.h"
#include "app/startup/command_line.h"
#include "platform/framework/framework.h"
#include "model/untextured_subsets.h"
#include "platform/message_box/message_box.h"
#include "tracking/tracking_context.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace tessivo {
namespace {

void doNothingOnFrameMove(double, float, void*) {}

// The scene folder: the first argument when it names one (or is no switch), else the current
// directory. None when the current directory cannot be read into 260 bytes.
std::optional<std::string> pickWorkingDirectory(const CommandLine& line) {
    if (line.scene != SceneChoice::currentDirectory) {
        return line.scenePath;
    }
    char buffer[260];
    if (!getcwd(buffer, sizeof buffer)) {
        return std::nullopt;
    }
    return std::string(buffer);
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
    const CommandLine line = readCommandLine(argc, argv);
    if (line.helpRequested) {
        std::fputs(viewerUsageText, stdout);
        return 0;
    }
    // Scripted runs must never wait on a box, not even on the log's own warning before the
    // framework reads its switches.
    if (parseFrameworkSwitches(argc, argv).noErrorMessageBoxes) {
        setMessageBoxesSuppressed(true);
    }
    writeLog("CATS: How are you gentlemen !!\n");

    const std::optional<std::string> workingDirectory = pickWorkingDirectory(line);
    if (!workingDirectory || workingDirectory->size() > maxWorkingDirectoryBytes) {
        return 0;
    }
    if (line.scene == SceneChoice::notAFolder) {
        // Running the current directory instead would show some other scene, or none, silently.
        reportProblem("'" + line.scenePath + "' is not a folder; the first argument names the scene folder "
                      "(tessivo --help)");
        writeLog("Application exit gracefully\n", false);
        return exitCodeNoDevice;
    }
    if (chdir(workingDirectory->c_str()) != 0) {
        // A folder that cannot be entered (no permission): the current directory stays the scene.
        reportProblem("cannot change to the scene folder " + *workingDirectory + ": " + std::strerror(errno) +
                      " (looking in " + currentDirectoryText() + " instead)");
    }

    setRunConfig(readConfig("config.lua", true));
    const AppConfig& config = runConfig();
    trackingContext().stablePoses = config.stablePoses;
    trackingContext().refineMarkers = config.refineMarkers;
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
