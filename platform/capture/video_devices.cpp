/*
 * Asks Linux video nodes through V4L2 which capture devices exist and what picture sizes they
 * offer, and picks the size closest to a wanted one. listVideoCaptureDevices filters a folder's
 * entries by file name and then by the opened node's capabilities; the index it reports is what
 * listFrameSizes turns back into a /dev/video path. Each query opens and closes its own
 * descriptor, and nothing is kept between calls. A node that cannot be opened or queried is
 * skipped or gives an empty list.
 */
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
    // At most six digits pass, so index stays below 1,000,000 and cannot overflow. "video10" gives
    // 10; "video" and "video1a" give -1.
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
    // One camera may have several nodes, such as one for metadata only; those fail here and stay
    // out of the device list.
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) {
        return {};
    }
    const char* card = reinterpret_cast<const char*>(capability.card);
    // strnlen stops at the end of the field even if the name fills it without a terminator.
    return std::string(card, strnlen(card, sizeof capability.card));
}

// Adds the sizes one pixel format offers.
void addFormatSizes(int fd, std::uint32_t pixelFormat, std::vector<FrameSize>& sizes) {
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    // The driver ends the list by failing the call for the first index past its last entry; the
    // cap ends the loop if it never does.
    for (size.index = 0; ::ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.index < 256; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
            continue;
        }
        const v4l2_frmsize_stepwise& range = size.stepwise;
        // A step of 0 would divide by zero in the modulo below, so it counts as 1.
        const std::uint32_t stepX = std::max<std::uint32_t>(1, range.step_width);
        const std::uint32_t stepY = std::max<std::uint32_t>(1, range.step_height);
        // A range offers every step; the common sizes inside it stand for it.
        const FrameSize common[] = {{320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}};
        sizes.push_back({static_cast<int>(range.min_width), static_cast<int>(range.min_height)});
        sizes.push_back({static_cast<int>(range.max_width), static_cast<int>(range.max_height)});
        for (const FrameSize& s : common) {
            const auto w = static_cast<std::uint32_t>(s.width);
            const auto h = static_cast<std::uint32_t>(s.height);
            // Steps count from the minimum, not from 0. With a minimum height of 120 and a step of
            // 16, 600 fits (480 is 30 steps) but 720 does not (600 leaves 8).
            if (w >= range.min_width && w <= range.max_width && h >= range.min_height && h <= range.max_height &&
                (w - range.min_width) % stepX == 0 && (h - range.min_height) % stepY == 0) {
                sizes.push_back(s);
            }
        }
        break; // a stepwise or continuous answer comes alone
    }
}

} // namespace

std::vector<FrameSize> listFrameSizes(int index) {
    std::vector<FrameSize> sizes;
    const std::string path = "/dev/video" + std::to_string(index);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return sizes;
    }
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; ::ioctl(fd, VIDIOC_ENUM_FMT, &format) == 0 && format.index < 64; ++format.index) {
        // Sizes of all formats go into one list, so a size that two formats share appears twice.
        addFormatSizes(fd, format.pixelformat, sizes);
    }
    ::close(fd);
    return sizes;
}

FrameSize nearestFrameSize(const std::vector<FrameSize>& sizes, int width, int height) {
    // This is also the answer for an empty list: the wanted size comes back unchanged.
    FrameSize best{width, height};
    long long bestDistance = -1;
    for (const FrameSize& size : sizes) {
        const long long dx = size.width - width;
        const long long dy = size.height - height;
        const long long distance = dx * dx + dy * dy;
        const bool larger = static_cast<long long>(size.width) * size.height >
                            static_cast<long long>(best.width) * best.height;
        // A negative bestDistance means no size has been taken yet. For 720 x 540, both 640 x 480
        // and 800 x 600 are at distance 10,000, and the larger area wins.
        if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && larger)) {
            best = size;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<VideoDeviceInfo> listVideoCaptureDevices(const char* folder) {
    std::vector<VideoDeviceInfo> devices;
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty range instead of an
    // exception.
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
    // Directory order is unspecified; sorting by number puts video2 before video10.
    std::sort(devices.begin(), devices.end(),
              [](const VideoDeviceInfo& a, const VideoDeviceInfo& b) { return a.index < b.index; });
    return devices;
}

} // namespace tessivo
