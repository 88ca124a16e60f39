#pragma once
// Conversion of OpenCV's top-down pictures into the kit's bottom-up BGR layout.
#include "platform/capture/capture_device.h"

#include <opencv2/core.hpp>

namespace tessivo {

// Fills out from a top-down 8-bit picture of 1, 3 (BGR) or 4 (BGRA) channels, rows flipped to
// bottom-up and packed. Returns false, leaving out unchanged, for an empty or unsupported picture.
bool storeBottomUp(const cv::Mat& topDown, CapturePicture& out);

} // namespace tessivo
