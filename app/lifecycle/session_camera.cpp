#include "app/lifecycle/session_camera.h"

#include "app/event_log/event_log.h"
#include "platform/message_box/message_box.h"

namespace tessivo {
namespace {
bool tryOpen(const std::string*, int, int) { return false; }
} // namespace

bool openSessionCamera(const std::string& name, int width, int height) {
    writeLog("SETUP: Setting up specified device\n");
    writeLog("SETUP: ");
    writeLog(name.c_str());
    writeLog("\n");
    if (!tryOpen(&name, width, height)) {
        writeLog("INFO: Try another devices....\n");
        if (!tryOpen(nullptr, width, height)) {
            writeLog("ERROR: Failed to setup capture device\n");
            showMessageBox("Error", "利用可能なカメラが見つかりませんでした");
            return false;
        }
    }
    writeLog("INFO: Succeed to setup capture device\n\n");
    return true;
}

std::optional<CameraPicture> grabSessionFrame() { return std::nullopt; }

void closeSessionCamera() {}

} // namespace tessivo
