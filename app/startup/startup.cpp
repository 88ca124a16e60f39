#include "app/startup/startup.h"

#include "app/config/config.h"
#include "platform/event_log/event_log.h"
#include "app/frame_cycle/frame_cycle.h"
#include "app/lifecycle/lifecycle.h"
#include "app/startup/camera_list.h"
#include "platform/framework/framework.h"
#include "platform/message_box/message_box.h"

#include <unistd.h>

#include <cstdio>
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
    if (chdir(workingDirectory->c_str()) != 0) {
        // Not fatal: the current directory then stays the scene folder.
    }

    setRunConfig(readConfig("config.lua", true));
    const AppConfig& config = runConfig();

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
    createWindow("Tessivo", -1, -1, config.windowWidth, config.windowHeight);
    createDevice(0, config.windowed, config.windowWidth, config.windowHeight, isDeviceAcceptable,
                 modifyDeviceSettings, nullptr);
    runMainLoop();

    writeLog("Application exit gracefully\n", false);
    return getExitCode();
}

} // namespace tessivo
