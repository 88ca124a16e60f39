#pragma once
// The session's camera: opened by the name the script gives (with the fallback to the first camera
// that opens), its newest frame, and its clock, which follows the framework's frame time.
#include <cstdint>
#include <optional>
#include <string>

namespace tessivo {

// One camera frame: width x height pixels of blue, green, red, rows bottom-up. The pixels belong to
// the camera and stay valid until the next grab or the close.
struct CameraPicture {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Opens the camera called name at width x height, else the first camera that opens, with the setup
// lines in the event log. When none opens, logs the failure, shows the
// "利用可能なカメラが見つかりませんでした" box and returns false.
bool openSessionCamera(const std::string& name, int width, int height);

// The newest frame of the open camera; none without one.
std::optional<CameraPicture> grabSessionFrame();

// Moves the camera's clock on by a frame's elapsed seconds (clips follow it).
void advanceSessionCamera(float elapsedSeconds);

// Closes the camera if one is open.
void closeSessionCamera();

} // namespace tessivo
