#pragma once
// The V4L2 video capture devices of the machine (/dev/videoN).
#include <string>
#include <vector>

namespace tessivo {

// A capture device: N of /dev/videoN (OpenCV's V4L2 index) and the card name its driver reports.
struct VideoDeviceInfo {
    int index = -1;
    std::string cardName;
};

// The devices under folder that can capture video, in ascending index order. Nodes that are no
// capture devices (metadata nodes, output-only devices) and nodes that cannot be opened are left out.
std::vector<VideoDeviceInfo> listVideoCaptureDevices(const char* folder = "/dev");

} // namespace tessivo
