#include "platform/capture/video_devices.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tessivo {
namespace {

// The N of a "videoN" file name, or -1.
int videoNodeIndex(const std::string& fileName) {
    const std::string prefix = "video";
    if (fileName.rfind(prefix, 0) != 0 || fileName.size() == prefix.size() ||
        fileName.size() > prefix.size() + 6) {
        return -1;
    }
    int index = 0;
    for (std::size_t i = prefix.size(); i < fileName.size(); ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') {
            return -1;
        }
        index = index * 10 + (fileName[i] - '0');
    }
    return index;
}

// The card name of a capture node, or empty when the node is no video capture device.
std::string captureCardName(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    v4l2_capability capability{};
    const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    ::close(fd);
    if (!queried) {
        return {};
    }
    // device_caps describes this node; capabilities the whole physical device.
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) {
        return {};
    }
    const char* card = reinterpret_cast<const char*>(capability.card);
    return std::string(card, strnlen(card, sizeof capability.card));
}

} // namespace

std::vector<VideoDeviceInfo> listVideoCaptureDevices(const char* folder) {
    std::vector<VideoDeviceInfo> devices;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const int index = videoNodeIndex(entry.path().filename().string());
        if (index < 0) {
            continue;
        }
        std::string name = captureCardName(entry.path().string());
        if (!name.empty()) {
            devices.push_back({index, std::move(name)});
        }
    }
    std::sort(devices.begin(), devices.end(),
              [](const VideoDeviceInfo& a, const VideoDeviceInfo& b) { return a.index < b.index; });
    return devices;
}

} // namespace tessivo
