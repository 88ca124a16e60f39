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

// A picture size a device can deliver.
struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The picture sizes /dev/video<index> offers in any of its pixel formats (stepwise ranges as their
// smallest, largest and a few steps between); empty when it does not say.
std::vector<FrameSize> listFrameSizes(int index);

// The size of sizes nearest to width x height (least squared difference of width and height; on a
// tie the larger); width x height itself when sizes is empty.
FrameSize nearestFrameSize(const std::vector<FrameSize>& sizes, int width, int height);

// The devices under folder that can capture video, in ascending index order. Nodes that are no
// capture devices (metadata nodes, output-only devices) and nodes that cannot be opened are left out.
std::vector<VideoDeviceInfo> listVideoCaptureDevices(const char* folder = "/dev");

} // namespace tessivo
