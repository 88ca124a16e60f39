#pragma once
// A V4L2 webcam read by OpenCV's videoio on a capture thread of its own.
#include "platform/capture/capture_device.h"

#include <memory>

namespace tessivo {

// Opens /dev/video<index> through OpenCV's V4L2 backend, asks for width x height (no frame rate)
// and waits for the first frame, whose size is the size in effect. Returns null when the device
// cannot be opened or delivers no frame. The returned source keeps capturing until destroyed.
std::unique_ptr<CaptureDevice> openWebcam(int index, int width, int height);

} // namespace tessivo
