#pragma once
// The camera of a session: a webcam chosen by its friendly name, the first webcam that opens, or a
// clip ("clip:PATH") standing in for one. Pictures are 24-bit BGR in bottom-up rows.
#include "platform/capture/capture_device.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessivo {

// The open camera.
struct CaptureSource {
    std::unique_ptr<CaptureDevice> device;
    int deviceIndex = -1;      // V4L2 index of a webcam; -1 for a clip
    double clockSeconds = 0.0; // framework time since opening, advanced by the frame cycle
    bool stopNoticed = false;  // the log said that the camera stopped delivering
};

// With a name: a "clip:PATH[@RATE]" clip, or the first webcam whose friendly name (the driver's
// card name) equals the name exactly, set up at width x height. Without a name: the first webcam,
// in enumeration order, that sets up. Returns the source (owned by the caller) or null.
std::unique_ptr<CaptureSource> openCamera(const std::optional<std::string>& name, int width, int height);

// The newest picture of the source, or null when there is no source. The size in effect is the
// picture's width x height, which may differ from the size asked for. Owned by the source; valid
// until the next grab, advanceCameraClock's following grab, or closeCamera. When the camera stops
// delivering, the last picture stays and the event log gets one line; another when it is back.
const CapturePicture* grabFrame(CaptureSource* source);

// Moves the source's clock on by the frame's elapsed seconds; the frame cycle calls it once per
// frame after the picture was used, so presented frame N shows clip frame N at a constant frame
// time equal to the clip's frame interval. No-op without source.
void advanceCameraClock(CaptureSource* source, double seconds);

// Stops the device and empties source.
void closeCamera(std::unique_ptr<CaptureSource>& source);

// Friendly names of the webcams found, in enumeration order (for -listcameras).
std::vector<std::string> listCameraNames();

} // namespace tessivo
